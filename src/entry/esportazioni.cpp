#include "entry/esportazioni.h"

#include "base/piattaforma.h"
#include "ui/desk/spedizddtform.h"
#include "ui/dialogs/interazione.h"
#include "ui/export/expdaticarspeedform.h"
#include "ui/import/spedizddtimportform.h"
#include "session/datamodulespediz.h"
#include "session/errore.h"
#include "session/tabxform.h"
#include "ui/settings/inidhlform.h"
#include "ui/settings/inispedizform.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <functional>

namespace {

using CreaFinestra = std::function<TFinestraSpediz *(TDataModuleSpediz *)>;

// Qt's own texts (the standard buttons of message boxes and dialogs) speak Italian like the rest
// of the module: Qt's Italian translation goes on the host's application once, at the first launch.
void TraduciTestiQt()
{
    static bool fatto = false;
    if (fatto || !QCoreApplication::instance())
        return;
    fatto = true;
    auto *traduttore = new QTranslator(QCoreApplication::instance());
    if (traduttore->load(QStringLiteral("qtbase_it"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(traduttore);
    } else {
        qWarning("Traduzione italiana di Qt (qtbase_it.qm) non trovata in %s",
                 qPrintable(QLibraryInfo::path(QLibraryInfo::TranslationsPath)));
        delete traduttore;
    }
}

// The launch sequence shared by the six functions.
std::int32_t Lancia(std::intptr_t utente, std::int32_t record, const CreaFinestra &crea)
{
    // Every window may come to hold a password (the settings, the desk's FTP and mail, the
    // import's FTP): from the first one on, the host's process leaves no image of its memory.
    piattaforma::ProteggiMemoria();
    // The module's conversions use their own fixed formats (decimal ",", thousands ".", dates
    // "dd/MM/yyyy", times "hh:nn:ss"), so the host's settings are left as they are.
    ImpostaInterazionePredefinita(&InterazioneQt());
    TraduciTestiQt();

    auto sessione = std::make_unique<TTabXForm>();
    if (!sessione->DatabaseUtentiAperto())
        return 0;  // "Errore inizializzazione database utenti" was shown
    try {
        sessione->SetUserPerNum(qint64(utente));
    } catch (const EErrore &e) {
        InterazioneUtente().Errore(nullptr, e.Messaggio());
        return 0;
    }
    auto dataModule = std::make_unique<TDataModuleSpediz>(nullptr, sessione.get());
    if (!dataModule->Connesso())
        return 0;  // the data module reported the missing archive; both are freed here

    TFinestraSpediz *finestra = nullptr;
    try {
        finestra = crea(dataModule.get());
    } catch (const EErrore &e) {
        InterazioneUtente().Errore(nullptr, e.Messaggio());
    } catch (const std::exception &e) {
        InterazioneUtente().Errore(nullptr, QString::fromLocal8Bit(e.what()));
    }
    if (!finestra)
        return 0;
    sessione->ScritturaHandleDiApertura(record, qint64(finestra->winId()));
    finestra->AssumiSessione(std::move(sessione), std::move(dataModule));
    finestra->ApertaDaHost = true;
    finestra->show();
    return 0;
}

} // namespace

std::int32_t SPEDIZ_CONVENZIONE ShowSpedizDDTSpeedFormX(std::intptr_t p, std::int32_t a)
{
    return Lancia(p, a, [](TDataModuleSpediz *dm) { return new TSpedizDDTForm(nullptr, TSpedizDDTForm::ModoSpeed, dm); });
}

std::int32_t SPEDIZ_CONVENZIONE ShowSpedizDDTDHLFormX(std::intptr_t p, std::int32_t a)
{
    return Lancia(p, a, [](TDataModuleSpediz *dm) { return new TSpedizDDTForm(nullptr, TSpedizDDTForm::ModoDHL, dm); });
}

std::int32_t SPEDIZ_CONVENZIONE ShowSpedizDDTImportFormX(std::intptr_t p, std::int32_t a)
{
    return Lancia(p, a, [](TDataModuleSpediz *dm) { return new TSpedizDDTImportForm(nullptr, dm); });
}

std::int32_t SPEDIZ_CONVENZIONE ShowExpDatiCarSpeedFormX(std::intptr_t p, std::int32_t a)
{
    return Lancia(p, a, [](TDataModuleSpediz *dm) { return new TExpDatiCarSpeedForm(nullptr, dm); });
}

std::int32_t SPEDIZ_CONVENZIONE ShowIniSpedizFormX(std::intptr_t p, std::int32_t a)
{
    return Lancia(p, a, [](TDataModuleSpediz *dm) { return new TIniSpedizForm(nullptr, dm); });
}

std::int32_t SPEDIZ_CONVENZIONE ShowIniDHLFormX(std::intptr_t p, std::int32_t a)
{
    return Lancia(p, a, [](TDataModuleSpediz *dm) { return new TIniDHLForm(nullptr, dm); });
}
