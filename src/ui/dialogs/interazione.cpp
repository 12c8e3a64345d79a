/*
 * Each operation of the user interaction is implemented as a dialog run with exec() on the
 * caller's thread, so the shown calls block until the user answers. The four plain messages share
 * one helper that differs only in icon and title. Confirmations and choices build a QMessageBox by
 * hand, while two-value input, password confirmation and summaries hand over to the module's own
 * forms and read their result once exec returns. File choices go through QFileDialog, and
 * SalvaFile remembers the last folder used across calls in a function-static string.
 */
#include "ui/dialogs/interazione.h"

#include "ui/dialogs/conflumarapwdform.h"
#include "ui/dialogs/dirselform.h"
#include "ui/dialogs/riepilogoform.h"
#include "ui/dialogs/zubin2form.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Box with OK only: its result is ignored because the message asks nothing, and exec() returns
// once it is dismissed.
void mostraBox(QWidget *parent, QMessageBox::Icon icona, const QString &titolo,
               const QString &testo)
{
    QMessageBox box(icona, titolo, testo, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace

void TInterazioneQt::Avviso(QWidget *parent, const QString &testo)
{
    mostraBox(parent, QMessageBox::Warning, QStringLiteral("Attenzione"), testo);
}

void TInterazioneQt::Errore(QWidget *parent, const QString &testo)
{
    mostraBox(parent, QMessageBox::Critical, QStringLiteral("Errore"), testo);
}

void TInterazioneQt::Informazione(QWidget *parent, const QString &testo)
{
    mostraBox(parent, QMessageBox::Information, QStringLiteral("Informazione"), testo);
}

void TInterazioneQt::Messaggio(QWidget *parent, const QString &testo)
{
    mostraBox(parent, QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), testo);
}

bool TInterazioneQt::Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona)
{
    // Domanda gives a question icon and any other value a warning icon; only AvvisoNo makes No the
    // default, so Enter declines.
    QMessageBox box(icona == TIconaDomanda::Domanda ? QMessageBox::Question : QMessageBox::Warning,
                    QStringLiteral("Conferma"), testo, QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(icona == TIconaDomanda::AvvisoNo ? QMessageBox::No : QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

// One button per answer, in order. The last answer takes the reject role and is the escape button,
// so Escape or the close box picks it. Example: answers Si, No, Annulla with predefinita 0 make Si
// the default, and a close returns 2.
int TInterazioneQt::Scelta(QWidget *parent, const QString &testo, const QStringList &risposte, int predefinita,
                           TIconaDomanda icona)
{
    QMessageBox box(icona == TIconaDomanda::Domanda ? QMessageBox::Question : QMessageBox::Warning,
                    QStringLiteral("Conferma"), testo, QMessageBox::NoButton, parent);
    QList<QPushButton *> pulsanti;
    for (qsizetype i = 0; i < risposte.size(); ++i)
        pulsanti << box.addButton(risposte[i], i + 1 == risposte.size() ? QMessageBox::RejectRole
                                                                        : QMessageBox::AcceptRole);
    // An out-of-range predefinita, such as -1, leaves Qt's own choice of default button.
    if (predefinita >= 0 && predefinita < pulsanti.size())
        box.setDefaultButton(pulsanti[predefinita]);
    if (!pulsanti.isEmpty())
        box.setEscapeButton(pulsanti.last());
    box.exec();
    const qsizetype scelta = pulsanti.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    // When clickedButton is not one of the added buttons, the last index is returned, the same as
    // the escape answer; with no answers at all the result is -1.
    return int(scelta < 0 ? pulsanti.size() - 1 : scelta);
}

TRispostaDueValori TInterazioneQt::ChiediDueValori(QWidget *parent, const QString &titolo,
                                                   const QStringList &righe,
                                                   const QString &valore1, const QString &valore2)
{
    // The values are read back even when the form is cancelled; ok tells the caller whether to use
    // them.
    TZubIn2Form form(parent, titolo, righe, valore1, valore2);
    const bool ok = form.exec() == QDialog::Accepted;
    return {ok, form.Valore1(), form.Valore2()};
}

bool TInterazioneQt::ConfermaPassword(QWidget *parent, const QString &avviso,
                                      std::function<QString()> leggiPassword)
{
    TConfLumaraPwdForm form(parent, std::move(leggiPassword));
    form.SetAvviso(avviso);
    return form.exec() == QDialog::Accepted;
}

bool TInterazioneQt::Riepilogo(QWidget *parent, const QString &titolo, const QStringList &righe,
                               bool domanda)
{
    TRiepilogoForm form(parent, domanda, titolo);
    form.SetRighe(righe);
    const bool si = form.exec() == QDialog::Accepted;
    // The plain form asks nothing, so it yields false however it is closed.
    return domanda && si;
}

std::optional<QString> TInterazioneQt::SelezionaDirectory(QWidget *parent, const QString &titolo,
                                                          const QString &partenza)
{
    QString cartella;
    if (!TDirSelForm::SelezionaDirectory(titolo, partenza, cartella, parent))
        return std::nullopt;
    return cartella;
}

std::optional<QString> TInterazioneQt::ApriFile(QWidget *parent, const QString &titolo, const QString &cartella,
                                                const QString &filtro)
{
    const QString percorso = QFileDialog::getOpenFileName(parent, titolo, cartella, filtro);
    if (percorso.isEmpty())
        return std::nullopt;
    return percorso;
}

std::optional<QString> TInterazioneQt::SalvaFile(QWidget *parent, const QString &titolo,
                                                 const QString &nomeProposto, const QString &filtro)
{
    // Never the process's working folder: a bare name goes where the last file was saved.
    static QString ultimaCartella = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A relative name is joined to the last folder, so 'export.txt' with last folder
    // /home/u/Documents is proposed as /home/u/Documents/export.txt. An absolute name, or no known
    // folder, is passed on unchanged.
    const QString proposto = QDir::isAbsolutePath(nomeProposto) || ultimaCartella.isEmpty()
                                 ? nomeProposto
                                 : QDir(ultimaCartella).filePath(nomeProposto);
    const QString percorso = QFileDialog::getSaveFileName(parent, titolo, proposto, filtro);
    // An empty path means the user cancelled the dialog.
    if (percorso.isEmpty())
        return std::nullopt;
    // Only a confirmed save moves the remembered folder; cancelling keeps the previous one.
    ultimaCartella = QFileInfo(percorso).absolutePath();
    return percorso;
}

TInterazioneQt &InterazioneQt()
{
    // A function-local static is built on the first call and then shared by every caller.
    static TInterazioneQt reale;
    return reale;
}
