#pragma once
// Base classes of the module's engine objects. An engine object's lifetime follows its owner
// (Qt parent ownership); it reaches the databases through the data module.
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
