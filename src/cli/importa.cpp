// spediz importa: the import of a DDT exchange file set into the company database, as
// "Acquisisci" of the import window runs it; the summary lines are printed as they come.
#include "cli/comandi.h"
#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "base/memoria.h"
#include "import/importazioneddt.h"
#include "session/passwordutente.h"

#include <QDir>
#include <cstdio>

namespace cli {

const char *const UsoImporta =
    "spediz importa --testate F --righe F --dati-spediz F --clienti F --anamag F [--si]\n"
    "               [--accetta-variazioni] [--timbri-diversi]\n"
    "spediz importa --set CARTELLA TIMBRO [--si] [--accetta-variazioni]\n"
    "  (--set si scrive anche --cartella CARTELLA --timbro TIMBRO)\n"
    "  Importa un set di file DDT (testate, righe, dati spediz., clienti, ana. mag.) nel\n"
    "  database della ditta come \"Acquisisci\" della finestra di import: conta i record e chiede\n"
    "  conferma (--si risponde Si; senza, la risposta e' No e non si importa nulla), verifica\n"
    "  duplicazioni e variazioni di classificazioni e taglie operative, poi scrive tutto in una\n"
    "  sola transazione. Le righe del riepilogo vanno sullo standard output man mano.\n"
    "  Con --set i cinque file sono quelli del timbro aaaa_mm_gg_hh_nn_ss nella CARTELLA.\n"
    "  Le variazioni si accettano con --accetta-variazioni; senza, da terminale si chiede la\n"
    "  password dell'utente come fa la finestra, altrimenti l'importazione si ferma senza\n"
    "  scrivere nulla. Cinque file con timbri diversi nel nome (di set diversi) si importano\n"
    "  insieme solo con --timbri-diversi. Esito 3 quando il file testate non ha documenti,\n"
    "  4 quando una domanda resta senza conferma.\n";

namespace {

// The terminal's messages, with the variations accepted by the command line or by the user's
// own password typed at the terminal, as the confirmation window asks it.
class TInterazioneImporta : public TInterazioneRiga {
public:
    // confermaSi goes to the base class. The two flags are read only by the overrides below.
    TInterazioneImporta(bool confermaSi, bool accettaVariazioni, bool timbriDiversi)
        : TInterazioneRiga(confermaSi), m_accetta(accettaVariazioni), m_timbriDiversi(timbriDiversi) {}

    // The one question of the import whose Yes is seldom wanted: files of different sets taken
    // together. --si does not answer it.
    bool Conferma(QWidget *parent, const QString &testo, TIconaDomanda icona) override
    {
        // Only an AvvisoNo question is handled here. Every other question goes to the base class,
        // where --si can answer it.
        if (icona != TIconaDomanda::AvvisoNo)
            return TInterazioneRiga::Conferma(parent, testo, icona);
        QString domanda = testo;
        // Carriage returns become newlines so the text prints as separate terminal lines.
        domanda.replace(u'\r', u'\n');
        std::fprintf(stderr, "%s %s\n", domanda.toLocal8Bit().constData(),
                     m_timbriDiversi ? "Si (--timbri-diversi)" : "No (--timbri-diversi per importarli insieme)");
        // The flag alone is the answer: without --timbri-diversi it is No even at a terminal, and
        // nothing is read from the input.
        return m_timbriDiversi;
    }

