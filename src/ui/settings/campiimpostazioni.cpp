/*
 * Helpers that settings windows and other forms use to build captions, fields and pages of one
 * look, load and save session parameters, and handle closing with unsaved changes. A window builds
 * rows with BottoneDidascalia, Campo or Elenco and Riga, builds pages with Pagina and Linguette,
 * then finishes with ComponiFinestraImpostazioni and DimensioneIniziale. The StatoCampi list taken
 * after loading is the snapshot that ConfermaChiusura and VerificaCartelle compare against. Salva
 * calls the value producers (Testo, Memo, TCampoPassword::DaScrivere) and writes nothing if any of
 * them refuses. TCampoPassword decrypts on load and keeps a stored value it cannot read until a
 * new one is typed.
 */
#include "ui/settings/campiimpostazioni.h"

#include "db/database.h"
#include "session/errore.h"
#include "session/interazione.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "session/parametrimodulo.h"

#include <QComboBox>
#include <QDir>
#include <QAbstractButton>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QSet>
#include <QShortcut>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QStackedWidget>
#include <QTabBar>
#include <QValidator>

#include <algorithm>

namespace impostazioni {

QPushButton *BottoneDidascalia(QWidget *parent, const char *nome, const QString &testo)
{
    auto *b = new QPushButton(testo, parent);
    b->setObjectName(QLatin1String(nome));
    // A caption: the keyboard passes over it to the fields.
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoDefault(false);
    // Left-aligned text and padding make the button read as a label in front of its field.
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 3px 8px; }"));
    return b;
}

void AllineaDidascalie(const QList<QPushButton *> &bottoni)
{
    // Each button gets the widest hint: hints of 60, 90 and 75 pixels fix all three at 90. An
    // empty list changes nothing.
    int larghezza = 0;
    for (const QPushButton *b : bottoni)
        larghezza = std::max(larghezza, b->sizeHint().width());
    for (QPushButton *b : bottoni)
        b->setFixedWidth(larghezza);
}

namespace {

// The width a one-line field needs to show `caratteri` of the widest letter whole, measured as
// the field measures its own size hint.
int LarghezzaPerCaratteri(QLineEdit *campo, int caratteri)
{
    constexpr int margineInterno = 2;  // QLineEdit's own space on each side of the text
    const QMargins margini = campo->textMargins();
    // 'W' stands for the widest letter. With a 10-pixel 'W', 5 characters and no text margins, the
    // text width is 50 + 4 + 0 + 1 = 55, and the style then adds the frame.
    const int testo = campo->fontMetrics().horizontalAdvance(QString(caratteri, QLatin1Char('W')))
                      + 2 * margineInterno + margini.left() + margini.right() + 1;  // + the caret
    QStyleOptionFrame opzioni;
    opzioni.initFrom(campo);
    opzioni.lineWidth = campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opzioni, campo);
    return campo->style()
        ->sizeFromContents(QStyle::CT_LineEdit, &opzioni, QSize(testo, campo->sizeHint().height()), campo)
        .width();
}

} // namespace

QLineEdit *Campo(QWidget *parent, const char *nome, const char *parametro)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(nome));
    const int lunghezza = parametri::Lunghezza(parametro);
    e->setMaxLength(lunghezza);
    // A field with a length of its own shows its longest text whole; a short one is no wider.
    if (lunghezza < parametri::LunghezzaTesto) {
        const int larghezza = LarghezzaPerCaratteri(e, lunghezza);
        e->setMinimumWidth(larghezza);
        if (lunghezza <= 20)
            e->setMaximumWidth(larghezza);
    }
    return e;
}

void MostraInizio(QWidget *finestra)
{
    for (QLineEdit *campo : finestra->findChildren<QLineEdit *>())
        campo->setCursorPosition(0);
}

QComboBox *Elenco(QWidget *parent, const char *nome)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(nome));
    c->setEditable(false);
    c->setCurrentIndex(-1);
    // The width comes from 20 characters whatever the items, so combos filled later do not resize
    // the window.
    c->setMinimumContentsLength(20);
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return c;
}

