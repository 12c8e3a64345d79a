/*
 * Builds the tagged request for the suite's record-search window and runs it through the function
 * exported by the search library. TRichiesta::Testo writes the tags and encodes the text. Cerca
 * loads the library file from the host program's folder, resolves the function, and calls it with
 * the request and a result buffer. It then unloads the library before turning the buffer into a
 * QString.
 */
#include "session/ricercarecord.h"

#include "db/textcodec.h"
#include "session/interazione.h"
#include "session/tabxform.h"

#include <QLibrary>
#include <vector>

namespace ricerca {

QString NomeLibreria()
{
    // The Windows name, used in both warnings even where another file is the one loaded.
    return QStringLiteral("Vardel.dll");
}

QString FileLibreria()
{
#if defined(_WIN32)
    return NomeLibreria();
#else
    return QStringLiteral("libVardel.so");
#endif
}

namespace {

QString tag(const QString &nome, const QString &valore)
{
    // tag("Nome", "ART") gives <Nome>ART</Nome>; the value is inserted as given.
    return QLatin1Char('<') + nome + QLatin1Char('>') + valore + QStringLiteral("</") + nome + QLatin1Char('>');
}

} // namespace

QByteArray TRichiesta::Testo() const
{
    QString t = QStringLiteral("<KVTForm>");
    t += tag(QStringLiteral("NomeTabella"), tabella);
    // codiceProgetto fills both project tags.
    t += tag(QStringLiteral("CodiceProgettoForm"), QString::number(codiceProgetto));
    t += tag(QStringLiteral("SituazioneForm"), QString::number(situazioneForm));
    t += tag(QStringLiteral("CodiceProgetto"), QString::number(codiceProgetto));
    t += tag(QStringLiteral("SituazioneKVTGrid"), QString::number(situazioneGriglia));
    t += QStringLiteral("<CampiRic>");
    for (const TCampoRicerca &campo : campiRicerca)
        t += QStringLiteral("<CampoRic>") + tag(QStringLiteral("Nome"), campo.nome)
             + tag(QStringLiteral("Etichetta"), campo.etichetta) + QStringLiteral("</CampoRic>");
    t += QStringLiteral("</CampiRic>");
    t += tag(QStringLiteral("FocusIniziale"), focusIniziale);
    t += QStringLiteral("<CampiRitorno>");
    for (const QString &campo : campiRitorno)
        t += tag(QStringLiteral("CampoRitorno"), campo);
    t += QStringLiteral("</CampiRitorno>");
    // The optional tags are written only when their field is set; once their column is named, the
    // position and filter values are written even when empty.
    if (!posizionaCampo.isEmpty())
        t += QStringLiteral("<PosizionaCampo><Campo>") + tag(QStringLiteral("NomeCampo"), posizionaCampo)
             + tag(QStringLiteral("ValoreCampo"), posizionaValore) + QStringLiteral("</Campo></PosizionaCampo>");
    if (!filtroCampo.isEmpty())
        t += QStringLiteral("<Filtro>") + tag(QStringLiteral("CampoFiltro"), filtroCampo)
             + tag(QStringLiteral("ValoreContenuto"), filtroValore) + QStringLiteral("</Filtro>");
    if (!titolo.isEmpty())
        t += tag(QStringLiteral("Titolo"), titolo);
    t += QStringLiteral("</KVTForm>");
    // db::encode turns the text into the bytes the library reads, and the QByteArray's zero
    // terminator ends the request for the call below.
    return db::encode(t);
}

std::optional<QString> Cerca(std::int64_t numeroUtente, const TRichiesta &richiesta)
{
    const QString virgolettato = QLatin1Char('"') + NomeLibreria() + QLatin1Char('"');
    QLibrary libreria(TTabXForm::CartellaHost() + FileLibreria());
    if (!libreria.load()) {
        InterazioneUtente().Avviso(nullptr, QStringLiteral("Attenzione: file ") + virgolettato
                                                + QStringLiteral(" mancante"));
        return std::nullopt;
    }
    const auto funzione = reinterpret_cast<FunzioneRicerca>(libreria.resolve(NomeFunzione));
    if (!funzione) {
        libreria.unload();
        InterazioneUtente().Avviso(nullptr, QStringLiteral("Attenzione: funzione \"")
                                                + QLatin1String(NomeFunzione)
                                                + QStringLiteral("\" non trovata nel file ") + virgolettato);
        return std::nullopt;
    }
    const QByteArray testo = richiesta.Testo();
    // The buffer starts all zeros, so a function that writes nothing leaves an empty result.
    std::vector<char16_t> risultato(CapacitaRisultato, u'\0');
    // The user number is narrowed to 32 bits for the call, and the second argument is always 0.
    funzione(static_cast<std::int32_t>(numeroUtente), 0, testo.constData(), risultato.data());
    // Forcing the last character to zero keeps fromUtf16 within the buffer even if the function
    // filled all CapacitaRisultato characters.
    risultato.back() = u'\0';
    libreria.unload();
    return QString::fromUtf16(risultato.data());
}

} // namespace ricerca
