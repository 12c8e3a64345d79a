#include "ui/dialogs/finestra.h"

#include <QPushButton>
#include <QSet>
#include <QStringList>

#include <algorithm>

#include "session/tabxform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void CentraSulDesktop(QWidget *finestra)
{
    QScreen *schermo = finestra->screen();
    if (!schermo)
        schermo = QGuiApplication::primaryScreen();
    if (!schermo)
        return;
    QRect cornice = finestra->frameGeometry();
    cornice.moveCenter(schermo->availableGeometry().center());
    finestra->move(cornice.topLeft());
}

QIcon IconaSpediz()
{
    const QString percorso = TTabXForm::CartellaHost() + QStringLiteral("Grafica/Spediz.ICO");
    if (!QFileInfo::exists(percorso))
        return {};
    return QIcon(percorso);
}

QIcon IconaProprietario(const QWidget *owner)
{
    if (!owner)
        return {};
    return owner->window()->windowIcon();
}

void AssegnaTastiRapidi(QWidget *finestra)
{
    // The window's answers first, so that "Ok" and "Cancel" keep their own first letters.
    QList<QPushButton *> bottoni = finestra->findChildren<QPushButton *>();
    static const QStringList risposte{QStringLiteral("Ok"), QStringLiteral("Cancel"), QStringLiteral("Chiudi"),
                                      QStringLiteral("Si"), QStringLiteral("No"), QStringLiteral("Annulla")};
    std::stable_partition(bottoni.begin(), bottoni.end(),
                          [](const QPushButton *b) { return risposte.contains(QString(b->text()).remove(u'&')); });
    QSet<QChar> usate;
    const auto lettera = [](const QString &testo) -> QChar {
        const qsizetype i = testo.indexOf(u'&');
        return i >= 0 && i + 1 < testo.size() && testo[i + 1] != u'&' ? testo[i + 1].toLower() : QChar();
    };
    for (const QPushButton *b : bottoni)
        if (const QChar c = lettera(b->text()); !c.isNull())
            usate.insert(c);
    for (QPushButton *b : bottoni) {
        const QString testo = b->text();
        if (testo.contains(u'&'))
            continue;
        // The same caption on another page ("Chiudi") takes the same letter.
        bool gemello = false;
        for (const QPushButton *altro : bottoni)
            if (altro != b && altro->text().contains(u'&') && QString(altro->text()).remove(u'&') == testo) {
                b->setText(altro->text());
                gemello = true;
                break;
            }
        if (gemello)
            continue;
        qsizetype scelta = -1;
        // Word starts first, then any letter.
        for (int giro = 0; giro < 2 && scelta < 0; ++giro)
            for (qsizetype i = 0; i < testo.size() && scelta < 0; ++i) {
                const QChar c = testo[i].toLower();
                const bool inizioParola = i == 0 || !testo[i - 1].isLetterOrNumber();
                if (c >= u'a' && c <= u'z' && !usate.contains(c) && (giro == 1 || inizioParola))
                    scelta = i;
            }
        if (scelta < 0)
            continue;
        usate.insert(testo[scelta].toLower());
        b->setText(testo.left(scelta) + u'&' + testo.mid(scelta));
    }
}