void Riga(QGridLayout *griglia, QPushButton *didascalia, QWidget *campo, int colonne)
{
    // An empty grid already counts one row.
    const int r = griglia->count() == 0 ? 0 : griglia->rowCount();
    griglia->addWidget(didascalia, r, 0);
    // A short field keeps its width to the left without narrowing the column of the others.
    const bool corto = campo->maximumWidth() < QWIDGETSIZE_MAX;
    // A maximum width below QWIDGETSIZE_MAX comes from Campo's fixed width for fields of up to 20
    // characters.
    griglia->addWidget(campo, r, 1, 1, colonne, corto ? Qt::AlignLeft : Qt::Alignment());
}

QWidget *Pagina(QStackedWidget *pagine, const char *nome)
{
    auto *scorrimento = new QScrollArea(pagine);
    scorrimento->setObjectName(QLatin1String(nome));
    scorrimento->setFrameShape(QFrame::NoFrame);
    // The page is no stop of the Tab key: its fields are.
    scorrimento->setFocusPolicy(Qt::NoFocus);
    // The content follows the visible area, and scrollbars appear only when the page's hint is
    // larger. The page's index in the stack is its creation order, which mostraCampo and the tab
    // bar rely on.
    scorrimento->setWidgetResizable(true);
    auto *contenuto = new QWidget(scorrimento);
    contenuto->setObjectName(QLatin1String(nome) + QStringLiteral("_Contenuto"));
    scorrimento->setWidget(contenuto);
    pagine->addWidget(scorrimento);
    // Callers put their layout on the content widget that is returned, not on the scroll area.
    return contenuto;
}

QTabBar *Linguette(QWidget *parent, const char *nome, const QStringList &titoli)
{
    auto *t = new QTabBar(parent);
    t->setObjectName(QLatin1String(nome));
    // Tabs drawn below without a base line, at their natural width. Tab i matches page i only
    // because callers add both in the same order.
    t->setShape(QTabBar::RoundedSouth);
    t->setDrawBase(false);
    t->setExpanding(false);
    for (const QString &titolo : titoli)
        t->addTab(titolo);
    return t;
}

QStringList StatoCampi(const QWidget *finestra)
{
    QStringList valori;
    for (const QWidget *w : finestra->findChildren<QWidget *>()) {
        // A line edit inside a combo box is skipped because the combo's currentText already
        // records it; widgets of other types add nothing.
        if (const auto *riga = qobject_cast<const QLineEdit *>(w); riga && !qobject_cast<const QComboBox *>(w->parentWidget()))
            valori << w->objectName() + u'=' + riga->text();
        else if (const auto *testo = qobject_cast<const QPlainTextEdit *>(w))
            valori << w->objectName() + u'=' + testo->toPlainText();
        else if (const auto *elenco = qobject_cast<const QComboBox *>(w))
            valori << w->objectName() + u'=' + elenco->currentText();
        else if (const auto *casella = qobject_cast<const QCheckBox *>(w))
            valori << w->objectName() + (casella->isChecked() ? QStringLiteral("=1") : QStringLiteral("=0"));
    }
    return valori;
}

bool ConfermaChiusura(QWidget *finestra, const QStringList &iniziale, const std::function<bool()> &salva)
{
    // With nothing changed, closing is allowed without asking.
    if (StatoCampi(finestra) == iniziale)
        return true;
    const QStringList risposte{QStringLiteral("&Si"), QStringLiteral("&No"), QStringLiteral("Annulla")};
    switch (InterazioneUtente().Scelta(finestra, QStringLiteral("Salvare le modifiche?"), risposte, 0)) {
    case 0:
        // Answer 0 ("Si") closes only if saving succeeds, answer 1 closes without saving, and any
        // other answer keeps the window open.
        return salva();
    case 1:
        return true;
    default:
        return false;
    }
}

