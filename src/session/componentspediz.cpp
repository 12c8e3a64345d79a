#include "session/componentspediz.h"

#include "base/memoria.h"
#include "db/valuetext.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"

#include <QFileInfo>

TComponentSpediz::TComponentSpediz(QObject *owner, TDataModuleSpediz *dataModule)
    : QObject(owner), m_dataModule(dataModule)
{
}

TTabXForm *TComponentSpediz::GetTabXForm() const
{
    return m_dataModule ? m_dataModule->Sessione() : nullptr;
}

void VerificaDirectoryStoricoSuDisco(const QString &cartella)
{
    if (cartella.isEmpty())
        throw ESpediz(QStringLiteral("Directory storico file su disco mancante"));
    if (!QFileInfo(cartella).isDir())
        throw ESpediz(QStringLiteral("Directory storico file su disco \"%1\" non trovata").arg(cartella));
}

TParametriSpediz::~TParametriSpediz()
{
    // Among the values there may be a password in the clear.
    for (QString &valore : m_valori)
        memoria::Cancella(valore);
}

void TParametriSpediz::SettaValore(const QString &nome, const QString &valore)
{
    for (qsizetype i = 0; i < m_nomi.size(); ++i) {
        if (m_nomi[i].compare(nome, Qt::CaseInsensitive) == 0) {
            memoria::Cancella(m_valori[i]);
            m_valori[i] = valore;
            return;
        }
    }
    m_nomi << nome;
    m_valori << valore;
}

QString TParametriSpediz::Valore(const QString &nome) const
{
    for (qsizetype i = 0; i < m_nomi.size(); ++i)
        if (m_nomi[i].compare(nome, Qt::CaseInsensitive) == 0)
            return m_valori[i];
    return {};
}

namespace {

template <size_t N>
int indice(const QString &testo, const char *const (&valori)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (testo == QLatin1String(valori[i]))
            return int(i) + 1;
    return 0;
}

template <size_t N>
int indice(QByteArrayView testo, const char *const (&valori)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (testo == QByteArrayView(valori[i]))
            return int(i) + 1;
    return 0;
}

template <size_t N>
QString testo(int n, const char *const (&valori)[N])
{
    return n >= 1 && size_t(n) <= N ? QString::fromLatin1(valori[n - 1]) : QString();
}

const char *const kProdotti[] = {"ECX", "DOX", "WPX", "DSI"};
const char *const kMotivi[] = {"P", "T", "R"};
const char *const kCliFor[] = {"C", "F"};
const char *const kFormatiNazione[] = {"2", "3", "3"};
const char *const kZeroTre[] = {"0", "1", "2", "3"};

} // namespace

int ProdottoDHLDaTesto(const QString &t) { return indice(t, kProdotti); }
int ProdottoDHLDaTesto(QByteArrayView t) { return indice(t, kProdotti); }
QString TestoProdottoDHL(int n) { return testo(n, kProdotti); }
int MotivoEsportazioneDaTesto(const QString &t) { return indice(t, kMotivi); }
int MotivoEsportazioneDaTesto(QByteArrayView t) { return indice(t, kMotivi); }
QString TestoMotivoEsportazione(int n) { return testo(n, kMotivi); }
int CliForDaTesto(const QString &t) { return indice(t, kCliFor); }
int CliForDaTesto(QByteArrayView t) { return indice(t, kCliFor); }
QString TestoFormatoNazione(int n) { return testo(n, kFormatiNazione); }
QString TestoIndiceZeroTre(int n) { return testo(n, kZeroTre); }
