// spediz parametri: the module's parameters of the company, listed or set one at a time through
// the same parameter operations as the settings windows, so that an installation can be
// configured without a desktop. Passwords are sealed when written and never printed.
#include "cli/parametri.h"

#include "cli/comandiftp.h"
#include "cli/comune.h"
#include "base/memoria.h"
#include "spedizioni/accountftp.h"
#include "session/errore.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "session/parametrimodulo.h"

#include <QDir>


namespace cli {

// Printed by the help of main.cpp; each syntax line is checked in Parametri, in this order: the
// --accetta options, then --nuova-chiave, then NOME and VALORE.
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
    "  conferma non cambia nulla.\n"
    "spediz parametri --accetta-chiave speed|dhl [IMPRONTA]\n"
    "spediz parametri --accetta-certificato speed|dhl [IMPRONTA]\n"
    "  Si collega al server dell'account (SpeedLogistik o DHL) con il protocollo scelto e ne\n"
    "  mostra la chiave SFTP o il certificato TLS con l'impronta SHA-256, senza inviare la\n"
    "  password. Con IMPRONTA, da confrontare prima con quella data dal partner, accetta la\n"
    "  chiave (nel file delle chiavi dei server accanto al file chiave) o il certificato (nel\n"
    "  parametro SPEDIZ_FTP_CERTIFICATO o DHL_FTP_CERTIFICATO) solo se è quella presentata.\n";

namespace {

using parametri::TipoValore;

// Option name read by Parametri; when present with no positional words, it sends the command to
// nuovaChiave instead of listing the parameters.
const QString kNuovaChiave = QStringLiteral("nuova-chiave");
// A password never comes as an argument, which every user of the machine can read.
QString leggiPassword(const QString &nome)
{
    // An empty optional means no password was received: per the message, nothing came from
    // standard input. That is a wrong use of the command line and leaves with the usage exit
    // status, not with an empty password.
    const std::optional<QString> letta = LeggiPassword(QStringLiteral("Password per %1: ").arg(nome));
    if (!letta)
        throw TErroreUso{QStringLiteral("password di %1 non ricevuta dallo standard input").arg(nome)};
    return *letta;
}

// The command that sets the parameter `nome` of the user the command line names.
QString comandoImposta(const QString &nome, const TArgomenti &letti)
{
    // Without --utente the command shown uses N, so the suggested line can be pasted back as it
    // is, e.g. "spediz parametri --utente N SPEDIZ_FTP_PASSWORD".
    const QString utente = letti.Ha(QStringLiteral("utente")) ? letti.Valore(QStringLiteral("utente")) : QStringLiteral("N");
    return QStringLiteral("spediz parametri --utente %1 %2").arg(utente, nome);
}

// The refusal of a password written on the command line, with the two forms that keep it out of
// the process list and the shell's history.
QString passwordTraGliArgomenti(const QString &nome, const TArgomenti &letti)
{
    // The same command fills both %2 places. The text's %s is not an arg marker, so it reaches the
    // user unchanged as printf's own format.
    const QString comando = comandoImposta(nome, letti);
    return QStringLiteral("la password di %1 non si scrive tra gli argomenti, visibili agli altri processi e "
                          "nella cronologia della shell; la si digiti al terminale, senza VALORE:\n"
                          "  %2\n"
                          "o la si passi come una riga dallo standard input, con -:\n"
                          "  printf '%s\\n' \"$PASSWORD\" | %2 -")
        .arg(nome, comando);
}

// Every parameter of parametri::Elenco is printed on stdout, in that list's order. Memo parameters
// are read with ValoreMTabX, all others with ValoreTabX.
int elenca(TTabXForm &sessione)
{
    for (const parametri::TParametroModulo &p : parametri::Elenco) {
        const QString nome = QLatin1String(p.nome);
        QString valore = p.tipo == TipoValore::Memo ? sessione.ValoreMTabX(nome) : sessione.ValoreTabX(nome);
        // A secret is never shown: a set one prints ***, an unset one stays empty, so NOME= still
        // tells that nothing is stored. One not in sealed form also draws a warning on stderr, and
        // the listing goes on.
        if (segreti::parametroSegreto(nome)) {
            if (!valore.isEmpty() && !segreti::cifrato(valore))
                StampaErrore(QStringLiteral("Attenzione: %1 è memorizzata in chiaro; reimpostarla per cifrarla").arg(nome));
            valore = valore.isEmpty() ? QString() : QStringLiteral("***");
        } else if (p.tipo == TipoValore::Memo) {
            // \r\n is replaced first so that it becomes a single \n marker: "a\r\nb" gives "a\nb"
            // and not "a\n\nb". Lone \n and \r are replaced afterwards.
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
    // Prints the session's message on stderr and gives the error exit status, so the callers just
    // return it.
    StampaErrore(sessione.MsgSalvataggioFallito(nome));
    return EsitoErrore;
}

// Starting over with the workstation's key: the passwords it cannot open are emptied only once
// the user has seen them named and said yes (or --si); otherwise nothing changes, not even the
// key file, which would make a key that is not the company's.
int nuovaChiave(TTabXForm &sessione, const TArgomenti &letti)
{
    // Shown in the platform's form, for the question and the lines that follow.
    const QString chiave = QDir::toNativeSeparators(segreti::percorsoChiave());
    // Taken before any key is created, so the question names exactly what the key on disk cannot
    // open now. An empty list skips the question and goes on to create the key.
    const QStringList daSvuotare = segreti::passwordIlleggibili(sessione);
    if (!daSvuotare.isEmpty()) {
        TInterazioneRiga utente(letti.Ha(QStringLiteral("si")));
        const QString domanda =
            QStringLiteral("Il file chiave %1 non apre le password memorizzate %2: vanno svuotate e poi reimpostate. "
                           "Svuotarle?")
                .arg(chiave, daSvuotare.join(QStringLiteral(", ")));
        // Without --si the answer is No. Then nothing is written and the exit status is the
        // not-confirmed one (4).
        if (!utente.Conferma(nullptr, domanda, TIconaDomanda::AvvisoNo)) {
            StampaErrore(QStringLiteral("spediz parametri: nessuna password svuotata e nessun file chiave creato "
                                        "(--si per confermare)"));
            return EsitoNonConfermato;
        }
    }
    // creaChiaveMancante reports whether it created the file. An existing key file is left as it
    // is either way.
    StampaRiga(segreti::creaChiaveMancante() ? QStringLiteral("Creato il file chiave %1").arg(chiave)
                                             : QStringLiteral("File chiave %1 già presente: non viene sostituito").arg(chiave));
    // Those named, if the key still cannot open them: one set meanwhile with the company's key stays.
    QStringList svuotate;
    // Asked again after the key exists. A password is emptied only if it is still unreadable and
    // was also named in the question, so one set in the meantime is kept.
    for (const QString &nome : segreti::passwordIlleggibili(sessione)) {
        if (!daSvuotare.contains(nome))
            continue;
        // A failed write stops the loop, but any passwords emptied before it stay empty.
        if (!sessione.SettaValoreTabX(nome, QString()))
            return salvataggioFallito(sessione, nome);
        StampaRiga(QStringLiteral("%1 svuotata: era cifrata con un'altra chiave, va reimpostata").arg(nome));
        svuotate << nome;
    }
    // One comandoImposta line per emptied password, each one to be run on its own.
    if (!svuotate.isEmpty()) {
        StampaRiga(QStringLiteral("Da reimpostare, una per volta:"));
        for (const QString &nome : std::as_const(svuotate))
            StampaRiga(QStringLiteral("  ") + comandoImposta(nome, letti));
    }
    return EsitoOk;
}

// The account a form of trust names, with its parameters.
TParametriAccountFTP accountDi(const QString &nome)
{
    // The comparison ignores case, so "DHL" and "Speed" are accepted too. Any other name is a
    // usage error, raised before any connection.
    if (nome.compare(QStringLiteral("speed"), Qt::CaseInsensitive) == 0)
        return {parametri::SPEDIZ_FTP_SERVER, parametri::SPEDIZ_FTP_USER, parametri::SPEDIZ_FTP_PASSWORD,
                parametri::SPEDIZ_FTP_SUBDIR, parametri::SPEDIZ_FTP_PASSIVO};
    if (nome.compare(QStringLiteral("dhl"), Qt::CaseInsensitive) == 0)
        return {parametri::DHL_FTP_SERVER, parametri::DHL_FTP_USER, parametri::DHL_FTP_PASSWORD, parametri::DHL_FTP_SUBDIR,
                parametri::DHL_FTP_PASSIVO};
    throw TErroreUso{QStringLiteral("account sconosciuto: \"%1\"; indicare speed oppure dhl").arg(nome)};
}

// Shows the server's key or certificate and, given the fingerprint the user checked with the
// partner, accepts it when it is the one the server shows: nothing is ever accepted unseen.
int accetta(TTabXForm &sessione, const QString &opzione, const QString &account, const QString &impronta)
{
    // chiave is true for --accetta-chiave and false for --accetta-certificato. opzione can only be
    // one of these two, since Parametri calls accetta only for them.
    const TParametriAccountFTP nomi = accountDi(account);
    const bool chiave = opzione == QLatin1String("accetta-chiave");
    const net::PeerIdentity server = IdentitaServer(sessione, nomi);
    const QString cosa = server.kind == net::PeerIdentity::Kind::HostKey ? QStringLiteral("la chiave") : QStringLiteral("il certificato");
    const QString indirizzo = QStringLiteral("%1:%2").arg(server.host).arg(server.port);
    // A host key asked for as a certificate, or the other way round, is a usage error. The message
    // names the option that matches what the server presents.
    if (chiave != (server.kind == net::PeerIdentity::Kind::HostKey))
        throw TErroreUso{QStringLiteral("il server %1 presenta %2: usare --%3").arg(indirizzo, cosa,
                                                                                   chiave ? QStringLiteral("accetta-certificato")
                                                                                          : QStringLiteral("accetta-chiave"))};
    StampaRiga(QStringLiteral("Server %1: %2 %3 %4").arg(indirizzo, cosa, server.detail, server.fingerprint));
    // A server identity that is not refused is already trusted. The exit status is Ok and nothing
    // is written.
    if (!server.refused()) {
        StampaRiga(QStringLiteral("%1 è già attendibile: nulla da accettare").arg(cosa));
        return EsitoOk;
    }
    // The warning is added, but acceptance still needs the fingerprint below.
    if (server.verdict == net::PeerIdentity::Verdict::Changed)
        StampaErrore(QStringLiteral("ATTENZIONE: la chiave del server è CAMBIATA rispetto a quella accettata in precedenza"));
    // With no fingerprint given, only the command to accept is printed, with the server's
    // fingerprint filled in, and the exit status is not-confirmed. Nothing is accepted without the
    // user repeating the fingerprint.
    if (impronta.isEmpty()) {
        StampaErrore(QStringLiteral("Nulla è stato accettato. Se l'impronta è quella data dal partner, accettarla con:\n"
                                    "  spediz parametri --%1 %2 %3")
                         .arg(opzione, account, server.fingerprint));
        return EsitoNonConfermato;
    }
    // A host key's fingerprint must match exactly once blanks at the ends are trimmed. A
    // certificate's is first put through net::normalisedFingerprint.
    const bool uguale = chiave ? impronta.trimmed() == server.fingerprint
                               : net::normalisedFingerprint(impronta) == server.fingerprint;
    if (!uguale) {
        StampaErrore(QStringLiteral("L'impronta indicata (%1) non è quella presentata dal server (%2): nulla è stato accettato")
                         .arg(impronta, server.fingerprint));
        return EsitoErrore;
    }
    AccettaServer(sessione, nomi, server);
    // The ending agrees with the noun: "Accettata la chiave", "Accettato il certificato".
    StampaRiga(QStringLiteral("Accettat%1 %2 del server %3").arg(chiave ? QStringLiteral("a") : QStringLiteral("o"), cosa, indirizzo));
    return EsitoOk;
}

// parametri::Verifica checks the value before anything is written; when it returns a reason, that
// reason becomes the usage error.
int imposta(TTabXForm &sessione, const parametri::TParametroModulo &p, const QString &valore)
{
    const QString nome = QLatin1String(p.nome);
    // A value the windows would refuse is a wrong command line, as a wrong date is.
    if (const auto motivo = parametri::Verifica(sessione, p, valore))
        throw TErroreUso{*motivo};
    bool scritto;
    // Memo text is stored with \r\n line ends. \r\n is turned into \n first so it is not doubled:
    // "a\r\nb\nc" becomes "a\r\nb\r\nc".
    if (p.tipo == TipoValore::Memo) {
        QString testo = valore;
        testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        testo.replace(u'\n', QStringLiteral("\r\n"));
        scritto = sessione.SettaValoreMTabX(nome, testo);
    } else {
        // SettaValoreParametro is the write used for every type other than memo, passwords
        // included.
        scritto = SettaValoreParametro(sessione, nome, valore);
    }
    if (!scritto)
        return salvataggioFallito(sessione, nome);
    // This check runs only after the new loading line has been stored. A document type that is
    // empty, or one of the new line's types, is left as it is.
    if (p.tipo == TipoValore::LineaCarico) {
        // As in the window: a new line drops a type that is not one of its own.
        const QString tipo = sessione.ValoreTabX(parametri::SPEDIZ_DDTCAR_TIPODOC);
        // A type the new line does not have is emptied and reported on stderr, and the exit status
        // stays Ok.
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

// All argument checks come before TSessioneCli, so a wrong command line gives the usage exit
// status without opening the company session.
int Parametri(const TArgomenti &letti)
{
    const struct {
        QStringList parole;
    } riga{letti.Posizionali()};
    const bool ricomincia = letti.Ha(kNuovaChiave);
    // The first option present is handled and returned from. With both options given,
    // --accetta-chiave is the one used.
    for (const QString opzione : {QStringLiteral("accetta-chiave"), QStringLiteral("accetta-certificato")}) {
        if (!letti.Ha(opzione))
            continue;
        // The only word allowed is the optional fingerprint, passed on as riga.parole.value(0)
        // (empty when absent).
        if (ricomincia || riga.parole.size() > 1)
            throw TErroreUso{QStringLiteral("--%1 va solo con l'impronta").arg(opzione)};
        TSessioneCli sessione(letti);
        if (!sessione.Connessa())
            return EsitoErrore;
        // ESpediz is printed here as an error. Any other exception goes on to main's handlers.
        try {
            return accetta(sessione.Sessione(), opzione, letti.Valore(opzione), riga.parole.value(0));
        } catch (const ESpediz &e) {
            StampaErrore(e.Messaggio());
            return EsitoErrore;
        }
    }
    if (ricomincia && !riga.parole.isEmpty())
        throw TErroreUso{QStringLiteral("--nuova-chiave non va con NOME e VALORE")};
    const TErroreUso senzaValore{QStringLiteral("servono NOME e VALORE (o nessuno dei due per l'elenco)")};
    // The valid forms by count of words: none lists the parameters; one is a password to type; two
    // sets a value, where a password accepts only "-" as its second word.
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
    // The password is read only once the session is open. The string held here is wiped when the
    // function returns, after imposta has used it.
    QString password = leggiPassword(riga.parole[0]);
    const memoria::TCancellaAllaFine cancellaPassword(password);
    return imposta(sessione.Sessione(), *parametro, password);
}

} // namespace cli
