// The suite's record-search library, as the module calls it: ShowKVTRicercheFormY reads the
// request, opens the user's company database the way the module does and shows the search
// window modally over the caller's windows.
#include "db/database.h"
#include "db/textcodec.h"
#include "session/datamodulespediz.h"
#include "session/interazione.h"
#include "session/ricercarecord.h"
#include "session/tabxform.h"
#include "ui/dialogs/interazione.h"
#include "vardel/kvtricercheform.h"
#include "vardel/letturarichiesta.h"

#include <QApplication>
#include <cstdio>
#include <exception>

#if defined(_WIN32)
#define VARDEL_ESPORTA extern "C" __declspec(dllexport)
#else
#define VARDEL_ESPORTA extern "C" __attribute__((visibility("default")))
#endif

namespace {

// Writes the result into the caller's buffer of ricerca::CapacitaRisultato characters, closing
// zero included. A result that does not fit is not cut (a cut value would name another row):
// the user is told and the result stays empty.
void scriviRisultato(const QString &valore, char16_t *risultato)
{
    if (valore.size() >= ricerca::CapacitaRisultato) {
        InterazioneUtente().Avviso(nullptr, QStringLiteral("Il valore scelto è troppo lungo per essere restituito"));
        return;
    }
    const char16_t *dati = reinterpret_cast<const char16_t *>(valore.utf16());
    std::copy(dati, dati + valore.size(), risultato);
    risultato[valore.size()] = u'\0';
}

} // namespace

VARDEL_ESPORTA void SPEDIZ_RICERCA_CHIAMATA ShowKVTRicercheFormY(std::int32_t utente, std::int32_t /*riservato*/,
                                                                 const char *richiesta, char16_t *risultato)
{
    // Nothing may cross this C boundary but the result: every failure ends here.
    if (!risultato)
        return;
    risultato[0] = u'\0';
    if (!richiesta)
        return;
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        std::fputs("ShowKVTRicercheFormY: la finestra di ricerca richiede un'applicazione con finestre\n", stderr);
        return;
    }
    TInterazioneTemporanea messaggi(InterazioneQt());
    try {
        const ricerca::TRichiesta letta = vardel::LeggiRichiesta(db::decode(QByteArray(richiesta)));
        TTabXForm sessione;
        if (!sessione.DatabaseUtentiAperto())
            return;  // the session has told the user
        sessione.SetUserPerNum(utente);
        TDataModuleSpediz dataModule(nullptr, &sessione);
        if (!dataModule.Connesso())
            return;
        db::Transaction lettura(sessione.IBDatabase1, db::TransactionKind::ReadCommittedReadOnly);
        vardel::TKVTRicercheForm finestra(letta, lettura, QApplication::activeWindow());
        if (finestra.exec() == QDialog::Accepted)
            scriviRisultato(finestra.Risultato(), risultato);
    } catch (const EErrore &e) {
        InterazioneUtente().Avviso(nullptr, e.Messaggio());
    } catch (const std::exception &e) {
        InterazioneUtente().Errore(nullptr, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        std::fputs("ShowKVTRicercheFormY: errore imprevisto\n", stderr);
    }
}