    // The variations are accepted by the flag, otherwise by the user's password typed at a
    // terminal. Without a terminal they are refused.
    bool ConfermaPassword(QWidget *parent, const QString &avviso, std::function<QString()> leggiPassword) override
    {
        QString testo = avviso;
        testo.replace(u'\r', u'\n');
        if (m_accetta) {
            std::fprintf(stderr, "%s Si (--accetta-variazioni)\n", testo.toLocal8Bit().constData());
            return true;
        }
        // With no terminal there is nobody to type a password, so the variations are refused.
        if (!IngressoDaTerminale())
            return false;
        std::fprintf(stderr, "%s\n", testo.toLocal8Bit().constData());
        // Allows up to three attempts. A missing or wrong password shows its warning and asks
        // again, and after the third miss the result is false.
        for (int tentativo = 0; tentativo < 3; ++tentativo) {
            std::optional<QString> inserita = LeggiPassword(QStringLiteral("Password dell'utente: "));
            // The end of the input stops asking at once and refuses.
            if (!inserita)
                return false;
            const memoria::TCancellaAllaFine cancellaInserita(*inserita);
            // The stored password is fetched again on every attempt through the callback the
            // import passed in, and is compared by VerificaPassword.
            QString memorizzata = leggiPassword();
            const memoria::TCancellaAllaFine cancellaMemorizzata(memorizzata);
            switch (VerificaPassword(memorizzata, *inserita)) {
            case TEsitoPassword::Confermata:
                return true;
            case TEsitoPassword::Mancante:
                Avviso(parent, QStringLiteral("E' necessario inserire la password"));
                break;
            case TEsitoPassword::Errata:
                Avviso(parent, QStringLiteral("Password errata"));
                break;
            }
        }
        return false;
    }

private:
    bool m_accetta;
    bool m_timbriDiversi;
};

} // namespace

// Builds the file set either from a folder and stamp or from the separate file options, never from
// both. It then runs the import and maps each outcome to an exit status.
int Importa(const TArgomenti &letti)
{
    // The set named by its folder and stamp (--set CARTELLA TIMBRO, or the two options).
    std::optional<TSetSpediz> daTimbro;
    // The two options go as a pair. One without the other is a usage error, raised before any
    // session opens.
    if (letti.Ha(QStringLiteral("cartella")) != letti.Ha(QStringLiteral("timbro")))
        throw TErroreUso{QStringLiteral("--cartella e --timbro vanno insieme (o --set CARTELLA TIMBRO)")};
    // The folder is made absolute against the current directory before the set is built from the
    // stamp.
    if (letti.Ha(QStringLiteral("cartella")))
        daTimbro = TSetSpediz::DaTimbro(QDir(letti.Valore(QStringLiteral("cartella"))).absolutePath(),
                                                 letti.Valore(QStringLiteral("timbro")));
    // Pairs each file option with its role in the set. Both branches below walk this same table.
    const struct {
        const char *opzione;
        TRuoloFileSet ruolo;
    } file[] = {{"testate", TRuoloFileSet::Testate},
                {"righe", TRuoloFileSet::Righe},
                {"dati-spediz", TRuoloFileSet::DatiSpediz},
                {"clienti", TRuoloFileSet::Clienti},
                {"anamag", TRuoloFileSet::AnaMag}};
    TSetSpediz set;
    if (daTimbro) {
        // Any file option given beside the stamp is refused, so the stamp's files are never mixed
        // with files named one by one.
        for (const auto &f : file)
            if (letti.Ha(QLatin1String(f.opzione)))
                throw TErroreUso{QStringLiteral("--set non va insieme a --%1").arg(QLatin1String(f.opzione))};
        set = *daTimbro;
    } else {
        // A file not named is the window's empty box: the import says which one is missing.
        for (const auto &f : file)
            if (letti.Ha(QLatin1String(f.opzione)))
                set.SetFile(f.ruolo, QDir().absoluteFilePath(letti.Valore(QLatin1String(f.opzione))));
    }

    TInterazioneImporta utente(letti.Ha(QStringLiteral("si")), letti.Ha(QStringLiteral("accetta-variazioni")),
                               letti.Ha(QStringLiteral("timbri-diversi")));
    TInterazioneTemporanea usa(utente);
    TAvanzamentoConsole avanzamento;
    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;  // the module's message is on stderr already

    TImportazioneDDT importazione(sessione.Proprietario(), sessione.DataModule(), utente, avanzamento);
    // Each summary line first hides the progress display so the line is not drawn over it. The
    // lambda captures avanzamento by reference and is called from Esegui below.
    importazione.RigaRiepilogo = [&](const QString &riga) {
        avanzamento.Nascondi();
        StampaRiga(riga);
    };
    switch (importazione.Esegui(set)) {
    case TImportazioneDDT::TEsito::Completata:
        return EsitoOk;
    case TImportazioneDDT::TEsito::NessunDocumento:
        return EsitoNienteDaFare;
    case TImportazioneDDT::TEsito::NonConfermata:
        // The module printed no hint for this case, so the command adds one pointing at --si.
        StampaErrore(QStringLiteral("spediz importa: importazione non confermata (--si per confermare)"));
        return EsitoNonConfermato;
    case TImportazioneDDT::TEsito::VariazioniNonConfermate:
        StampaErrore(QStringLiteral("spediz importa: variazioni non confermate (--accetta-variazioni per accettarle)"));
        return EsitoNonConfermato;
    // No message is added here, because Conferma already printed the No with its --timbri-diversi
    // hint.
    case TImportazioneDDT::TEsito::TimbriDiversi:
        return EsitoNonConfermato;
    // Refusal, interruption and failure all end as EsitoErrore below.
    case TImportazioneDDT::TEsito::Rifiutata:
    case TImportazioneDDT::TEsito::Interrotta:
    case TImportazioneDDT::TEsito::Fallita:
        break;
    }
    return EsitoErrore;
}

} // namespace cli
