#include "ui/desk/errori.h"

#include "db/database.h"
#include "net/error.h"
#include "session/errore.h"

QString TestoErrore(const std::exception &e)
{
    if (auto *s = dynamic_cast<const ESpediz *>(&e))
        return s->Messaggio();
    if (auto *d = dynamic_cast<const db::Error *>(&e))
        return d->message();
    if (auto *n = dynamic_cast<const net::Error *>(&e))
        return n->message();
    return QString::fromLocal8Bit(e.what());
}
