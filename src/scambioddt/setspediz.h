#pragma once
// The DDT exchange file set: five semicolon files (testate, righe, dati spediz., clienti,
// ana. mag.) that share one stamp "yyyy_mm_dd_hh_nn_ss", and the five queries whose results
// they hold. The writer is TScrittoreSetSpediz, the readers TLettoreFileSpediz and
// TLettoreSetSpediz.
#include <QDateTime>
#include <QString>
#include <array>

// The files of a set, in the order in which the set lists them and the export writes them.
enum class TRuoloFileSet {
    Testate,
    Righe,
    DatiSpediz,
    Clienti,
    AnaMag,
};
inline constexpr std::array<TRuoloFileSet, 5> RuoliFileSet{TRuoloFileSet::Testate, TRuoloFileSet::Righe,
                                                           TRuoloFileSet::DatiSpediz, TRuoloFileSet::Clienti,
                                                           TRuoloFileSet::AnaMag};

// The five paths of one set (full local paths, or bare names), in the set's order.
struct TSetSpediz {
    QString FileTestate;
    QString FileRighe;
    QString FileDatiSpediz;
    QString FileClienti;
    QString FileAnaMag;

    QString File(TRuoloFileSet ruolo) const;
    void SetFile(TRuoloFileSet ruolo, const QString &percorso);
    std::array<QString, 5> Files() const;  // in the set's order

    // The set of stamp S in a folder (empty folder: bare names).
    static TSetSpediz DaTimbro(const QString &cartella, const QString &timbro);
    // The set named by its testate file: the other four next to it with the same stamp.
    // Empty when the name is not a testate name.
    static TSetSpediz DaFileTestate(const QString &percorsoTestate);

    bool operator==(const TSetSpediz &) const = default;
};

// "SPEDIZ_DDT_TEST_", "SPEDIZ_DDT_RIGH_", "SPEDIZ_DDT_DATISPEDIZ_", "SPEDIZ_DDT_CLIENTI_",
// "SPEDIZ_DDT_ANAMAG_".
QString PrefissoFileSet(TRuoloFileSet ruolo);
// Prefix + stamp + ".csv".
QString NomeFileSet(TRuoloFileSet ruolo, const QString &timbro);
// The stamp S of a testate file name (a bare name or a path): the text after the prefix
// "SPEDIZ_DDT_TEST_", without ".csv"; empty when the name is not of that form.
QString TimbroDaNomeTestate(const QString &nome);

// The query of one file: every column of its table in the table's order, then the appended
// columns, for the documents of the session whose stamp is bound to :SESSIONE (the 17-digit
// stamp as text). Rows as the set wants them: testate by DDT.ID (every column of DDT: the ten
// columns of the code tables come from CodiciTestate), righe by CODICEDOCUMENTO,
// dati spediz. by ID_DOC, clienti in no order. For ana. mag. the query gives the ID of the
// article of each line, by the line's CODICEDOCUMENTO and then NRIGA, and SqlArticoloFileSet the
// file's row of one article: a set names an article in many lines, and each is read once.
QString SqlFileSet(TRuoloFileSet ruolo);
// The ten columns the testate file appends to DDT's, in their order, two from each code table the
// document points to: the DDT column holding the code (or, for ASPETTO, the description), the two
// column names, and the query of the code table's row for that value bound to :VALORE (CODICE
// and DESCRIZIONE; no row: both empty). A document names few codes: each is read once.
struct TCodiceTestate {
    const char *colonnaDdt;
    const char *nomeCodice;
    const char *nomeDescrizione;
    const char *sql;
};
const std::array<TCodiceTestate, 5> &CodiciTestate();
// The ana. mag. row of the article whose ID is bound to :ID: every column of ANAMAG, then the
// classifications and the size.
QString SqlArticoloFileSet();

// Step caption of the export: "Testate (Step 1 di 5)" ... "Ana. Mag. (Step 5 di 5)".
QString DidascaliaFileSet(TRuoloFileSet ruolo);
