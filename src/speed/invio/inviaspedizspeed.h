#pragma once
// The export of a send to SpeedLogistik: stamps the shipping data of the session's documents
// with the export's identifier, date, depositor and customer order references, then writes the
// exchange file set of the session into SPEDIZ_DIR_STO_FILE/yyyy/mm.
#include "session/componentspediz.h"
#include "scambioddt/setspediz.h"

#include <QDateTime>
#include <cstdint>
#include <functional>
#include <vector>

class TAvanzamento;
class TFiltroSpedizDDTSpeed;
namespace db {
class Transaction;
}

class TInviaSpedizSpeed : public TComponentSpediz {
    Q_OBJECT
public:
    // Takes a snapshot of SPEDIZ_DIR_STO_FILE and SPEDIZ_NOME_DEPOSITANTE.
    TInviaSpedizSpeed(QObject *owner, TDataModuleSpediz *dataModule);

    TParametriSpediz *Parametri;  // owned

    // Paths of the set written by the last Esporta; empty before.
    QString FileTestate;
    QString FileRighe;
    QString FileDatiSpediz;
    QString FileClienti;
    QString FileAnaMag;
    TSetSpediz SetFile() const;

    // The storage folder of the snapshot (empty when not set).
    QString DirectoryStorico() const;

    // Raises the history folder's message (VerificaDirectoryStoricoSuDisco).
    void VerificaConfigurazione() const;

    // Stamps DATI_SPEDIZ of the filter's session (committed at once, whatever follows) and
    // writes the five files, showing the step captions and the bar on `avanzamento`. The set's
    // stamp is reserved in the company database before the files get their names (the next free
    // second when another send, of any workstation, has it). On return the paths name the set;
    // every failure is raised (ESpediz) and leaves no file of the set.
    void Esporta(const TFiltroSpedizDDTSpeed &filtro, TAvanzamento &avanzamento);

    // The clock of the stamps; the local time unless replaced (tests fix it).
    std::function<QDateTime()> Orologio;
    // The send the set is written for (its record's ID; empty for an export alone): the set's
    // stamp is reserved in its name.
    QString IdInvio;

    // The stamps of Esporta in the caller's transaction: the identifier and date of `adesso`, the
    // depositor and the customer order references into DATI_SPEDIZ of the documents of the
    // selection session `timbroSessione`. Returns those documents, ascending, each once. Raises
    // db::Error.
    static std::vector<std::int64_t> Timbra(db::Transaction &transazione, const QString &timbroSessione,
                                            const QDateTime &adesso, const QString &depositante);

private:
    QString cartellaDelMese(const QDate &oggi) const;
};
