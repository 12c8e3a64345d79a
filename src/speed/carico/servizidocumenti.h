#pragma once
// The suite's document and warehouse services, as far as the goods receipt needs them: the
// serial composition standard of the warehouse and the generation of CODICE3 for an article
// that a receipt creates. The suite's own modules are far larger; the line builders call only
// these operations, so this narrow version is all the module carries.
#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "db/database.h"

class TInterazioneUtente;
class TTabXForm;

// Warehouse services.
class TDataModuleMagF : public QObject {
    Q_OBJECT
public:
    // Reads the parameters of the warehouse services now, with one statement:
    // ModelloPersonalizzazioni (empty counts as "BASE"), CompSeriali and the three link flags.
    // The messages of the services (missing customisation, failed RANDOMCODE registration) go to
    // `utente`.
    TDataModuleMagF(QObject *owner, TTabXForm *sessione, TInterazioneUtente &utente);
    ~TDataModuleMagF() override;

    QString ModelloPersonalizzazioni;

    // CompSeriali as read when the services were made, compared exactly: "Standard2" 1,
    // "Standard3" 2, "Standard4" 3, "Standard5" 4, anything else 0.
    int ValoreStdCompSeriali() const;
    // CollegaClass1..3 (livello 1..3) as read when the services were made: "1" links that level.
    bool CollegaClassificazione(int livello) const;

    // The CODICE3 of a new article of code `codice`: the one its other extensions already carry,
    // or a new registered random code. Only the "VEMA2012" customisation has it; any other model
    // gets the warning "Attenzione: personalizzazione GeneraCodice3Random non trovata" and an
    // empty text.
    QString GeneraCodice3RandomDaCodice1(const QString &codice);

    // A code of `lunghezza` characters not yet in RANDOMCODE, registered there in the services'
    // own transaction and committed at once: a code handed out stays taken even when the load
    // that asked for it is rolled back.
    QString GeneraCodiceRandom(int lunghezza);
    // `lunghezza` characters drawn uniformly from 0-9 and A-Z.
    static QString CreaCodiceRandom(int lunghezza);

    // The draw used by GeneraCodiceRandom; CreaCodiceRandom unless a test replaces it.
    std::function<QString(int)> Sorteggio;

private:
    TTabXForm *m_sessione;
    TInterazioneUtente &m_utente;
    QString m_compSeriali;
    bool m_collega[3] = {};
    db::Transaction m_transazione;  // own transaction of the RANDOMCODE registry
    std::unique_ptr<db::Statement> m_codice3;
    std::unique_ptr<db::Statement> m_cercaRandom;
    std::unique_ptr<db::Statement> m_registraRandom;
    // The CODICE3 of each code already answered: the load's own transaction holds the articles
    // that carry it, so the look-up would give the same.
    QHash<QString, QString> m_codice3Noti;
};

// Document services; they create the warehouse services on the same session.
class TDataModuleDocF : public QObject {
    Q_OBJECT
public:
    TDataModuleDocF(QObject *owner, TTabXForm *sessione, TInterazioneUtente &utente);

    TTabXForm *Sessione() const { return m_sessione; }
    TDataModuleMagF *DataModuleMagF() const { return m_magF; }

    // The CODICE3 of a new article: the warehouse services' generation.
    QString DecodificaCodiceArticolo3VEMA(const QString &codice);

private:
    TTabXForm *m_sessione;
    TDataModuleMagF *m_magF;  // child of this object
};
