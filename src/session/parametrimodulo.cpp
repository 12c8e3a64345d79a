/*
 * Implements the database lookups and the value checks of the module's parameters. The lookups
 * read VETTORI, LINEE and TIPIDOC through the session's IBTransaction1, which transazione starts
 * on demand. VerificaTesto runs the checks that need only the text: length, sealed password size,
 * command characters, then the per-name form checks of verificaForma. Verifica calls it first and
 * adds checks by kind that read the database. Each check returns the first reason found as Italian
 * text, or nothing when the value passes.
 */
#include "session/parametrimodulo.h"

#include <QRegularExpression>

#include "db/database.h"
#include "net/error.h"
#include "net/ftpsecurity.h"
#include "net/smtpclient.h"
#include "session/segreti.h"
#include "session/tabxform.h"

namespace parametri {

// Computed when the program starts from the 255-character column width; segreti decides how many
// plain bytes still fit once sealed.
const int ByteMassimiPassword = segreti::byteInChiaroMassimi(LunghezzaTesto);

namespace {

// Starts the session's default transaction only when it is not already active, so repeated lookups
// share one transaction.
db::Transaction &transazione(TTabXForm &sessione)
{
    if (!sessione.IBTransaction1.isActive())
        sessione.IBTransaction1.start(sessione.IBDatabase1);
    return sessione.IBTransaction1;
}

} // namespace

QList<TVettore> Vettori(TTabXForm &sessione)
{
    db::Statement s(transazione(sessione), QStringLiteral("SELECT\n"
                                                          "  CODICE,\n"
                                                          "  DESCRIZIONE\n"
                                                          "FROM\n"
                                                          "  VETTORI\n"
                                                          "ORDER BY\n"
                                                          "  DESCRIZIONE"));
    QList<TVettore> vettori;
    // Each row becomes one TVettore; an empty table gives an empty list.
    while (s.next())
        vettori.append({s.text(QStringLiteral("CODICE")), s.text(QStringLiteral("DESCRIZIONE"))});
    return vettori;
}

QStringList LineeCarico(TTabXForm &sessione)
{
    db::Statement s(transazione(sessione), QStringLiteral("SELECT\n"
                                                          "  NOME\n"
                                                          "FROM\n"
                                                          "  LINEE\n"
                                                          "WHERE\n"
                                                          "  TIPO='DCAR'\n"
                                                          "ORDER BY\n"
                                                          "  NOME"));
    QStringList linee;
    // Column 0 is NOME, the only column selected.
    while (s.next())
        linee << s.text(0);
    return linee;
}

// The statement is prepared once here, starting the transaction if needed; Tipi binds :LINEA again
// on each call.
TTipiDocLinea::TTipiDocLinea(TTabXForm &sessione)
    : m_sessione(sessione),
      m_tipi(std::make_unique<db::Statement>(transazione(sessione), QStringLiteral("SELECT\n"
                                                                                   "  TIPODOCUMENTO\n"
                                                                                   "FROM\n"
                                                                                   "  TIPIDOC\n"
                                                                                   "WHERE\n"
                                                                                   "  LINEA=:LINEA\n"
                                                                                   "ORDER BY\n"
                                                                                   "  TIPODOCUMENTO")))
{
}

TTipiDocLinea::~TTipiDocLinea() = default;

QStringList TTipiDocLinea::Tipi(const QString &linea)
{
    // Makes the transaction active again before the statement runs, in case it was ended after
    // construction.
    transazione(m_sessione);
    m_tipi->bind(QStringLiteral("LINEA"), linea);
    m_tipi->open();
    QStringList tipi;
    while (m_tipi->next())
        tipi << m_tipi->text(0);
    // Closed after reading so the next call can bind and open it again.
    m_tipi->close();
    return tipi;
}

namespace {

bool portaValida(const QString &testo)
{
    bool ok = false;
    const int porta = testo.trimmed().toInt(&ok);
    // Example: " 21 " passes after trimming; "0", "70000" and "ftp" fail.
    return ok && porta >= 1 && porta <= 65535;
}

// "address", "Name <address>" or "\"Name\" <address>" with an address local@domain: both parts
// present, one at sign, no blank.
bool indirizzoValido(QString voce)
{
    voce = voce.trimmed();
    if (voce.endsWith(u'>') && voce.contains(u'<'))
        voce = voce.mid(voce.lastIndexOf(u'<') + 1).chopped(1).trimmed();
    const qsizetype chiocciola = voce.indexOf(u'@');
    // Refuses no at sign or one in first place (index -1 or 0), two of them, or one in last place:
    // "@b.it", "a@@b" and "a@" all fail.
    if (chiocciola <= 0 || chiocciola != voce.lastIndexOf(u'@') || chiocciola == voce.size() - 1)
        return false;
    for (const QChar c : voce)
        if (c.isSpace() || c == u'<' || c == u'>' || c == u',' || c == u';' || c == u'"')
            return false;
    return true;
}

// The checks of what a parameter's value must look like to be of use: ports, the DHL account,
// mail addresses. An empty value is not looked at.
std::optional<QString> verificaForma(const QString &nome, const QString &valore)
{
    // A blank value skips every check in this function, so clearing a parameter passes here.
    if (valore.trimmed().isEmpty())
        return std::nullopt;
    // The mode the desks compare with: anything else puts both desks in anomaly.
    if (nome == QLatin1String(SPEDIZ_MODO_FUNZIONAMENTO) && valore != QLatin1String("SPEED")
        && valore != QLatin1String("DHL"))
        return QStringLiteral("Modo funzionamento non valido: \"%1\"; indicare SPEED (SpeedLogistik), DHL oppure "
                              "lasciarlo vuoto")
            .arg(valore);
    if (nome == QLatin1String(SPEDIZ_MAIL_INVIOSPEDIZ_PORTA) && !portaValida(valore))
        return QStringLiteral("Porta non valida: \"%1\"; indicare un numero da 1 a 65535").arg(valore);
    if (nome == QLatin1String(SPEDIZ_FTP_SERVER) || nome == QLatin1String(DHL_FTP_SERVER)) {
        const QString t = valore.trimmed();
        // A URL names the server the way a browser does, not the way the connection takes it.
        if (const qsizetype schema = t.indexOf(QStringLiteral("://")); schema >= 0) {
            QString server = t.mid(schema + 3).section(u'/', 0, 0);
            if (server.contains(u'@'))
                server = server.section(u'@', -1);
            return QStringLiteral("Server FTP non valido: \"%1\"; indicare solo il nome del server, oppure nome:porta, "
                                  "senza \"%2\" (qui: %3)")
                .arg(valore, t.left(schema + 3), server);
        }
        // A value with exactly one colon is read as name:port and its port checked; values
        // starting with '[' or with several colons are left alone. "host:21" passes, "host:abc"
        // fails.
        if (!t.startsWith(u'[') && t.count(u':') == 1 && !portaValida(t.section(u':', 1)))
            return QStringLiteral("Server FTP non valido: \"%1\"; indicare il nome del server, oppure nome:porta "
                                  "con una porta da 1 a 65535")
                .arg(valore);
    }
    // net::protocolFromText decides which names are accepted; a blank value never reaches this.
    if ((nome == QLatin1String(SPEDIZ_FTP_PROTOCOLLO) || nome == QLatin1String(DHL_FTP_PROTOCOLLO))
        && !net::protocolFromText(valore))
        return QStringLiteral("Protocollo non valido: \"%1\"; indicare FTP, FTPES (FTP con TLS esplicito), FTPS (TLS "
                              "implicito) oppure SFTP")
            .arg(valore);
    // A fingerprint passes when net::normalisedFingerprint gives a non-empty result.
    if ((nome == QLatin1String(SPEDIZ_FTP_CERTIFICATO) || nome == QLatin1String(DHL_FTP_CERTIFICATO))
        && net::normalisedFingerprint(valore).isEmpty())
        return QStringLiteral("Impronta del certificato non valida: \"%1\"; indicare l'impronta SHA-256 (64 cifre "
                              "esadecimali, anche separate da \":\")")
            .arg(valore);
    if (nome == QLatin1String(DHL_ACCOUNT_NUMBER)) {
        // Only the ASCII digits 0-9 pass, compared as characters; the nine-character limit is
        // enforced by VerificaTesto through the field length.
        for (const QChar c : valore)
            if (c < u'0' || c > u'9')
                return QStringLiteral("Numero di conto DHL non valido: \"%1\"; sono ammesse solo cifre").arg(valore);
    }
    // The sender is the company, in Italy: its CAP is five digits.
    if (nome == QLatin1String(DHL_CAP_MITTENTE)) {
        // Example: "20100" passes; "2010" and "I-20100" fail, although the field itself takes 12
        // characters.
        static const QRegularExpression cap(QStringLiteral("^[0-9]{5}$"));
        if (!cap.match(valore).hasMatch())
            return QStringLiteral("CAP mittente non valido: \"%1\"; il CAP è di cinque cifre").arg(valore);
    }
    if (nome == QLatin1String(DHL_TELEFONO_MITTENTE) || nome == QLatin1String(DHL_FAX_MITTENTE)) {
        // An optional leading plus, then one or more digits, spaces or . / ( ) -: "+39 02/1234-56"
        // passes, "02 x 12" fails.
        static const QRegularExpression numero(QStringLiteral("^\\+?[0-9 ./()-]+$"));
        if (!numero.match(valore).hasMatch())
            return QStringLiteral("%1 mittente non valido: \"%2\"; sono ammessi cifre, spazi, \"+\" iniziale e i "
                                  "separatori . / - ( )")
                .arg(nome == QLatin1String(DHL_FAX_MITTENTE) ? QStringLiteral("Fax") : QStringLiteral("Telefono"), valore);
    }
    if (nome == QLatin1String(SPEDIZ_MAIL_INVIOSPEDIZ_MITTENTE) && !indirizzoValido(valore))
        return QStringLiteral("Indirizzo mittente non valido: \"%1\"; scrivere un indirizzo e-mail (nome@dominio)")
            .arg(valore);
    if (nome == QLatin1String(SPEDIZ_MAIL_INVIOSPEDIZ_DESTINATARI)) {
        // The list is split by net::splitAddressList, and the message names the first entry that
        // fails, not the whole value.
        for (const QString &voce : net::splitAddressList(valore))
            if (!indirizzoValido(voce))
                return QStringLiteral("Indirizzo destinatario non valido: \"%1\"; scrivere indirizzi e-mail "
                                      "(nome@dominio) separati da \",\" o \";\"")
                    .arg(voce);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> VerificaTesto(const TParametroModulo &p, const QString &valore)
{
    const QString nome = QLatin1String(p.nome);
    // Memo values have no length limit here; the other kinds use the field length, or 255 when the
    // entry gives 0. The length is counted in UTF-16 units.
    if (p.tipo != TipoValore::Memo && valore.size() > Lunghezza(p))
        return QStringLiteral("%1 accetta al massimo %2 caratteri").arg(nome).arg(Lunghezza(p));
    // A second limit, in UTF-8 bytes, because an accented letter takes two bytes; hence the
    // message speaks of characters without accents.
    if (p.tipo == TipoValore::Password && valore.toUtf8().size() > ByteMassimiPassword)
        return QStringLiteral("Password troppo lunga per %1: al massimo %2 caratteri senza accenti")
            .arg(nome)
            .arg(ByteMassimiPassword);
    // Only for parameters flagged InComando; the reason net::commandTextRefusal gives is returned
    // as it is.
    if (p.uso & InComando)
        if (auto motivo = net::commandTextRefusal(valore, nome))
            return motivo;
    return verificaForma(nome, valore);
}

std::optional<QString> Verifica(TTabXForm &sessione, const TParametroModulo &p, const QString &valore)
{
    const QString nome = QLatin1String(p.nome);
    if (auto motivo = VerificaTesto(p, valore))
        return motivo;
    // The text checks above also run on an empty value; the kind checks below never see one.
    if (valore.isEmpty())
        return std::nullopt;
    switch (p.tipo) {
    case TipoValore::Testo:
    case TipoValore::Memo:
    case TipoValore::Password:
        break;
    case TipoValore::Interruttore:
        if (valore != QStringLiteral("0") && valore != QStringLiteral("1"))
            return QStringLiteral("%1 accetta 0 o 1").arg(nome);
        break;
    case TipoValore::Trasportatore: {
        bool trovato = false;
        for (const TVettore &v : Vettori(sessione))
            trovato = trovato || v.codice.compare(valore, Qt::CaseInsensitive) == 0;
        if (!trovato)
            return QStringLiteral("Trasportatore %1 non presente in VETTORI").arg(valore);
        break;
    }
    case TipoValore::LineaCarico:
        // Exact, case-sensitive match against the names of the lines of kind DCAR.
        if (!LineeCarico(sessione).contains(valore))
            return QStringLiteral("Linea %1 non presente tra le linee di tipo DCAR").arg(valore);
        break;
    case TipoValore::TipoDocCarico: {
        // The types come from the line the session holds for SPEDIZ_DDTCAR_LINEA; a temporary
        // TTipiDocLinea prepares and runs the query once.
        const QString linea = sessione.ValoreTabX(SPEDIZ_DDTCAR_LINEA);
        if (!TTipiDocLinea(sessione).Tipi(linea).contains(valore))
            return QStringLiteral("Tipo documento %1 non presente tra i tipi della linea '%2'").arg(valore, linea);
        break;
    }
    }
    return std::nullopt;
}

} // namespace parametri
