#pragma once
// The suite's record-search window lives in its sibling library ("Vardel.dll"; "libVardel.so"
// here), which exports ShowKVTRicercheFormY. The module builds the request as a run of tags,
// loads the library from the host program's folder for each search and unloads it afterwards,
// so that a library replaced while the module runs is picked up at the next search.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>

namespace ricerca {

// The exported function: user number, 0, the request (zero-terminated, module code page) and
// the result buffer, which holds CapacitaRisultato 16-bit characters including the closing zero.
// The result is the returned columns of the chosen row joined by ";", empty when nothing was
// chosen.
#if defined(_WIN32)
#define SPEDIZ_RICERCA_CHIAMATA __stdcall
#else
#define SPEDIZ_RICERCA_CHIAMATA
#endif
using FunzioneRicerca = void(SPEDIZ_RICERCA_CHIAMATA *)(std::int32_t utente, std::int32_t riservato,
                                                        const char *richiesta, char16_t *risultato);
inline constexpr int CapacitaRisultato = 4096;
inline constexpr char NomeFunzione[] = "ShowKVTRicercheFormY";

// The library's name as the warnings show it, and the file loaded on this system.
QString NomeLibreria();        // "Vardel.dll"
QString FileLibreria();        // "Vardel.dll" on Windows, "libVardel.so" elsewhere

struct TCampoRicerca {
    QString nome;       // column
    QString etichetta;  // label of its search box
};

struct TRichiesta {
    QString tabella;                     // <NomeTabella>
    int codiceProgetto = 0;              // <CodiceProgettoForm>, <CodiceProgetto>
    int situazioneForm = 0;              // <SituazioneForm>: placement of the search window
    int situazioneGriglia = 0;           // <SituazioneKVTGrid>: layout of its grid
    QList<TCampoRicerca> campiRicerca;   // <CampiRic>
    QString focusIniziale;               // <FocusIniziale>
    QStringList campiRitorno;            // <CampiRitorno>
    QString posizionaCampo;              // <PosizionaCampo> when not empty: start on the row
    QString posizionaValore;             //   whose column posizionaCampo holds this value
    QString filtroCampo;                 // <Filtro> when not empty: only rows whose column
    QString filtroValore;                //   filtroCampo holds this value
    QString titolo;                      // <Titolo> when not empty: what the window searches

    // The tags in their order, no blanks between them, values as they are.
    QByteArray Testo() const;
};

// Shows the search window. Nothing when the library or its function is missing (the user has
// been warned: "Attenzione: file \"Vardel.dll\" mancante", "Attenzione: funzione
// \"ShowKVTRicercheFormY\" non trovata nel file \"Vardel.dll\""); otherwise the result, empty
// when the user chose nothing.
std::optional<QString> Cerca(std::int64_t numeroUtente, const TRichiesta &richiesta);

} // namespace ricerca
