#include "ui/settings/elenchiimpostazioni.h"

#include "db/database.h"
#include "session/datamodulespediz.h"
#include "session/tabxform.h"

#include <QComboBox>

namespace {

db::Transaction &transazione(TTabXForm &sessione)
{
    if (!sessione.IBTransaction1.isActive())
        sessione.IBTransaction1.start(sessione.IBDatabase1);
    return sessione.IBTransaction1;
}

// Selects the item equal to the text, or none.
void seleziona(QComboBox *combo, const QString &testo)
{
    combo->setCurrentIndex(testo.isEmpty() ? -1 : combo->findText(testo, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

QString selezionato(const QComboBox *combo)
{
    return combo->currentIndex() < 0 ? QString() : combo->currentText();
}

} // namespace

// ------------------------------------------------------------------ carriers

TElencoTrasportatori::TElencoTrasportatori(QObject *owner, QComboBox *combo, TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule), m_combo(combo)
{
    db::Statement s(transazione(*GetTabXForm()), QStringLiteral("SELECT\n"
                                                                "  CODICE,\n"
                                                                "  DESCRIZIONE\n"
                                                                "FROM\n"
                                                                "  VETTORI\n"
                                                                "ORDER BY\n"
                                                                "  DESCRIZIONE"));
    while (s.next()) {
        m_codici << s.text(QStringLiteral("CODICE"));
        m_combo->addItem(s.text(QStringLiteral("DESCRIZIONE")));
    }
    m_combo->setCurrentIndex(-1);
}

QString TElencoTrasportatori::Get_Trasportatore() const
{
    const int i = m_combo->currentIndex();
    return i >= 0 && i < m_codici.size() ? m_codici[i] : QString();
}

void TElencoTrasportatori::Set_Trasportatore(const QString &codice)
{
    int trovato = -1;
    for (qsizetype i = 0; i < m_codici.size() && trovato < 0; ++i)
        if (m_codici[i].compare(codice, Qt::CaseInsensitive) == 0)
            trovato = int(i);
    m_combo->setCurrentIndex(codice.isEmpty() ? -1 : trovato);
}

// ------------------------------------------------------------------ receipt line and type

TLineaTipoDoc::TLineaTipoDoc(QObject *owner, QComboBox *comboTipoDoc, QComboBox *comboLinea,
                             TDataModuleSpediz *dataModule)
    : TComponentSpediz(owner, dataModule), m_comboTipoDoc(comboTipoDoc), m_comboLinea(comboLinea)
{
    db::Transaction &t = transazione(*GetTabXForm());
    {
        db::Statement s(t, QStringLiteral("SELECT\n"
                                          "  NOME\n"
                                          "FROM\n"
                                          "  LINEE\n"
                                          "WHERE\n"
                                          "  TIPO='DCAR'\n"
                                          "ORDER BY\n"
                                          "  NOME"));
        while (s.next())
            m_comboLinea->addItem(s.text(0));
    }
    m_comboLinea->setCurrentIndex(-1);
    m_tipiDoc = std::make_unique<db::Statement>(t, QStringLiteral("SELECT\n"
                                                                  "  TIPODOCUMENTO\n"
                                                                  "FROM\n"
                                                                  "  TIPIDOC\n"
                                                                  "WHERE\n"
                                                                  "  LINEA=:LINEA\n"
                                                                  "ORDER BY\n"
                                                                  "  TIPODOCUMENTO"));
}

TLineaTipoDoc::~TLineaTipoDoc() = default;

QString TLineaTipoDoc::Get_Linea() const
{
    return selezionato(m_comboLinea);
}

void TLineaTipoDoc::Set_Linea(const QString &linea)
{
    seleziona(m_comboLinea, linea);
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
        transazione(*GetTabXForm());
        m_tipiDoc->bind(QStringLiteral("LINEA"), linea);
        m_tipiDoc->open();
        while (m_tipiDoc->next())
            m_comboTipoDoc->addItem(m_tipiDoc->text(0));
        m_tipiDoc->close();
    }
    m_comboTipoDoc->setCurrentIndex(-1);
}
