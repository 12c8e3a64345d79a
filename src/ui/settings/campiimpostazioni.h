#pragma once
// Pieces shared by the two settings windows: caption buttons, fields sized for their parameter,
// password fields, the bottom bar with the page tabs, and the ordered writing of the parameters.
#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QKeyEvent;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTabBar;
class QWidget;
class TTabXForm;

namespace impostazioni {

// The button to the left of a field that carries its caption.
QPushButton *BottoneDidascalia(QWidget *parent, const char *nome, const QString &testo);
// Gives the caption buttons one width, the widest one's, so that the fields line up.
void AllineaDidascalie(const QList<QPushButton *> &bottoni);
// A one-line field that accepts at most as many characters as its parameter allows and, when the
// parameter has a length of its own, is wide enough to show them all.
QLineEdit *Campo(QWidget *parent, const char *nome, const char *parametro);
// Puts the caret of every one-line field of the window at the start, so that a loaded text longer
// than its field shows its beginning.
void MostraInizio(QWidget *finestra);
// A list that accepts no free typing and starts with no selection.
QComboBox *Elenco(QWidget *parent, const char *nome);
// Appends caption and field as a row of a two-column grid; the field takes `colonne` columns.
void Riga(QGridLayout *griglia, QPushButton *didascalia, QWidget *campo, int colonne = 1);
// A page of the window, added to the stack: its contents scroll when the window is made smaller
// than they are; the page itself takes no focus. Returns the widget that takes the page's controls.
QWidget *Pagina(QStackedWidget *pagine, const char *nome);
// The page tabs at the bottom of a window.
QTabBar *Linguette(QWidget *parent, const char *nome, const QStringList &titoli);

// The two settings windows' frame: the pages above, the tabs at the bottom left and the buttons
// "Ok" (default) and "Cancel" at the bottom right. Returns the two buttons.
struct TBottoniImpostazioni {
    QPushButton *ok;
    QPushButton *cancel;
};
TBottoniImpostazioni ComponiFinestraImpostazioni(QWidget *finestra, QWidget *pagine, QTabBar *linguette);
// Sizes the window so that its largest page shows whole, no smaller than `minima` and no larger
// than the screen's free area (a 1280 x 800 screen shows every page whole).
void DimensioneIniziale(QWidget *finestra, QStackedWidget *pagine, const QSize &minima);

// The values of the window's fields (one-line and multi-line fields, lists, check boxes), to tell
// whether the user changed something since they were loaded.
QStringList StatoCampi(const QWidget *finestra);
// Closing with the close box after a change: asks "Salvare le modifiche?" with "Si" (saves
// through `salva`; a refused or failed save keeps the window open), "No" (discards) and "Annulla"
// (keeps it open). True when the window may close.
bool ConfermaChiusura(QWidget *finestra, const QStringList &iniziale, const std::function<bool()> &salva);

// The storage folders the user changed (`iniziale` as StatoCampi gave it when the window opened)
// must exist on this workstation: each missing one is named with the offer to create it. A
// refusal, or a folder that cannot be made, shows its field and gives false.
bool VerificaCartelle(QWidget *finestra, const QStringList &iniziale, const QList<QLineEdit *> &campi);

// Return and Enter in a settings window, as in a dialog: a focused push button ("Cancel", a "?",
// a caption) is pressed, on the page tabs nothing happens, anywhere else "Ok" is pressed. False
// when the key is another one.
bool TastoInvio(QKeyEvent *event, QWidget *fuoco, QPushButton *ok);

// The text of a multi-line field as stored in MEMO (CR LF between lines), and back.
QString TestoMemo(const QString &testoCampo);
QString TestoCampo(const QString &testoMemo);

// A parameter as the window writes it: the value as stored (a password already sealed) and the
// column it goes to.
struct TValoreParametro {
    QString nome;
    QString valore;
    bool memo = false;
};

// The value of a one-line field; ESpediz when parametri::VerificaTesto refuses it.
TValoreParametro Testo(const char *nome, const QString &valore);
// The same for the text of `campo`; a refusal names the field, which Salva then shows, on its
// page, with the focus.
TValoreParametro Testo(const char *nome, QLineEdit *campo);
// The value of a multi-line field, kept in MEMO.
TValoreParametro Memo(const char *nome, const QString &valore);

// A password field: it shows "*" and the password is in clear only inside the field. It takes
// the longest password whose sealed form fits TESTO. A stored value that cannot be opened (key
// file missing or another key) leaves the field empty and is written back unchanged as long as
// the field stays empty, so that opening a window on a workstation without the key and pressing
// "Ok" loses nothing.
class TCampoPassword {
public:
    TCampoPassword(QLineEdit *campo, const char *parametro);

    QLineEdit *Campo() const { return m_campo; }
    QString Parametro() const { return m_parametro; }

    // Reads the stored value into the field; the reason when it cannot be opened.
    std::optional<QString> Carica(TTabXForm &sessione);
    // The field sealed (or the unreadable stored value, kept); ESpediz when the password is too
    // long or cannot be sealed, or the key is not the company's (segreti::cifraParametro).
    TValoreParametro DaScrivere(TTabXForm &sessione) const;

private:
    QLineEdit *m_campo;
    QString m_parametro;
    QString m_nonLeggibile;  // the stored value that could not be opened
};

// Loads the password fields and shows one warning for those that cannot be opened.
void CaricaPassword(QWidget *finestra, TTabXForm &sessione, const std::vector<TCampoPassword *> &campi);

// Prepares every value first (lengths, forms, sealing): one that is refused shows "Errore durante
// il salvataggio" with the reason, writes nothing, puts the focus on its field and gives false. Then writes them in order up to
// the first write that fails, which shows the same error and gives false; the writes before it
// stay, each one committed.
bool Salva(QWidget *finestra, TTabXForm &sessione, const std::vector<std::function<TValoreParametro()>> &valori);

} // namespace impostazioni
