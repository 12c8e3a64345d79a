// spediz parametri: the module's parameters of the company, listed or set one at a time through
// the same parameter operations as the settings windows, so that an installation can be
// configured without a desktop. Passwords are sealed when written and never printed.
#include "cli/parametri.h"

#include "cli/comune.h"
#include "session/errore.h"
#include "session/segreti.h"
#include "session/tabxform.h"
#include "session/parametrimodulo.h"

namespace cli {

const char *const UsoParametri =
    "spediz parametri [NOME VALORE]\n"
    "  Senza argomenti elenca i parametri del modulo della ditta come NOME=valore (le password\n"
    "  come ***, gli a capo del testo della mail come \\n). Con NOME e VALORE imposta un\n"
    "  parametro come le finestre di impostazione: le password sono cifrate con il file chiave\n"
    "  (SPEDIZ_CHIAVE), le caselle prendono 0 o 1, il trasportatore un codice di VETTORI, la\n"
    "  linea di carico una linea DCAR e il tipo documento un tipo di quella linea. \"\" svuota il\n"
    "  parametro; un VALORE che comincia con -- va dopo --.\n";

namespace {

using parametri::TipoValore;

// The command line split into the options and the bare words (NOME and VALORE).
struct TRigaComando {
    QStringList opzioni;
    QStringList parole;
};

TRigaComando dividi(const QStringList &argomenti)
{
    TRigaComando r;
    bool soloParole = false;
    for (qsizetype i = 0; i < argomenti.size(); ++i) {
        const QString &a = argomenti[i];
        if (soloParole || !a.startsWith(QStringLiteral("--"))) {
            r.parole << a;
        } else if (a == QStringLiteral("--")) {
            soloParole = true;
        } else {
            r.opzioni << a;
            // Every option of this command takes a value.
            if (!a.contains(u'=') && i + 1 < argomenti.size())
                r.opzioni << argomenti[++i];
        }
    }
    return r;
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

int imposta(TTabXForm &sessione, const parametri::TParametroModulo &p, const QString &valore)
{
    const QString nome = QLatin1String(p.nome);
    if (const auto motivo = parametri::Verifica(sessione, p, valore)) {
        StampaErrore(*motivo);
        return EsitoErrore;
    }
    bool scritto;
    if (p.tipo == TipoValore::Memo) {
        QString testo = valore;
        testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        testo.replace(u'\n', QStringLiteral("\r\n"));
        scritto = sessione.SettaValoreMTabX(nome, testo);
    } else {
        scritto = SettaValoreParametro(sessione, nome, valore);
    }
    if (!scritto) {
        StampaErrore(QStringLiteral("Errore durante il salvataggio di %1").arg(nome));
        return EsitoErrore;
    }
    if (p.tipo == TipoValore::LineaCarico) {
        // As in the window: a new line drops a type that is not one of its own.
        const QString tipo = sessione.ValoreTabX(parametri::SPEDIZ_DDTCAR_TIPODOC);
        if (!tipo.isEmpty() && !parametri::TTipiDocLinea(sessione).Tipi(valore).contains(tipo)) {
            if (!sessione.SettaValoreTabX(parametri::SPEDIZ_DDTCAR_TIPODOC, QString())) {
                StampaErrore(QStringLiteral("Errore durante il salvataggio di %1").arg(parametri::SPEDIZ_DDTCAR_TIPODOC));
                return EsitoErrore;
            }
            StampaErrore(QStringLiteral("%1 svuotato: %2 non è un tipo della linea '%3'")
                             .arg(parametri::SPEDIZ_DDTCAR_TIPODOC, tipo, valore));
        }
    }
    return EsitoOk;
}

} // namespace

int Parametri(const QStringList &argomenti)
{
    const TRigaComando riga = dividi(argomenti);
    const TArgomenti letti = TArgomenti::Leggi(riga.opzioni, {});
    if (riga.parole.size() != 0 && riga.parole.size() != 2)
        throw TErroreUso{QStringLiteral("servono NOME e VALORE (o nessuno dei due per l'elenco)")};
    const parametri::TParametroModulo *parametro = nullptr;
    if (!riga.parole.isEmpty()) {
        parametro = parametri::Cerca(riga.parole[0]);
        if (!parametro)
            throw TErroreUso{QStringLiteral("parametro sconosciuto: %1").arg(riga.parole[0])};
    }

    TSessioneCli sessione(letti);
    if (!sessione.Connessa())
        return EsitoErrore;  // the module's message is on stderr already
    return parametro ? imposta(sessione.Sessione(), *parametro, riga.parole[1]) : elenca(sessione.Sessione());
}

} // namespace cli
