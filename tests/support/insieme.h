#pragma once
// A small exchange file set written by hand for the import's tests: the headers come from the
// company database's own column lists (plus the appended columns of the testate and ana. mag.
// files), each record is given by column name, and the five files are written as the sender
// writes them (CR LF after every line).
#include "db/database.h"
#include "scambioddt/setspediz.h"
#include "support/testo.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <array>
#include <gtest/gtest.h>

namespace testsupport {

using TValori = QMap<QByteArray, QByteArray>;

inline const QList<QByteArray> kCodiciTestate = {
    "TAB_INTEGR_PAGAMENT_COD", "TAB_INTEGR_PAGAMENT_DESCR", "TAB_INTEGR_AGENTE_COD",     "TAB_INTEGR_AGENTE_DESCR",
    "TAB_INTEGR_CAUTRAS_COD",  "TAB_INTEGR_CAUTRAS_DESCR",  "TAB_INTEGR_ASPETTOBENI_COD", "TAB_INTEGR_ASPETTOBENI_DESCR",
    "TAB_INTEGR_PORTO_COD",    "TAB_INTEGR_PORTO_DESCR"};
inline const QList<QByteArray> kClassAnaMag = {
    "CLASS1_CODICE", "CLASS1_DESC1", "CLASS2_CODICE", "CLASS2_DESC1", "CLASS3_CODICE",  "CLASS3_DESC1",
    "CLASS4_CODICE", "CLASS4_DESC1", "TAGLIA_OP_CODICE", "TAGLIA_OP_NRIGA", "TAGLIA_OP_DESC1", "TAGLIA_OP_DESC2"};

class TInsieme {
public:
    explicit TInsieme(db::Database &database)
    {
        const char *tabelle[5] = {"DDT", "RIGHEDDT", "DATI_SPEDIZ", "CLIENTI", "ANAMAG"};
        db::Transaction t(database);
        for (size_t i = 0; i < 5; ++i) {
            db::Statement s(t, QStringLiteral("SELECT FIRST 1 * FROM %1").arg(QLatin1String(tabelle[i])));
            for (const db::Column &c : s.columns())
                nomi[i] << c.name;
        }
        t.commit();
        nomi[0] << kCodiciTestate;
        nomi[4] << kClassAnaMag;
    }

    // A record whose fields follow the file's header; names not given are empty.
    void aggiungi(TRuoloFileSet ruolo, const TValori &valori)
    {
        QList<QByteArray> campi;
        for (const QByteArray &nome : nomi[size_t(ruolo)])
            campi << valori.value(nome);
        for (auto it = valori.cbegin(); it != valori.cend(); ++it)
            EXPECT_TRUE(nomi[size_t(ruolo)].contains(it.key())) << it.key().constData();
        righe[size_t(ruolo)] << campi.join(';');
    }

    // Writes the five files into a folder; an empty intestazione[i] takes the names.
    TSetSpediz scrivi(const QString &cartella, const QString &timbro = QStringLiteral("2026_12_11_16_28_05"))
    {
        const TSetSpediz set = TSetSpediz::DaTimbro(cartella, timbro);
        for (TRuoloFileSet ruolo : RuoliFileSet) {
            const size_t i = size_t(ruolo);
            QFile f(set.File(ruolo));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((intestazione[i].isNull() ? nomi[i].join(';') : intestazione[i]) + "\r\n");
            for (const QByteArray &r : righe[i])
                f.write(r + "\r\n");
        }
        return set;
    }

    std::array<QList<QByteArray>, 5> nomi;
    std::array<QByteArray, 5> intestazione;  // null: the names joined
    std::array<QList<QByteArray>, 5> righe;
};

} // namespace testsupport