bool TastoInvio(QKeyEvent *event, QWidget *fuoco, QPushButton *ok)
{
    // Other keys return false so the caller passes them to its base window.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // Only the buttons the window makes default-less reach here: the others took the key.
    if (auto *bottone = qobject_cast<QPushButton *>(fuoco))
        bottone->click();
    else if (!qobject_cast<QTabBar *>(fuoco))
        ok->click();
    // true even when the focus is on a tab bar and nothing is clicked, so Enter on the tabs is
    // consumed and does nothing.
    return true;
}

QString TestoMemo(const QString &testoCampo)
{
    QString testo = testoCampo;
    // The stored text uses CRLF line breaks, while the field uses LF.
    testo.replace(u'\n', QStringLiteral("\r\n"));
    return testo;
}

QString TestoCampo(const QString &testoMemo)
{
    QString testo = testoMemo;
    // CRLF is replaced first, then a lone CR, so "a\r\nb" becomes "a\nb" and not "a\n\nb".
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    testo.replace(u'\r', u'\n');
    return testo;
}

// ------------------------------------------------------------------ passwords

namespace {

// The longest password whose sealed form fits TESTO, in UTF-8 bytes.


// Refuses typing and pasting beyond what fits sealed: an accented letter takes more than one byte.
class TValidatorePassword : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString &testo, int &) const override
    {
        // Bytes are counted, not characters: a password of two-byte letters such as "è" fits half
        // as many characters as one of plain ASCII. Invalid rejects the edit outright.
        return testo.toUtf8().size() <= parametri::ByteMassimiPassword ? Acceptable : Invalid;
    }
};

} // namespace

TCampoPassword::TCampoPassword(QLineEdit *campo, const char *parametro)
    : m_campo(campo), m_parametro(QLatin1String(parametro))
{
    m_campo->setEchoMode(QLineEdit::Password);
    // "*" whatever the style would draw.
    m_campo->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    // maxLength counts characters and the validator counts bytes, so whichever is tighter applies.
    m_campo->setMaxLength(parametri::ByteMassimiPassword);
    m_campo->setValidator(new TValidatorePassword(m_campo));
}

std::optional<QString> TCampoPassword::Carica(TTabXForm &sessione)
{
    const QString memorizzato = sessione.ValoreTabX(m_parametro);
    // Cleared first, so a successful reload forgets a value that could not be read before.
    m_nonLeggibile.clear();
    try {
        m_campo->setText(segreti::decifra(memorizzato));
        return std::nullopt;
    } catch (const ESpediz &e) {
        m_campo->clear();
        m_nonLeggibile = memorizzato;
        // On failure the field is left empty and the stored value kept; the message goes back to
        // CaricaPassword.
        return e.Messaggio();
    }
}

TValoreParametro TCampoPassword::DaScrivere(TTabXForm &sessione) const
{
    const QString chiaro = m_campo->text();
    // An unreadable stored password with an untouched empty field is written back unchanged. Any
    // typed text replaces it. A readable password cleared by the user is checked and encrypted as
    // empty text.
    if (!m_nonLeggibile.isEmpty() && chiaro.isEmpty())
        return {m_parametro, m_nonLeggibile};
    if (const auto motivo = parametri::VerificaTesto(*parametri::Cerca(m_parametro), chiaro))
        throw ESpediz(*motivo);
    return {m_parametro, segreti::cifraParametro(sessione, m_parametro, chiaro)};
}

void CaricaPassword(QWidget *finestra, TTabXForm &sessione, const std::vector<TCampoPassword *> &campi)
{
    QStringList nomi, motivi;
    for (TCampoPassword *c : campi) {
        // Two fields failing for the same reason list both parameter names but show the reason
        // once, all in one warning.
        if (const auto motivo = c->Carica(sessione)) {
            nomi << c->Parametro();
            if (!motivi.contains(*motivo))
                motivi << *motivo;
        }
    }
    if (nomi.isEmpty())
        return;
    InterazioneUtente().Avviso(
        finestra, QStringLiteral("Password memorizzate non leggibili (%1):\n").arg(nomi.join(QStringLiteral(", ")))
                      + motivi.join(u'\n')
                      + QStringLiteral("\nRestano invariate finché non se ne immette una nuova."));
}

// ------------------------------------------------------------------ writing

