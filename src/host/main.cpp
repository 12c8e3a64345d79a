// Stand-in for the suite's host program: creates the application, loads the module's library by
// name, calls one exported function with a user number and a record identifier, and runs until
// the last module window closes.
//
//   spediz-host FUNCTION USER RECORD [--screenshot FILE]
//
// With --screenshot the first module window is saved as a PNG once shown, closed through its
// normal close sequence, and the program ends (status 1 when no window opened).
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QDir>
#include <QMessageBox>
#include <QLibrary>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <cstdio>

namespace {

using FunzioneModulo = std::int32_t (*)(std::intptr_t, std::int32_t);

QWidget *primaFinestra()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isWindow())
            return w;
    return nullptr;
}

int errore(const QString &testo)
{
    std::fprintf(stderr, "spediz-host: %s\n", testo.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("spediz-host"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("FUNCTION"), QStringLiteral("exported function, e.g. ShowSpedizDDTSpeedFormX"));
    parser.addPositionalArgument(QStringLiteral("USER"), QStringLiteral("user number (UTENTI.CODICE)"));
    parser.addPositionalArgument(QStringLiteral("RECORD"), QStringLiteral("record of the opened function (VESKOLOGFUNZ.IDFINESTRA)"));
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("save the first window as PNG and exit"),
                                  QStringLiteral("FILE"));
    QCommandLineOption libreria(QStringLiteral("library"), QStringLiteral("path of the module's library"),
                                QStringLiteral("PATH"));
    parser.addOption(screenshot);
    parser.addOption(libreria);
    parser.process(app);
    const QStringList args = parser.positionalArguments();
    if (args.size() != 3)
        parser.showHelp(2);

    bool okUtente = false, okRecord = false;
    const qlonglong utente = args[1].toLongLong(&okUtente);
    const int record = args[2].toInt(&okRecord);
    if (!okUtente || !okRecord)
        return errore(QStringLiteral("USER and RECORD must be numbers"));

    // The module lives next to the host, as the suite installs it.
    QLibrary modulo(parser.isSet(libreria) ? parser.value(libreria)
                                           : QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Spediz")));
    if (!modulo.load())
        return errore(modulo.errorString());
    auto funzione = reinterpret_cast<FunzioneModulo>(modulo.resolve(args[0].toLatin1().constData()));
    if (!funzione)
        return errore(QStringLiteral("function %1 not found in the module").arg(args[0]));

    if (parser.isSet(screenshot)) {
        // An unattended run answers no message box: each one is printed and closed.
        auto *chiusura = new QTimer(&app);
        QObject::connect(chiusura, &QTimer::timeout, [] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                std::fprintf(stderr, "spediz-host: message: %s\n", box->text().toLocal8Bit().constData());
                box->reject();
            } else if (auto *dialogo = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
                dialogo->reject();
            }
        });
        chiusura->start(100);
    }
    funzione(std::intptr_t(utente), std::int32_t(record));
    QWidget *finestra = primaFinestra();
    if (!finestra)
        return errore(QStringLiteral("no window opened"));

    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        int esito = 1;
        QTimer::singleShot(300, [&] {
            QWidget *w = primaFinestra();
            if (w && w->grab().save(file, "PNG"))
                esito = 0;
            else
                errore(QStringLiteral("cannot save %1").arg(file));
            if (w)
                w->close();
            app.quit();
        });
        app.exec();
        return esito;
    }
    app.setQuitOnLastWindowClosed(true);
    return app.exec();
}
