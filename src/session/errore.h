#pragma once
// The error every engine of the module raises: it carries the Italian message text that the
// window shows under its own context line ("Export file fallito:" + line break + message).
#include "base/errore.h"

class ESpediz : public EErrore {
public:
    using EErrore::EErrore;
};
