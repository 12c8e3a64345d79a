#pragma once
// Reading an exchange file set as it was written: line 1 is the header, every later non-empty
// line is a record; a line ends at CR LF; fields are split on ";" only (EstraiCampo) and
// decoded with DecodificaValore. The import reads its files through these classes.
#include "scambioddt/setspediz.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class QFile;

class TLettoreFileSpediz {
public:
    TLettoreFileSpediz();
    ~TLettoreFileSpediz();
    TLettoreFileSpediz(const TLettoreFileSpediz &) = delete;
    TLettoreFileSpediz &operator=(const TLettoreFileSpediz &) = delete;

    // Opens the file and reads its header; raises ESpediz with the system's text.
    void Apri(const QString &percorso);
    void Chiudi();
    bool Aperto() const;
    QString Percorso() const;

    // The header line (without its CR LF) and its names.
    const QByteArray &Intestazione() const { return m_intestazione; }
    QList<QByteArray> NomiColonne() const;
    // How many header names come before `nome`. Only names followed by ";" are compared, so
    // when the name is missing the result is the number of ";" in the header.
    int ColonnePrima(const QByteArray &nome) const;

    // Moves to the next record, skipping empty lines; false at the end of the file.
    bool ProssimoRecord();
    // The current record's line without CR LF.
    const QByteArray &Riga() const { return m_riga; }
    // The record's number in messages: its ordinal among the records plus one (the first is 2).
    int NumeroRecord() const { return m_ordinale + 1; }
    // Field n (1..255) as it stands in the line, and decoded.
    QByteArray Campo(int n) const;
    QByteArray Valore(int n) const;

    // Back before the first record.
    void Riavvolgi();
    // The number of records; the reader is then back before the first one. On the way it
    // notes the first record whose number of fields differs from the header's.
    int ContaRecord();
    // The header's number of fields, and the first record (its number and its fields) that
    // ContaRecord found with another number; record 0 when every record agrees.
    int CampiIntestazione() const;
    struct TRecordDifforme {
        int record = 0;
        int campi = 0;
    };
    TRecordDifforme PrimoRecordDifforme() const { return m_difforme; }
    // Moves to record n (a number NumeroRecord gave); false when there is none.
    bool VaiARecord(int n);

private:
    std::unique_ptr<QFile> m_file;
    QByteArray m_intestazione;
    QByteArray m_riga;
    // Where each field of the current record starts, found once at the first Campo: a record is
    // read field by field, many fields each.
    mutable std::vector<qsizetype> m_inizi;
    qint64 m_inizioRecord = 0;
    // The file is read in large blocks; the lines are cut out of them.
    bool leggiRiga(QByteArray &riga);
    void dallaPosizione(qint64 posizione);
    QByteArray m_blocco;
    qsizetype m_inBlocco = 0;     // where the next line starts in the block
    qint64 m_inizioBlocco = 0;    // the file position of the block's first byte
    bool m_fineFile = false;
    int m_ordinale = 0;
    TRecordDifforme m_difforme;
};

// The five files of a set, opened in the set's order.
class TLettoreSetSpediz {
public:
    // Raises ESpediz for the first file that cannot be opened.
    explicit TLettoreSetSpediz(const TSetSpediz &set);

    TLettoreFileSpediz &File(TRuoloFileSet ruolo) { return *m_file[size_t(ruolo)]; }

private:
    std::array<std::unique_ptr<TLettoreFileSpediz>, 5> m_file;
};
