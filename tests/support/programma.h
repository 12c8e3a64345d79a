#pragma once
// A program run by a test to its end, as a user runs it from a shell without a terminal:
// `spediz` of this build or any other program, its exit code and what it wrote.
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace testsupport {

struct Esito {
    int codice = -1;  // the exit code; -1 when the program did not end by itself
    QString uscita;   // standard output
    QString errori;   // standard error
};

struct OpzioniProgramma {
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    QByteArray ingresso;  // written to the standard input, which is then closed
};

// The spediz program of this build.
QString ProgrammaSpediz();

// Runs the program and waits for its end (a failure of the test after three minutes).
Esito Esegui(const QString &programma, const QStringList &argomenti, const OpzioniProgramma &opzioni = {});
Esito EseguiSpediz(const QStringList &argomenti, const OpzioniProgramma &opzioni = {});

} // namespace testsupport
