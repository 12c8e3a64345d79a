#pragma once
// The DHL sender: checks the DHL settings, writes the shipment file of the selection session
// into Spedizioni/Esportazione while collecting its findings (the verification), and, once the
// user has accepted them, uploads the file and moves it into Spedizioni/Inviati.
#include "session/componentspediz.h"
#include "session/errore.h"
#include "dhl/corrieredhl.h"
#include "spedizioni/inviiincorso.h"

#include <QDateTime>
#include <QStringList>
#include <functional>

class TAvanzamento;
class TFTPDHL;
class TFiltroSpedizDDT;

// The file is on DHL's server, but its copy into Inviati or its removal from Esportazione
// failed: the shipments are handed over all the same.
class EArchiviazioneDHL : public ESpediz {
public:
    using ESpediz::ESpediz;
};

class TInviaSpedizDHL : public TComponentSpediz {
    Q_OBJECT
public:
    // Takes a snapshot of DHL_DIR_STO_FILE, DHL_ACCOUNT_NUMBER and the nine DHL_*_MITTENTE.
    TInviaSpedizDHL(QObject *owner, TDataModuleSpediz *dataModule);

    TParametriSpediz *Parametri;  // owned
    QStringList Errori;  // blocking findings of the last verification
    QStringList Avvisi;  // its warnings
    // The file written by the last verification; after Invia, its copy in Inviati.
    QString FileSpedizione;

    QString DirectoryStorico() const;       // DHL_DIR_STO_FILE
    QString DirectorySpedizioni() const;    // storage folder + "Spedizioni"
    QString DirectoryEsportazione() const;  // Spedizioni + "Esportazione": written, not sent
    QString DirectoryInviati() const;       // Spedizioni + "Inviati": sent to DHL

    // Whether the folder existed; when it did not and `crea` is set it is made with its parents,
    // raising "Fallita creazione directory "<folder>"" when that fails.
    static bool VerificaDirectory(const QString &directory, bool crea);

    // Raises the first missing setting: storage folder (empty, not on disk), account number,
    // sender name, first address line, city, postcode.
    void VerificaConfigurazione() const;

    // Writes the file of the filter's session and fills Errori and Avvisi; moves the bar from 0
    // to 100 over the documents. The file is named after a stamp of the clock
    // ("yyyymmddhhnnsszzz"), reserved in the company database for this file alone and unused in
    // both folders (the next free millisecond otherwise), so that no other send, of any
    // workstation, writes or hands over a file of that name.
    void Verifica(TFiltroSpedizDDT &filtro, TAvanzamento &avanzamento);
    // The blocking findings of one document as the verification would find them, read without
    // writing anything (the dry run): the lines are judged and thrown away.
    QStringList Bloccanti(TFiltroSpedizDDT &filtro, qint64 idDocumento);

    // Uploads FileSpedizione, copies it into Inviati (replacing) and deletes it from
    // Esportazione; FileSpedizione then names the copy. A failure after the upload raises
    // EArchiviazioneDHL.
    void Invia(TFTPDHL &ftp);
    // The two halves of Invia. Carica uploads FileSpedizione (with the names of the send's
    // record, through TFTPDHL::Carica, leaving the server as the failure left it; without,
    // through CaricaFileDHL), raising "Fallito caricamento file ... su FTP" + the reply.
    void Carica(TFTPDHL &ftp, const QList<inviiincorso::TFileServer> &nomi = {},
                const std::function<void()> &primaDellaConsegna = {});
    // Copies FileSpedizione into Inviati and deletes it from Esportazione; EArchiviazioneDHL.
    void Archivia();

    // The clock of a new stamp; the local time unless replaced (tests fix it).
    std::function<QDateTime()> Orologio;

private:
    QString nomeFile() const;
};
