#pragma once
// The shipping desk, in DHL mode (1) or SpeedLogistik mode (2): the filter controls are read
// into the selection filter of the mode, the filter's session is shown in the grid, and the
// send drives the engines in a fixed order, turning every error into a message. In
// SpeedLogistik mode the status band shows the FTP connection and the receive page lists the
// goods-receipt files waiting on the server.
#include "db/database.h"
#include "ui/dialogs/finestraspediz.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QTabBar;
class TBanda;
class TEditData;
enum class TSceltaStatus : quint8;
class TFiltroSpediz;
class TFiltroSpedizDDTDHL;
class TFiltroSpedizDDTSpeed;
class TKVTGrid;
class TKVTQuery;

class TSpedizDDTForm : public TFinestraSpediz {
    Q_OBJECT
public:
    enum Modo { ModoDHL = 1, ModoSpeed = 2 };

    TSpedizDDTForm(QWidget *owner, int modo, TDataModuleSpediz *dataModule);
    ~TSpedizDDTForm() override;

    int Modo() const { return m_modo; }

    // ---- Controls; each carries its own name as objectName ----
    QLabel *LabelAnomaliaModo;
    QStackedWidget *PagineClient;  // page 0: filter and grid; page 1: receive page
    QFrame *Filtro_Panel;
    QPushButton *Filtro_ButtonDataInizio;
    QPushButton *Filtro_ButtonDataFine;
    QPushButton *Filtro_ButtonLinea;
    TEditData *Filtro_EditDataInizio;
    TEditData *Filtro_EditDataFine;
    QComboBox *Filtro_ComboLinea;
    QGroupBox *Filtro_RadioStatus;
    QButtonGroup *Filtro_RadioStatusScelte;  // ids 0..6, in the order of the choices
    QPushButton *Filtro_ButtonInterroga;
    QPushButton *Filtro_ButtonSpedisci;
    QPushButton *Filtro_ButtonChiudi;
    TKVTGrid *GrigliaDDT_Grid;
    TKVTQuery *GrigliaDDT_Query;
    db::Transaction GrigliaDDT_Transaction;  // the grid's own read transaction
    QListWidget *CaricoDDT_ListBox;
    QPushButton *CaricaDDT_ButtonAggiornaLista;
    QPushButton *CaricaDDT_ButtonCarica;
    QPushButton *CaricaDDT_ButtonChiudi;
    QLabel *LabelRicezioneNonDisponibile;  // DHL mode: the receive page's only line
    QTabBar *TabSetClient;
    QFrame *PanelBanda;
    QLabel *Label1;
    QLabel *FTP_LabelStatus;
    QPushButton *FTP_ButtonAttivaCollegamento;
    QCheckBox *FTP_CheckAttivaCollApe;
    QLabel *Label2;
    QLabel *Banda_LabelTot1;
    QLabel *Label3;
    QLabel *Banda_LabelTot2;
    QLabel *Label4;
    QLabel *Banda_LabelTot3;

    // ---- Engines, owned by the desk ----
    TFiltroSpedizDDTDHL *FiltroDHL = nullptr;      // DHL mode only
    TFiltroSpedizDDTSpeed *FiltroSpeed = nullptr;  // SpeedLogistik mode only
    TBanda *Banda = nullptr;                       // SpeedLogistik mode only
    TFiltroSpediz *Filtro() const;                 // the filter of the mode
    TSceltaStatus FiltroStatus() const;

    // ---- Operations ----
    // Copies the filter controls into the filter of the mode; false (after a warning) when a
    // date is not valid or the period is reversed.
    bool LeggiFiltro();
    // The filter's Interroga, then the grid shows the session again.
    void EseguiInterrogazione();
    // True when the filter controls still select what the last query selected; otherwise (after
    // a warning that asks for "&Interroga") false. The send works on the last query's session.
    bool FiltroComeInterrogato();
    // The send to SpeedLogistik ("&Spedisci" in SpeedLogistik mode).
    void SpedisciSpeed();
    // The goods receipt of the file selected in the receive list ("Carica merce").
    void CaricaMerce();
    void SpedisciDHL();
    // Empties the selection session; errors are ignored (part of the close sequence).
    void ChiudiSessione();
    bool FileSelezionato() const;
    QString NomeFileSelezionato() const;
    // True while a query, a send or a band action runs: the desk's buttons are disabled, and
    // closing the window asks whether to stop the work first.
    bool Occupato() const { return m_occupato > 0; }

    // The placement and grid codes of the mode (2 and 3 for DHL, 4 and 5 for SpeedLogistik).
    int CodicePosizione() const;
    int CodiceGriglia() const;

    // ---- Event handlers ----
    void Filtro_ButtonInterrogaClick();
    void Filtro_ButtonSpedisciClick();
    void Filtro_ButtonChiudiClick();
    void CaricaDDT_ButtonChiudiClick();
    void Filtro_ButtonDataInizioClick();
    void Filtro_ButtonDataFineClick();
    void Filtro_ButtonLineaClick();
    void GrigliaDDT_QueryBeforeOpen();
    void GrigliaDDT_QueryBeforeClose();
    void GrigliaDDT_GridInizioRicerca();
    void GrigliaDDT_GridFineRicerca();
    void TabSetClientClick(int indice);
    void FTP_ButtonAttivaCollegamentoClick();
    void CaricaDDT_ButtonAggiornaListaClick();
    void CaricaDDT_ButtonCaricaClick();

    // Marks the desk busy for the life of the object (nested uses count once).
    class Occupazione {
    public:
        explicit Occupazione(TSpedizDDTForm &desk);
        ~Occupazione();
        Occupazione(const Occupazione &) = delete;
        Occupazione &operator=(const Occupazione &) = delete;

    private:
        TSpedizDDTForm &m_desk;
    };

protected:
    void Inizializzazione();
    void ChiusuraFinestra() override;
    void closeEvent(QCloseEvent *event) override;

private:
    void costruisciControlli();
    QWidget *costruisciPaginaSpedizione();
    QWidget *costruisciPaginaRicezione();
    QFrame *costruisciBanda();
    void riempiLinee();
    void collegaGriglia();
    void abilitaComandi(bool abilitati);
    void setFiltroStatus(TSceltaStatus valore);
    // Runs a handler's work, showing as an error whatever escapes it, so that nothing reaches
    // the event loop.
    template <typename F> void proteggi(F &&lavoro);
    // What the filter controls select, compared with what the last query selected.
    QStringList statoFiltro() const;

    int m_modo;
    int m_occupato = 0;
    bool m_ricercaGriglia = false;  // between the grid's search-start and search-end events
    QStringList m_filtroInterrogato;
    bool m_chiudiAlTermine = false;  // closing asked during work: close once it has stopped  // statoFiltro() of the last query (of the opening before one)
    // Buttons that stay disabled whatever runs: the DHL desk has no receive functions, and the
    // DHL send and the goods receipt come with their own engines.
    bool m_ricezioneAbilitata = false;
    bool m_spedizioneAbilitata = false;
    bool m_caricoAbilitato = false;
};
