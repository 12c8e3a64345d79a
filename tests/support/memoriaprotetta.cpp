/*
 * Reads a process's Linux /proc entries to check that it set its core size limit to 0 and made
 * itself non-dumpable. PreparaPerDump must be applied to the QProcess before it starts, so that an
 * unprotected child would show a nonzero limit and its own group. An unreadable file reads as
 * empty text, and the first assertion on it then fails.
 */
#include "support/memoriaprotetta.h"
#include "support/piattaforma_prove.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace testsupport {

namespace {

QString leggi(const QString &percorso)
{
    QFile f(percorso);
    // An empty result makes the limits assertion fail, with the empty text as its message.
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

} // namespace

void PreparaPerDump(QProcess &processo)
{
    processo.setChildProcessModifier(PreparaFiglioPerDump);
}

void VerificaMemoriaProtetta(qint64 pid)
{
    const QString cartella = QStringLiteral("/proc/%1").arg(pid);

    // Captures the soft and hard columns, e.g. "Max core file size  0  0  bytes" gives "0" and
    // "0"; "unlimited" fails the comparison.
    const QRegularExpression core(QStringLiteral("^Max core file size\\s+(\\S+)\\s+(\\S+)"),
                                  QRegularExpression::MultilineOption);
    const QString limiti = leggi(cartella + QStringLiteral("/limits"));
    const QRegularExpressionMatch m = core.match(limiti);
    ASSERT_TRUE(m.hasMatch()) << limiti.toStdString();
    EXPECT_EQ(m.captured(1).toStdString(), "0") << "soft core size limit";
    EXPECT_EQ(m.captured(2).toStdString(), "0") << "hard core size limit";

    // The process's own credentials, so that root:root below can only mean "not dumpable".
    const QString stato = leggi(cartella + QStringLiteral("/status"));
    const auto effettivo = [&](const char *campo) {
        // The second number on a Uid or Gid line is the effective id, e.g. "Uid: 1000 1000 1000
        // 1000" gives "1000".
        const QRegularExpression r(QStringLiteral("^%1:\\s+\\d+\\s+(\\d+)").arg(QLatin1String(campo)),
                                   QRegularExpression::MultilineOption);
        return r.match(stato).captured(1);
    };
    // ASSERT_ returns from this void function, so the ownership checks below are skipped for a
    // root:root process.
    ASSERT_FALSE(effettivo("Uid") == QStringLiteral("0") && effettivo("Gid") == QStringLiteral("0"))
        << "a process of root:root shows nothing: start it with PreparaPerDump";

    // The entries that give the process's memory away (the folder itself keeps its owner).
    for (const QString &voce : {cartella + QStringLiteral("/mem"), cartella + QStringLiteral("/environ")}) {
        const QFileInfo info(voce);
        ASSERT_TRUE(info.exists()) << voce.toStdString();
        // Both owner and group must be 0 for an entry to pass.
        EXPECT_EQ(info.ownerId(), 0u) << voce.toStdString() << " belongs to the process's user: it is dumpable";
        EXPECT_EQ(info.groupId(), 0u) << voce.toStdString() << " belongs to the process's group: it is dumpable";
    }
}

} // namespace testsupport
