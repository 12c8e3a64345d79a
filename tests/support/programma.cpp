/*
 * Runs a program to its end with a chosen environment and standard input, and collects its exit
 * code and both outputs. The current test fails if the program does not end within three minutes.
 * EseguiSpediz does the same for the spediz binary of this build, after checking that the file
 * exists.
 */
#include "support/programma.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace testsupport {

QString ProgrammaSpediz()
{
    return QStringLiteral(SPEDIZ_BINARY_DIR "/src/spediz");
}

Esito Esegui(const QString &programma, const QStringList &argomenti, const OpzioniProgramma &opzioni)
{
    QProcess p;
    p.setProcessEnvironment(opzioni.ambiente);
    p.start(programma, argomenti);
    p.write(opzioni.ingresso);
    p.closeWriteChannel();  // no terminal: nobody types a password
    EXPECT_TRUE(p.waitForFinished(180000)) << programma.toStdString() << " did not end";
    Esito e;
    // A crash or a kill gives -1 instead of an exit code.
    e.codice = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    e.uscita = QString::fromUtf8(p.readAllStandardOutput());
    e.errori = QString::fromUtf8(p.readAllStandardError());
    return e;
}

Esito EseguiSpediz(const QStringList &argomenti, const OpzioniProgramma &opzioni)
{
    const QString programma = ProgrammaSpediz();
    EXPECT_TRUE(QFile::exists(programma)) << "build the spediz target first";
    return Esegui(programma, argomenti, opzioni);
}

} // namespace testsupport