TValoreParametro Testo(const char *nome, const QString &valore)
{
    // A refusal throws a plain ESpediz, so Salva reports it but cannot show a field.
    if (const auto motivo = parametri::VerificaTesto(*parametri::Cerca(QLatin1String(nome)), valore))
        throw ESpediz(*motivo);
    return {QLatin1String(nome), valore};
}

namespace {

// A value refused before anything is written, with the field it came from.
class ECampoRifiutato : public ESpediz {
public:
    ECampoRifiutato(const QString &messaggio, QLineEdit *campo) : ESpediz(messaggio), campo(campo) {}
    // QPointer turns null if the field is destroyed before the catch, and Salva then skips
    // mostraCampo.
    QPointer<QLineEdit> campo;
};

// Brings the page holding `campo` forward (through the window's tabs) and gives it the focus.
void mostraCampo(QWidget *finestra, QLineEdit *campo)
{
    // The walk stops at the first ancestor whose parent is a stack; for a page made by Pagina that
    // is the scroll area. Only that innermost stack is switched, and so is the first tab bar the
    // window holds, when the index is within its tabs.
    for (QWidget *w = campo; w && w != finestra; w = w->parentWidget()) {
        auto *pagine = qobject_cast<QStackedWidget *>(w->parentWidget());
        if (!pagine)
            continue;
        const int indice = pagine->indexOf(w);
        if (auto *linguette = finestra->findChild<QTabBar *>(); linguette && indice < linguette->count())
            linguette->setCurrentIndex(indice);
        pagine->setCurrentIndex(indice);
        break;
    }
    campo->setFocus(Qt::OtherFocusReason);
    campo->selectAll();
}

} // namespace

TValoreParametro Testo(const char *nome, QLineEdit *campo)
{
    // Same check as the string form, but the field travels with the exception so Salva can bring
    // it into view.
    if (const auto motivo = parametri::VerificaTesto(*parametri::Cerca(QLatin1String(nome)), campo->text()))
        throw ECampoRifiutato(*motivo, campo);
    return {QLatin1String(nome), campo->text()};
}

TValoreParametro Memo(const char *nome, const QString &valore)
{
    // The memo flag exempts the value from Salva's LunghezzaTesto check and sends it to
    // SettaValoreMTabX.
    return {QLatin1String(nome), valore, true};
}

bool VerificaCartelle(QWidget *finestra, const QStringList &iniziale, const QList<QLineEdit *> &campi)
{
    for (QLineEdit *campo : campi) {
        const QString cartella = campo->text().trimmed();
        // A folder is skipped when it is empty, still the text it had at loading (matched in the
        // "name=value" snapshot form), or already existing.
        if (cartella.isEmpty() || iniziale.contains(campo->objectName() + u'=' + campo->text()) || QDir(cartella).exists())
            continue;
        if (InterazioneUtente().Conferma(finestra, QStringLiteral("La cartella \"%1\" non esiste: crearla?").arg(cartella))) {
            if (QDir().mkpath(cartella))
                continue;
            InterazioneUtente().Errore(finestra, QStringLiteral("Impossibile creare la cartella \"%1\"").arg(cartella));
        }
        // Refusing creation, or a failed mkpath, brings the field into view and stops at the first
        // problem.
        mostraCampo(finestra, campo);
        return false;
    }
    return true;
}

