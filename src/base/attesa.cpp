#include "base/attesa.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <atomic>
#include <exception>
#include <thread>

namespace attesa {

namespace {

std::atomic<TAttesa *> g_attesa{nullptr};

} // namespace

void Installa(TAttesa *attesa)
{
    g_attesa.store(attesa);
}

void Esegui(const std::function<void()> &lavoro)
{
    TAttesa *attesa = g_attesa.load();
    QCoreApplication *app = QCoreApplication::instance();
    if (!attesa || !app || QThread::currentThread() != app->thread()) {
        lavoro();
        return;
    }
    QEventLoop ciclo;
    std::exception_ptr errore;
    std::thread esecutore([&] {
        try {
            lavoro();
        } catch (...) {
            errore = std::current_exception();
        }
        // Posted: when the step ends before the loop starts, the loop ends as soon as it starts.
        QMetaObject::invokeMethod(&ciclo, [&ciclo] { ciclo.quit(); }, Qt::QueuedConnection);
    });
    attesa->Attendi(ciclo);
    esecutore.join();
    if (errore)
        std::rethrow_exception(errore);
}

} // namespace attesa
