#include "session/parametrimodulo.h"

#include "db/database.h"
#include "net/error.h"
#include "session/segreti.h"
#include "session/tabxform.h"

namespace parametri {

const int ByteMassimiPassword = segreti::byteInChiaroMassimi(LunghezzaTesto);

namespace {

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
    while (s.next())
        linee << s.text(0);
    return linee;
}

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
    transazione(m_sessione);
    m_tipi->bind(QStringLiteral("LINEA"), linea);
    m_tipi->open();
    QStringList tipi;
    while (m_tipi->next())
        tipi << m_tipi->text(0);
    m_tipi->close();
    return tipi;
}

std::optional<QString> VerificaTesto(const TParametroModulo &p, const QString &valore)
{
    const QString nome = QLatin1String(p.nome);
    if (p.tipo != TipoValore::Memo && valore.size() > Lunghezza(p))
        return QStringLiteral("%1 accetta al massimo %2 caratteri").arg(nome).arg(Lunghezza(p));
    if (p.tipo == TipoValore::Password && valore.toUtf8().size() > ByteMassimiPassword)
        return QStringLiteral("Password troppo lunga per %1: al massimo %2 caratteri senza accenti")
            .arg(nome)
            .arg(ByteMassimiPassword);
    if (p.uso & InComando)
        return net::commandTextRefusal(valore, nome);
    return std::nullopt;
}

std::optional<QString> Verifica(TTabXForm &sessione, const TParametroModulo &p, const QString &valore)
{
    const QString nome = QLatin1String(p.nome);
    if (auto motivo = VerificaTesto(p, valore))
        return motivo;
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
        if (!LineeCarico(sessione).contains(valore))
            return QStringLiteral("Linea %1 non presente tra le linee di tipo DCAR").arg(valore);
        break;
    case TipoValore::TipoDocCarico: {
        const QString linea = sessione.ValoreTabX(SPEDIZ_DDTCAR_LINEA);
        if (!TTipiDocLinea(sessione).Tipi(linea).contains(valore))
            return QStringLiteral("Tipo documento %1 non presente tra i tipi della linea '%2'").arg(valore, linea);
        break;
    }
    }
    return std::nullopt;
}

} // namespace parametri
