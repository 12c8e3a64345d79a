#pragma once
// spediz parametri: lists the module's parameters of the company, or sets one.
#include <QStringList>

namespace cli {

int Parametri(const QStringList &argomenti);
extern const char *const UsoParametri;

} // namespace cli
