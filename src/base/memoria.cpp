#include "base/memoria.h"

namespace memoria {

void Azzera(void *dati, std::size_t n) noexcept
{
    // Through a volatile pointer every write happens, even to memory freed right after.
    volatile unsigned char *byte = static_cast<unsigned char *>(dati);
    while (n--)
        *byte++ = 0;
}

void Cancella(QString &testo) noexcept
{
    if (testo.isDetached())
        Azzera(testo.data(), std::size_t(testo.size()) * sizeof(QChar));
    testo = QString();
}

void Cancella(QByteArray &dati) noexcept
{
    if (dati.isDetached())
        Azzera(dati.data(), std::size_t(dati.size()));
    dati = QByteArray();
}

void Cancella(std::string &riga) noexcept
{
    // The whole buffer: a shorter line may have followed a longer one.
    Azzera(riga.data(), riga.capacity());
    riga.clear();
    riga.shrink_to_fit();
}

} // namespace memoria
