/*
 * Reads the warehouse parameters once, at construction, and answers from them afterwards. A
 * CODICE3 request passes from TDataModuleDocF to TDataModuleMagF. It first looks in the load's
 * session transaction for a code another extension already carries; only when none exists does it
 * draw a random code. That code is registered in RANDOMCODE in a separate transaction, which is
 * committed at once. Answers are cached per code, and each statement is prepared on first use.
 */
#include "speed/carico/servizidocumenti.h"

#include "session/interazione.h"
#include "session/parametrimodulo.h"
#include "session/tabxform.h"

#include <QRandomGenerator>

TDataModuleMagF::TDataModuleMagF(QObject *owner, TTabXForm *sessione, TInterazioneUtente &utente)
    : QObject(owner),
      Sorteggio(&TDataModuleMagF::CreaCodiceRandom),
      m_sessione(sessione),
      m_utente(utente)
{
    const QString collega[3] = {QString::fromLatin1(parametri::CollegaClass1), QString::fromLatin1(parametri::CollegaClass2),
                                QString::fromLatin1(parametri::CollegaClass3)};
    const QString modello = QString::fromLatin1(parametri::ModelloPersonalizzazioni);
    const QString compSeriali = QString::fromLatin1(parametri::CompSeriali);
    // The values come back in the order asked for, so the indices below follow that list; value()
    // gives an empty text for a missing entry.
    const QStringList valori = m_sessione->ValoriTabX({modello, compSeriali, collega[0], collega[1], collega[2]});
    ModelloPersonalizzazioni = valori.value(0);
    if (ModelloPersonalizzazioni.isEmpty())
        ModelloPersonalizzazioni = QStringLiteral("BASE");
    m_compSeriali = valori.value(1);
    for (int i = 0; i < 3; ++i)
        m_collega[i] = valori.value(2 + i) == QLatin1String("1");
}

// The statements go before the transaction they were prepared in.
TDataModuleMagF::~TDataModuleMagF()
{
    m_registraRandom.reset();
    m_cercaRandom.reset();
    m_codice3.reset();
}

int TDataModuleMagF::ValoreStdCompSeriali() const
{
    static const char *const standard[] = {"Standard2", "Standard3", "Standard4", "Standard5"};
    for (int i = 0; i < 4; ++i)
        if (m_compSeriali == QLatin1String(standard[i]))
            return i + 1;
    return 0;
}

bool TDataModuleMagF::CollegaClassificazione(int livello) const
{
    return livello >= 1 && livello <= 3 && m_collega[livello - 1];
}

QString TDataModuleMagF::CreaCodiceRandom(int lunghezza)
{
    static const char kCaratteri[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString codice;
    codice.reserve(lunghezza);
    for (int i = 0; i < lunghezza; ++i)
        codice += QLatin1Char(kCaratteri[QRandomGenerator::global()->bounded(36)]);
    return codice;
}

QString TDataModuleMagF::GeneraCodice3RandomDaCodice1(const QString &codice)
{
    if (ModelloPersonalizzazioni != QLatin1String("VEMA2012")) {
        m_utente.Avviso(nullptr, QStringLiteral("Attenzione: personalizzazione GeneraCodice3Random non trovata"));
        return {};
    }
    // A cached answer returns without touching the database. The cache also holds a freshly drawn
    // code, so a second new extension of the same code gets the same CODICE3.
    if (const auto noto = m_codice3Noti.constFind(codice); noto != m_codice3Noti.cend())
        return *noto;
    // In the load's own transaction, so that an extension created earlier in the same load
    // passes its code on: every extension of one article code shares one CODICE3.
    if (!m_sessione->IBTransaction1.isActive())
        m_sessione->IBTransaction1.start(m_sessione->IBDatabase1);
    if (!m_codice3)
        m_codice3 = std::make_unique<db::Statement>(
            m_sessione->IBTransaction1,
            QStringLiteral("SELECT FIRST 1 CODICE3 FROM ANAMAG WHERE CODICE=:CODICE AND COALESCE(CODICE3,'')<>''"));
    // Closed before binding and again after reading, so each call starts from a fresh cursor.
    m_codice3->close();
    m_codice3->bind("CODICE", codice);
    QString trovato = m_codice3->next() ? m_codice3->text(0) : QString();
    m_codice3->close();
    // No extension carries a CODICE3 yet, so a new five-character code is drawn.
    if (trovato.isEmpty())
        trovato = GeneraCodiceRandom(5);
    m_codice3Noti.insert(codice, trovato);
    return trovato;
}

QString TDataModuleMagF::GeneraCodiceRandom(int lunghezza)
{
    if (!m_transazione.isActive())
        m_transazione.start(m_sessione->IBDatabase1);
    if (!m_cercaRandom) {
        m_cercaRandom = std::make_unique<db::Statement>(m_transazione,
                                                        QStringLiteral("SELECT ID FROM RANDOMCODE WHERE CODICE=:CODICE"));
        m_registraRandom = std::make_unique<db::Statement>(
            m_transazione, QStringLiteral("INSERT INTO RANDOMCODE(ID,CODICE)VALUES(GEN_ID(IDRANDOMCODE,1),:CODICE)"));
    }
    // The inner loop draws until the look-up finds no row; the outer loop starts again only after
    // a unique-key violation on the insert.
    for (;;) {
        QString codice;
        bool libero = false;
        while (!libero) {
            codice = Sorteggio(lunghezza);
            m_cercaRandom->close();
            m_cercaRandom->bind("CODICE", codice);
            libero = !m_cercaRandom->next();
            m_cercaRandom->close();
        }
        try {
            m_registraRandom->bind("CODICE", codice);
            m_registraRandom->execute();
            // commitRetaining makes the registration permanent and keeps m_transazione and its
            // statements usable for the next draw.
            m_transazione.commitRetaining();
            return codice;
        } catch (const db::Error &e) {
            try {
                // A failing rollback is ignored, so the insert's own error decides what follows.
                m_transazione.rollbackRetaining();
            } catch (const db::Error &) {
            }
            // Taken by another workstation since the look-up: a code handed out twice would
            // give two articles one CODICE3, so another one is drawn.
            if (e.hasCode(db::codes::UniqueKeyViolation))
                continue;
            m_utente.Errore(nullptr, QStringLiteral("Errore interno durante l'inserimento del RANDOMCODE"));
            // Any other database error is reported to the user, and the drawn code is returned all
            // the same.
            return codice;
        }
    }
}

// The warehouse services are created as a child of this object, so they read their parameters now
// and are destroyed with it.
TDataModuleDocF::TDataModuleDocF(QObject *owner, TTabXForm *sessione, TInterazioneUtente &utente)
    : QObject(owner),
      m_sessione(sessione),
      m_magF(new TDataModuleMagF(this, sessione, utente))
{
}

QString TDataModuleDocF::DecodificaCodiceArticolo3VEMA(const QString &codice)
{
    return m_magF->GeneraCodice3RandomDaCodice1(codice);
}
