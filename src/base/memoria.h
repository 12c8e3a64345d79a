#pragma once
// Wiping what held a password before its memory goes back to the allocator, where a reader of
// the process's memory or an image of it would still find the password in the clear.
#include <QByteArray>
#include <QString>

#include <cstddef>
#include <string>

namespace memoria {

// Overwrites n bytes with zeros; the compiler does not drop the writes.
void Azzera(void *dati, std::size_t n) noexcept;

// Overwrites the characters and empties the variable. A text still shared with another copy
// (Qt's implicit sharing) is only let go: the last holder wipes it when it wipes its own.
void Cancella(QString &testo) noexcept;
void Cancella(QByteArray &dati) noexcept;
void Cancella(std::string &riga) noexcept;

// Wipes a variable when the scope ends, however it ends.
template <class T>
class TCancellaAllaFine {
public:
    explicit TCancellaAllaFine(T &variabile) : m_variabile(variabile) {}
    ~TCancellaAllaFine() { Cancella(m_variabile); }
    TCancellaAllaFine(const TCancellaAllaFine &) = delete;
    TCancellaAllaFine &operator=(const TCancellaAllaFine &) = delete;

private:
    T &m_variabile;
};

} // namespace memoria
