#pragma once
// The DHL shipment file: one line per parcel of every document (one line for a document without
// parcels), 50 fields each followed by "|", CR LF, no header, Windows-1252. While it fills a line
// it judges the data: a missing mandatory value is a blocking finding, a value cut or rounded
// to fit is a warning. The whole file is written whatever the findings; the sender decides.
#include "dhl/codicidhl.h"
#include "session/componentspediz.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QString>
#include <QStringList>
#include <array>

class TDocumentoSpedizDHL;
struct TColloSpediz;

// The number patterns of the file. The separators are the file's own: they never follow the
// process's locale.
namespace filedhl {

// "#######0.0" with ".": one decimal, a half away from zero (12,34 -> "12.3", 12,35 -> "12.4").
QString Peso(double valore);
// "######0.00" with ",": two decimals, a half away from zero (1234,5 -> "1234,50").
QString Importo(double valore);
// The nearest whole number, a half going to the even neighbour (12,5 -> 12, 13,5 -> 14).
double Intero(double valore);
// The general form with "," of the rounding warnings (40,4 and 40).
QString Generale(double valore);

} // namespace filedhl

class TFileSpedizDHL : public TComponentSpediz {
    Q_OBJECT
public:
    static constexpr int NumeroCampi = 50;

    TFileSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule);
    ~TFileSpedizDHL() override;  // closes the file

    // Set by the sender before use; not owned.
    TParametriSpediz *Parametri = nullptr;
    QStringList *Errori = nullptr;  // blocking findings
    QStringList *Avvisi = nullptr;  // warnings

    // Creates (or truncates) the file; raises ESpediz when it cannot.
    void ApriFile(const QString &percorso);
    // Empties the record and fills the account number and the sender from the snapshot.
    void AzzeraRecord();
    // The lines of one document, with its findings. A write failure raises ESpediz.
    void ScriviDocumento(const TDocumentoSpedizDHL &documento);
    void ChiudiFile();

private:
    // A field's bytes in the file's code page, in room of its own: the longest field takes 40.
    // The lines copy a field's whole room and then step over its bytes only, so every room into
    // which fields are joined keeps the room of one more field at its end.
    struct TCampo {
        static constexpr int Capienza = 40;
        char byte[Capienza] = {};
        int lunghezza = 0;
        QByteArrayView Vista() const { return QByteArrayView(byte, lunghezza); }
        void Imposta(QByteArrayView valore);  // what exceeds Capienza is not kept
        void Svuota() { lunghezza = 0; }
    };

    // Copies the field's whole room to `p`; returns the end of its bytes, followed by "|".
    static char *copiaCampo(char *p, const TCampo &c);

    void CompilaDocumento(const TDocumentoSpedizDHL &documento);
    void CompilaCollo(const TColloSpediz &collo);
    // The bytes of the fields that every line of the document shares (2 to 26, 31 to 50) joined
    // with their separators, once per document.
    void UnisciDocumento();
    // One line: the parcel's fields (1, 27 to 30) around the document's joined bytes.
    void ScriviRiga();
    void AggiungiErrore(const QString &testo);
    void AggiungiAvviso(const QString &testo);
    // "Doc. L n° N del dd/mm/yyyy" of the document being written, with ", collo C" while a parcel
    // is being filled: made only when there is a finding to tell.
    QString prefisso() const;

    // How a cut value is told: not at all, or `nome "value" troncata|troncato a "kept"`.
    enum class TTaglio { Silenzioso, Troncata, Troncato };
    // Field n (1..50) takes the value cut to its maximum, with the warning of a cut and the check
    // of its separators under `nome` (UTF-8).
    void campo(int n, QByteArrayView valore, int massimo, const char *nome, TTaglio taglio);
    // A value holding "|" or a line break would shift the fields of DHL's reader: blocking.
    void controllaSeparatori(QByteArrayView valore, const char *nomeCampo);
    // A dimension of the parcel: empty when 0 (blocking), rounded to a whole number (warning).
    void dimensione(int n, double valore, const char *nome);
    // The bytes of a code's text (TestoProdottoDHL, TestoMotivoEsportazione), made once per code.
    static QByteArrayView testoCodice(std::array<QByteArray, 256> &testi, quint8 codice, QString (*testo)(int));

    // The sender's fields (2, 5 to 13) from the snapshot, cut, read once per file.
    void leggiMittente();

    QFile m_file;
    QString m_percorso;
    bool m_aperto = false;
    std::array<TCampo, NumeroCampi> m_campi;
    std::array<TCampo, NumeroCampi> m_mittente;  // the empty record: the sender's fields and the fixed ones
    std::array<QByteArray, 256> m_prodotti;      // by ProdottoDHL; a null one not yet made
    std::array<QByteArray, 256> m_motivi;        // by MotivoEsportazione
    // Fields 2 to 26 of the document, each followed by "|"; fields 31 to 50, each followed by
    // "|", and CR LF.
    std::array<char, 25 * (TCampo::Capienza + 1) + TCampo::Capienza> m_documentoPrima;
    int m_lunghezzaPrima = 0;
    std::array<char, 20 * (TCampo::Capienza + 1) + 2 + TCampo::Capienza> m_documentoDopo;
    int m_lunghezzaDopo = 0;
    bool m_mittenteLetto = false;
    QStringList m_mittenteConSeparatori;  // names of the sender's fields holding "|" or a line break
    const TDocumentoSpedizDHL *m_documento = nullptr;  // being written
    const TColloSpediz *m_collo = nullptr;              // being filled
    // Lines not yet written, the first m_pieno bytes of m_blocco; written when DimensioneBlocco
    // is reached and when the file closes. The room takes one more line of the longest.
    static constexpr qsizetype DimensioneBlocco = 256 * 1024;
    static constexpr qsizetype RigaMassima = NumeroCampi * (TCampo::Capienza + 1) + 2 + TCampo::Capienza;
    bool scarica();
    QByteArray m_blocco;
    qsizetype m_pieno = 0;
};
