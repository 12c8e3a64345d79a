#pragma once
// The progress of an engine step, recorded for a test: every caption, every value of the bar,
// and whether the progress is showing. A test hooks its own action (a stop, a look at the
// state) to a caption or to a value of the bar.
#include "session/avanzamento.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <functional>

namespace testsupport {

class AvanzamentoRegistrato : public TAvanzamento {
public:
    void SetMessaggio(const QString &testo) override;
    void MostraAvanzamento(bool) override {}
    void SetAvanzamento(int percento) override;
    void Mostra() override { visibile = true; }
    void Nascondi() override { visibile = false; }

    int ultimo() const { return barra.isEmpty() ? -1 : barra.last(); }  // -1: the bar never moved

    QStringList didascalie;  // every caption, in order
    QList<int> barra;        // every value of the bar, in order
    // Each caption with the values of the bar shown under it (values before any caption go
    // under an empty one).
    QList<QPair<QString, QList<int>>> passi;
    bool visibile = false;

    std::function<void(const QString &)> alPasso;  // runs at each caption, before it is recorded
    std::function<void(int)> allaBarra;            // runs at each value of the bar, once recorded
};

} // namespace testsupport
