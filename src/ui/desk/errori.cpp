/*
 * Gives EErrore's own message, else what() read as local 8-bit text.
 */
#include "ui/desk/errori.h"

#include "base/errore.h"

QString TestoErrore(const std::exception &e)
{
    if (auto *errore = dynamic_cast<const EErrore *>(&e))
        return errore->Messaggio();
    return QString::fromLocal8Bit(e.what());
}