bool Salva(QWidget *finestra, TTabXForm &sessione, const std::vector<std::function<TValoreParametro()>> &valori)
{
    // The lambda returns false so each failure path can return it directly; an empty reason shows
    // the context line alone.
    const auto errore = [finestra](const QString &motivo) {
        const QString contesto = QStringLiteral("Errore durante il salvataggio");
        InterazioneUtente().Errore(finestra, motivo.isEmpty() ? contesto : contesto + QStringLiteral(":\n") + motivo);
        return false;
    };

    // Everything that can be refused is refused before the first write.
    std::vector<TValoreParametro> pronti;
    pronti.reserve(valori.size());
    try {
        for (const auto &valore : valori) {
            // Producers run in list order. With LunghezzaTesto at L, a non-memo value of L + 1
            // characters is refused here, before anything is written.
            pronti.push_back(valore());
            const TValoreParametro &p = pronti.back();
            if (!p.memo && p.valore.size() > parametri::LunghezzaTesto)
                throw ESpediz(QStringLiteral("%1 supera i %2 caratteri del parametro").arg(p.nome).arg(parametri::LunghezzaTesto));
        }
    } catch (const ECampoRifiutato &e) {
        errore(e.Messaggio());
        if (e.campo)
            mostraCampo(finestra, e.campo);
        return false;
    } catch (const ESpediz &e) {
        return errore(e.Messaggio());
    }

    // Writes follow the same order, and the first failure stops the loop; values already written
    // stay written.
    for (const TValoreParametro &p : pronti) {
        QString motivo;
        try {
            if (p.memo ? sessione.SettaValoreMTabX(p.nome, p.valore) : sessione.SettaValoreTabX(p.nome, p.valore))
                continue;
            motivo = sessione.MotivoScritturaFallita();
        } catch (const EErrore &e) {
            // The existence query before a write is not guarded by the parameter operations.
            motivo = e.Messaggio();
        }
        return errore(motivo);
    }
    return true;
}

TBottoniImpostazioni ComponiFinestraImpostazioni(QWidget *finestra, QWidget *pagine, QTabBar *linguette)
{
    auto *ok = new QPushButton(QStringLiteral("Ok"), finestra);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    // As the default button, "Ok" receives Enter; "Cancel" is kept from becoming default when
    // focused.
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), finestra);
    cancel->setObjectName(QStringLiteral("ButtonCancel"));
    cancel->setAutoDefault(false);
    auto *barra = new QHBoxLayout;
    barra->addWidget(linguette, 0, Qt::AlignTop);
    barra->addStretch(1);
    barra->addWidget(ok);
    barra->addWidget(cancel);
    auto *principale = new QVBoxLayout(finestra);
    principale->addWidget(pagine, 1);
    principale->addLayout(barra);
    // Tab goes from the tabs into the page shown, through its fields, then to "Ok" and
    // "Cancel", and back to the tabs, as in any window with pages.
    QList<QWidget *> catena{linguette};
    // The walk follows the focus chain as it stands, so the pages must already be filled. It
    // collects every Tab-reachable widget inside the pages, hidden pages included, except the line
    // edit inside a combo box.
    for (QWidget *w = finestra->nextInFocusChain(); w && w != finestra; w = w->nextInFocusChain())
        if (pagine->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && !qobject_cast<QComboBox *>(w->parentWidget()))
            catena << w;
    catena << ok << cancel;
    for (int i = 0; i + 1 < catena.size(); ++i)
        QWidget::setTabOrder(catena[i], catena[i + 1]);
    return {ok, cancel};
}

void DimensioneIniziale(QWidget *finestra, QStackedWidget *pagine, const QSize &minima)
{
    QSize contenuto;
    // The largest content hint over all Pagina pages is used, so switching pages needs no resize;
    // pages that are not scroll areas are ignored.
    for (int i = 0; i < pagine->count(); ++i)
        if (auto *pagina = qobject_cast<QScrollArea *>(pagine->widget(i)); pagina && pagina->widget())
            contenuto = contenuto.expandedTo(pagina->widget()->sizeHint());
    // What the frame adds around the page: the difference between the window's and the stack's hints.
    finestra->ensurePolished();
    const QSize cornice = finestra->sizeHint() - pagine->sizeHint();
    // Pages of 500x300 and 420x380 give 500x380. With a frame of 20x60 that is 520x440, and a
    // minimum of 600x400 makes it 600x440. A negative frame difference counts as zero.
    QSize dimensione = (contenuto + cornice.expandedTo(QSize(0, 0))).expandedTo(minima);
    if (const QScreen *schermo = finestra->screen())
        dimensione = dimensione.boundedTo(schermo->availableGeometry().size() - QSize(16, 40));
    finestra->resize(dimensione);
}

} // namespace impostazioni
