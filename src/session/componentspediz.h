#pragma once
// Base classes of the module's engine objects. An engine object's lifetime follows its owner
// (Qt parent ownership); it reaches the databases through the data module.
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <QStringList>

class TDataModuleSpediz;
class TTabXForm;
namespace db {
class Transaction;
}

class TComponentSpediz : public QObject {
    Q_OBJECT
public:
    TComponentSpediz(QObject *owner, TDataModuleSpediz *dataModule);

    TDataModuleSpediz *DataModule() const { return m_dataModule; }
    TTabXForm *GetTabXForm() const;

private:
    TDataModuleSpediz *m_dataModule;
};

// The history folder on disk where an engine keeps copies of its files: it must be set and be
// an existing folder. Raises "Directory storico file su disco mancante" or
// "Directory storico file su disco "<folder>" non trovata".
void VerificaDirectoryStoricoSuDisco(const QString &cartella);

// Named text values that an engine reads from the parameter table when it is created.
class TParametriSpediz : public TComponentSpediz {
    Q_OBJECT
public:
    using TComponentSpediz::TComponentSpediz;
    ~TParametriSpediz() override;  // wipes the values

    void SettaValore(const QString &nome, const QString &valore);  // names without regard to case
    QString Valore(const QString &nome) const;                      // empty when never set

private:
    QStringList m_nomi;
    QStringList m_valori;
};

// Conversions of the coded columns used by the DHL engine; exact and case-sensitive. The codes
// are ASCII: from the bytes of the databases' code page a conversion gives what it gives from
// their characters.
int ProdottoDHLDaTesto(const QString &testo);
int ProdottoDHLDaTesto(QByteArrayView testo);
QString TestoProdottoDHL(int prodotto);
int MotivoEsportazioneDaTesto(const QString &testo);
int MotivoEsportazioneDaTesto(QByteArrayView testo);
QString TestoMotivoEsportazione(int motivo);
int CliForDaTesto(const QString &testo);
int CliForDaTesto(QByteArrayView testo);
QString TestoFormatoNazione(int tipo);
QString TestoIndiceZeroTre(int valore);
