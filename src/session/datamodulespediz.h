#pragma once
// The shipping data module of one window: joins the session context to the company database
// and carries the codes under which the module's windows and grids keep placement and layout.
#include <QObject>

#include <utility>

class TTabXForm;

// The user's settings a data module adds to the session after the company database: the
// session value's name and the setting it is read from.
inline constexpr std::pair<const char *, const char *> VociSessioneUtente[] = {
    {"BinDir", "Directory bin"},
    {"TabTempDir", "Directory tabelle temporanee"},
};

class TDataModuleSpediz : public QObject {
    Q_OBJECT
public:
    // Codes of the module's windows and lookup grids in the suite's placement and layout stores.
    enum CodiceFinestra {
        PosizioneIniDHL = 1,
        PosizioneDeskDHL = 2,
        GrigliaDeskDHL = 3,
        PosizioneDeskSpeed = 4,
        GrigliaDeskSpeed = 5,
        PosizioneIniSpediz = 6,
        PosizioneImport = 7,
        RicercaFornitore = 8,
        GrigliaRicercaFornitore = 9,
        RicercaOrdineFornitore = 10,
        GrigliaRicercaOrdineFornitore = 11,
    };

    TDataModuleSpediz(QObject *owner, TTabXForm *sessione);

    // The warning of a company database that cannot be reached: the user number not found in
    // the user database, or the archive named for the user (none, or a file that is not there).
    static QString ArchivioNonTrovato(const TTabXForm &sessione, const QString &archivio);

    TTabXForm *Sessione() const { return m_sessione; }
    bool Connesso() const;

    // Set only when the company database is connected; 0 otherwise.
    int CodiceProgetto = 0;
    int CodiciFinestra[11] = {};
    int Codice(CodiceFinestra c) const { return CodiciFinestra[int(c) - 1]; }

private:
    TTabXForm *m_sessione;
};
