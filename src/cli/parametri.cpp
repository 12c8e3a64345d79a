// spediz parametri: the module's parameters of the company, listed or set one at a time through
// the same parameter operations as the settings windows, so that an installation can be
// configured without a desktop. Passwords are sealed when written and never printed.
#include "cli/parametri.h"

#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "base/memoria.h"
#include "session/errore.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "session/parametrimodulo.h"

#include <QDir>


namespace cli {

const char *const UsoParametri =
    "spediz parametri [NOME VALORE | NOME_PASSWORD [-]]\n"
    "  Senza argomenti elenca i parametri del modulo della ditta come NOME=valore (le password\n"
    "  come ***, gli a capo del testo della mail come \\n). Con NOME e VALORE imposta un\n"
    "  parametro come le finestre di impostazione: le password sono cifrate con il file chiave\n"
    "  (SPEDIZ_CHIAVE), le caselle prendono 0 o 1, il trasportatore un codice di VETTORI, la\n"
    "  linea di carico una linea DCAR e il tipo documento un tipo di quella linea. \"\" svuota il\n"
    "  parametro; un VALORE che comincia con -- va dopo --. Una password non si dà come VALORE,\n"
    "  che gli altri processi e la cronologia della shell vedrebbero (è rifiutata): si ometta\n"
    "  VALORE e la si digita al terminale senza eco, o si scriva - e la si passa come una riga\n"
    "  dallo standard input (una riga vuota la svuota).\n"
    "  Una password si imposta solo con il file chiave della ditta: se manca, o non apre le\n"
    "  password già memorizzate, va copiato dalla prima postazione.\n"
    "spediz parametri --nuova-chiave [--si]\n"
    "  Ricomincia da capo quando il file chiave della ditta è perso: crea il file chiave della\n"
    "  postazione se manca (uno esistente non è mai sostituito) e svuota le password memorizzate\n"
    "  che quel file non apre, da reimpostare poi; il file chiave va copiato sulle altre\n"
    "  postazioni. Prima di svuotarle le nomina e chiede conferma: --si risponde Si; senza\n"
    "  conferma non cambia nulla.\n";

namespace {

using parametri::TipoValore;

const QString kNuovaChiave = QStringLiteral("nuova-chiave");
// A password never comes as an argument, which every user of the machine can read.
QString leggiPassword(const QString &nome)
{
    const std::optional<QString> letta = LeggiPassword(QStringLiteral("Password per %1: ").arg(nome));
    if (!letta)
        throw TErroreUso{QStringLiteral("password di %1 non ricevuta dallo standard input").arg(nome)};
    return *letta;
}

// The command that sets the parameter `nome` of the user the command line names.
QString comandoImposta(const QString &nome, const TArgomenti &letti)
{
    const QString utente = letti.Ha(QStringLiteral("utente")) ? letti.Valore(QStringLiteral("utente")) : QStringLiteral("N");
    return QStringLiteral("spediz parametri --utente %1 %2").arg(utente, nome);
}

// The refusal of a password written on the command line, with the two forms that keep it out of
// the process list and the shell's history.
QString passwordTraGliArgomenti(const QString &nome, const TArgomenti &letti)
{
    const QString comando = comandoImposta(nome, letti);
    return QStringLiteral("la password di %1 non si scrive tra gli argomenti, visibili agli altri processi e "
                          "nella cronologia della shell; la si digiti al terminale, senza VALORE:\n"
                          "  %2\n"
                          "o la si passi come una riga dallo standard input, con -:\n"
                          "  printf '%s\\n' \"$PASSWORD\" | %2 -")
        .arg(nome, comando);
}

int elenca(TTabXForm &sessione)
{
    for (const parametri::TParametroModulo &p : parametri::Elenco) {
        const QString nome = QLatin1String(p.nome);
        QString valore = p.tipo == TipoValore::Memo ? sessione.ValoreMTabX(nome) : sessione.ValoreTabX(nome);
        if (segreti::parametroSegreto(nome)) {
            if (!valore.isEmpty() && !segreti::cifrato(valore))
                StampaErrore(QStringLiteral("Attenzione: %1 è memorizzata in chiaro; reimpostarla per cifrarla").arg(nome));
            valore = valore.isEmpty() ? QString() : QStringLiteral("***");
        } else if (p.tipo == TipoValore::Memo) {
            valore.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
            valore.replace(u'\n', QStringLiteral("\\n"));
            valore.replace(u'\r', QStringLiteral("\\n"));
        }
        StampaRiga(nome + u'=' + valore);
    }
    return EsitoOk;
}

// Why the write failed is the message's last line.
int salvataggioFallito(const TTabXForm &sessione, const QString &nome)
{
    const QString messaggio = QStringLiteral("Errore durante il salvataggio di %1").arg(nome);
    const QString &motivo = sessione.MotivoScritturaFallita();
    StampaErrore(motivo.isEmpty() ? messaggio : messaggio + QStringLiteral(":\n") + motivo);
    return EsitoErrore;
}

// Starting over with the workstation's key: the passwords it cannot open are emptied only once
// the user has seen them named and said yes (or --si); otherwise nothing changes, not even the
// key file, which would make a key that is not the company's.
int nuovaChiave(TTabXForm &sessione, const TArgomenti &letti)
{
    const QString chiave = QDir::toNativeSeparators(segreti::percorsoChiave());
    const QStringList daSvuotare = segreti::passwordIlleggibili(sessione);
    if (!daSvuotare.isEmpty()) {
        TInterazioneRiga utente(letti.Ha(QStringLiteral("si")));
        const QString domanda =
            QStringLiteral("Il file chiave %1 non apre le password memorizzate %2: vanno svuotate e poi reimpostate. "
                           "Svuotarle?")
                .arg(chiave, daSvuotare.join(QStringLiteral(", ")));
        if (!utente.Conferma(nullptr, domanda, TIconaDomanda::AvvisoNo)) {
            StampaErrore(QStringLiteral("spediz parametri: nessuna password svuotata e nessun file chiave creato "
                                        "(--si per confermare)"));
            return EsitoNonConfermato;
        }
    }
    StampaRiga(segreti::creaChiaveMancante() ? QStringLiteral("Creato il file chiave %1").arg(chiave)
                                             : QStringLiteral("File chiave %1 già presente: non viene sostituito").arg(chiave));
    // Those named, if the key still cannot open them: one set meanwhile with the company's key stays.
    QStringList svuotate;
    for (const QString &nome : segreti::passwordIlleggibili(sessione)) {
        if (!daSvuotare.contains(nome))
            continue;
        if (!sessione.SettaValoreTabX(nome, QString()))
            return salvataggioFallito(sessione, nome);
        StampaRiga(QStringLiteral("%1 svuotata: era cifrata con un'altra chiave, va reimpostata").arg(nome));
        svuotate << nome;
    }
    if (!svuotate.isEmpty()) {
        StampaRiga(QStringLiteral("Da reimpostare, una per volta:"));
        for (const QString &nome : std::as_const(svuotate))
            StampaRiga(QStringLiteral("  ") + comandoImposta(nome, letti));
    }
    return EsitoOk;
}

int imposta(TTabXForm &sessione, const parametri::TParametroModulo &p, const QString &valore)
{
    const QString nome = QLatin1String(p.nome);
    // A value the windows would refuse is a wrong command line, as a wrong date is.
    if (const auto motivo = parametri::Verifica(sessione, p, valore))
        throw TErroreUso{*motivo};
    bool scritto;
    if (p.tipo == TipoValore::Memo) {
        QString testo = valore;
        testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        testo.replace(u'\n', QStringLiteral("\r\n"));
        scritto = sessione.SettaValoreMTabX(nome, testo);
    } else {
        scritto = SettaValoreParametro(sessione, nome, valore);
    }
    if (!scritto)
        return salvataggioFallito(sessione, nome);
    if (p.tipo == TipoValore::LineaCarico) {
        // As in the window: a new line drops a type that is not one of its own.
        const QString tipo = sessione.ValoreTabX(parametri::SPEDIZ_DDTCAR_TIPODOC);
        if (!tipo.isEmpty() && !parametri::TTipiDocLinea(sessione).Tipi(valore).contains(tipo)) {
            if (!sessione.SettaValoreTabX(parametri::SPEDIZ_DDTCAR_TIPODOC, QString()))
                return salvataggioFallito(sessione, parametri::SPEDIZ_DDTCAR_TIPODOC);
            StampaErrore(QStringLiteral("%1 svuotato: %2 non è un tipo della linea '%3'")
                             .arg(parametri::SPEDIZ_DDTCAR_TIPODOC, tipo, valore));
        }
    }
    return EsitoOk;
}

} // namespace

int Parametri(const TArgomenti &letti)
{
    const struct {
        QStringList parole;
    } riga{letti.Posizionali()};
    const bool ricomincia = letti.Ha(kNuovaChiave);
    if (ricomincia && !riga.parole.isEmpty())
        throw TErroreUso{QStringLiteral("--nuova-chiave non va con NOME e VALORE")};
    const TErroreUso senzaValore{QStringLiteral("servono NOME e VALORE (o nessuno dei due per l'elenco)")};
    if (riga.parole.size() > 2)
        throw senzaValore;
    const parametri::TParametroModulo *parametro = nullptr;
    bool daLeggere = false;
    if (!riga.parole.isEmpty()) {
        parametro = parametri::Cerca(riga.parole[0]);
        if (!parametro)
            throw TErroreUso{QStringLiteral("parametro sconosciuto: %1").arg(riga.parole[0])};
        const bool password = parametro->tipo == TipoValore::Password;
        if (riga.parole.size() == 1 && !password)
            throw senzaValore;
        if (password && riga.parole.size() == 2 && riga.parole[1] != QStringLiteral("-"))
            throw TErroreUso{passwordTraGliArgomenti(riga.parole[0], letti)};
        daLeggere = password;
    }

    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;  // the module's message is on stderr already
    if (ricomincia)
        return nuovaChiave(sessione.Sessione(), letti);
    if (!parametro)
        return elenca(sessione.Sessione());
    if (!daLeggere)
        return imposta(sessione.Sessione(), *parametro, riga.parole[1]);
    QString password = leggiPassword(riga.parole[0]);
    const memoria::TCancellaAllaFine cancellaPassword(password);
    return imposta(sessione.Sessione(), *parametro, password);
}

} // namespace cli
