#pragma once
// The session context of one opened window: the user database and the company database with
// their default transactions, the current user and company, the in-memory session values and
// the operations on the company's parameter table TABX.
#include "db/database.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

// One entry of the in-memory session table.
struct TVoceMemTabX {
    int Codice = 0;
    QString Tipo;
    QString Nome;
    std::optional<qint64> Numero;
    QString Testo;
    QDate Data;
    QString Memo;
    std::optional<int> Livello1;
    std::optional<int> Livello2;
    std::optional<int> Utente;
};

class TTabXForm : public QObject {
    Q_OBJECT
public:
    // Whether a user database that is not there is made (the host's first start) or reported.
    enum class TDatabaseUtenti { CreaSeManca, SoloEsistente };
    // Opens (or first creates, with CreaSeManca) "user/user.fdb" under the host's folder and
    // makes sure TABSCRIPT exists. The host's folder is the folder of the running program unless
    // SPEDIZ_CARTELLA_HOST names another one.
    explicit TTabXForm(QObject *owner = nullptr, TDatabaseUtenti utenti = TDatabaseUtenti::CreaSeManca);
    ~TTabXForm() override;

    static QString CartellaHost();  // with a trailing separator

    bool DatabaseUtentiAperto() const { return IBDatabaseUser.isConnected(); }

    void SetUserPerNum(qint64 numero);
    qint64 GetNumUser() const { return m_numeroUtente; }
    QString GetNomeUser() const { return m_nomeUtente; }
    QString NomeDitta() const { return m_nomeDitta; }
    // Loaded with the user, never used by the module.
    QString PasswordUtente() const { return m_passwordUtente; }

    QString GetV(const QString &nome) const;
    QString GetM(const QString &nome) const;
    bool SetV(const QString &nome, const QString &valore);
    bool SetM(const QString &nome, const QString &valore);
    void Inserisci(const QString &tipo, const QString &nome, const QString &utente, const QString &livello2,
                   const QString &livello1, const QString &memo, const QString &data, const QString &testo,
                   const QString &numero);
    const std::vector<TVoceMemTabX> &MemTabX() const { return m_memTabX; }

    bool ConnettiDatabase1(const QString &nome);
    QString CaricaParametro(const QString &nome);

    QString ValoreTabX(const QString &nome, bool perUtente = false);
    // The value of each name, as ValoreTabX gives it, read by one statement prepared once.
    QStringList ValoriTabX(const QStringList &nomi, bool perUtente = false);
    bool SettaValoreTabX(const QString &nome, const QString &valore, bool perUtente = false);
    QString ValoreMTabX(const QString &nome, bool perUtente = false);
    bool SettaValoreMTabX(const QString &nome, const QString &valore, bool perUtente = false);
    // Why the last SettaValoreTabX or SettaValoreMTabX that returned false failed, for the last
    // line of the caller's message; empty after one that succeeded.
    const QString &MotivoScritturaFallita() const { return m_motivoScritturaFallita; }
    // "Errore durante il salvataggio di <nome>", with that reason as its last line when known.
    QString MsgSalvataggioFallito(const QString &nome) const;
    QString ValoreGeneratore(const QString &generatore);
    // Ends the default transaction's snapshot, so that the next reads see the parameters as
    // committed now: a sequence calls it when it starts, since a window stays open for hours
    // while the settings window or another workstation changes the parameters.
    void RileggiParametri();
    bool ScritturaHandleDiApertura(qint64 idFinestra, qint64 handle);

    // The company database and its default transaction (concurrency, nowait).
    db::Database IBDatabase1;
    db::Transaction IBTransaction1;
    // The user database and the transaction of every query on it.
    db::Database IBDatabaseUser;
    db::Transaction TransazioneUser;

    // The database opening algorithm: folder (with its trailing separator) and file name.
    // Returns whether the database is connected; messages are shown on the way. With `crea`
    // false a database that cannot be opened is never made in its place.
    static bool ApriDatabase(db::Database &database, const QString &cartella, const QString &file, bool crea = true);

private:
    QString valoreParametro(const QString &colonna, const QString &nome, bool perUtente);
    QStringList valoriParametro(const QString &colonna, const QStringList &nomi, bool perUtente);
    bool scriviParametro(const QString &colonna, const QString &nome, const QString &valore, bool perUtente);
    QString primoValoreUtenti(const QString &sql, const QString &parametro, const QString &valore);
    TVoceMemTabX *voce(const QString &nome);
    const TVoceMemTabX *voce(const QString &nome) const;
    void riavviaTransazioneUtenti();
    void assicuraTransazione();

    qint64 m_numeroUtente = 0;
    QString m_motivoScritturaFallita;
    QString m_nomeUtente;
    QString m_passwordUtente;
    QString m_nomeDitta;
    std::vector<TVoceMemTabX> m_memTabX;
    int m_prossimoCodice = 1;
};
