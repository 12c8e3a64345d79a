#pragma once
// spediz parametri: lists the module's parameters of the company, or sets one.
#include "cli/argomenti.h"
#include <QStringList>

namespace cli {

int Parametri(const TArgomenti &argomenti);
extern const char *const UsoParametri;

} // namespace cli
