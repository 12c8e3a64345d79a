/*
 * Fills the settings lists from the session's parameter readers and turns the selections back into
 * stored values. The carrier list shows descriptions, while a code list filled in the same loop
 * turns an item index into its code and a code into an index. The line list is filled once at
 * construction. Setting a line reloads the type list through a statement object kept for the
 * component's life, so a type has to be set after its line. Every list starts with no selection,
 * which reads back as an empty string.
 */
#include "ui/settings/elenchiimpostazioni.h"

#include "session/datamodulespediz.h"
#include "session/parametrimodulo.h"
#include "session/tabxform.h"

#include <QComboBox>

namespace {

// Selects the item equal to the text, or none.
void seleziona(QComboBox *combo, const QString &testo)
{
    // An empty text clears the selection. findText gives -1 when no item matches exactly and with
    // the same letter case, so an unknown text also leaves nothing selected.
    combo->setCurrentIndex(testo.isEmpty() ? -1 : combo->findText(testo, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString selezionato(const QComboBox *combo)
{
    // With no selection the result is empty, so callers store an empty value rather than whatever
    // text the combo holds.
    return combo->currentIndex() < 0 ? QString() : combo->currentText();
}

} // namespace

// ------------------------------------------------------------------ carriers

TElencoTrasportatori::TElencoTrasportatori(QObject *owner, QComboBox *combo, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule), m_combo(combo)
{
    // Codes and descriptions are appended in the same order, so item i of the combo and
    // m_codici[i] are the same carrier.
    for (const parametri::TVettore &v : parametri::Vettori(*GetTabXForm())) {
        m_codici << v.codice;
        m_combo->addItem(v.descrizione);
    }
    m_combo->setCurrentIndex(-1);
}

QString TElencoTrasportatori::Get_Trasportatore() const
{
    const int i = m_combo->currentIndex();
    // The bounds check turns -1 (no selection), or an index with no code, into an empty code
    // instead of reading outside the list.
    return i >= 0 && i < m_codici.size() ? m_codici[i] : QString();
}

void TElencoTrasportatori::Set_Trasportatore(const QString &codice)
{
    int trovato = -1;
    // The loop stops at the first match in list order. For example, with the codes "A1" and "a1",
    // the code "a1" selects item 0.
    for (qsizetype i = 0; i < m_codici.size() && trovato < 0; ++i)
        if (m_codici[i].compare(codice, Qt::CaseInsensitive) == 0)
            trovato = int(i);
    // A code that is empty or not found sets index -1, which clears any earlier selection.
    m_combo->setCurrentIndex(codice.isEmpty() ? -1 : trovato);
}

// ------------------------------------------------------------------ receipt line and type

TLineaTipoDoc::TLineaTipoDoc(QObject *owner, QComboBox *comboTipoDoc, QComboBox *comboLinea,
                             TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule), m_comboTipoDoc(comboTipoDoc), m_comboLinea(comboLinea)
{
    m_comboLinea->addItems(parametri::LineeCarico(*GetTabXForm()));
    m_comboLinea->setCurrentIndex(-1);
    // The document-type statement is built once here and reused by every CaricaTipiDoc.
    m_tipiDoc = std::make_unique<parametri::TTipiDocLinea>(*GetTabXForm());
}

TLineaTipoDoc::~TLineaTipoDoc() = default;

QString TLineaTipoDoc::Get_Linea() const
{
    return selezionato(m_comboLinea);
}

void TLineaTipoDoc::Set_Linea(const QString &linea)
{
    seleziona(m_comboLinea, linea);
    // Reloading empties the type selection, so Set_TipoDoc only sticks when it is called after
    // Set_Linea.
    CaricaTipiDoc();
}

QString TLineaTipoDoc::Get_TipoDoc() const
{
    return selezionato(m_comboTipoDoc);
}

void TLineaTipoDoc::Set_TipoDoc(const QString &tipo)
{
    seleziona(m_comboTipoDoc, tipo);
}

void TLineaTipoDoc::CaricaTipiDoc()
{
    m_comboTipoDoc->clear();
    const QString linea = Get_Linea();
    if (!linea.isEmpty()) {
        m_comboTipoDoc->addItems(m_tipiDoc->Tipi(linea));
    }
    // The freshly listed types start unselected until Set_TipoDoc runs or the user picks one.
    m_comboTipoDoc->setCurrentIndex(-1);
}
