#pragma once
// An owning holder for one Firebird interface: it gives the interface back to the client
// (release, or dispose for the status and the parameter-block builder) when it is dropped, so
// that an error on the way never leaks it and nothing gives it back twice. Move-only.
//
// The calls that end an interface's life on success (detach, commit, rollback, close) give it
// back themselves: after such a call succeeds the holder is told to forget() the interface; when
// the call fails the holder still owns it and releases it.
#include <utility>

namespace Firebird {
class IAttachment;
class ITransaction;
class IStatement;
class IResultSet;
class IMessageMetadata;
class IMetadataBuilder;
class IBlob;
class IStatus;
class IXpbBuilder;
}

namespace db {

// How each interface is given back (defined beside the client's headers, in firebird.cpp).
void giveBack(Firebird::IAttachment *p) noexcept;
void giveBack(Firebird::ITransaction *p) noexcept;
void giveBack(Firebird::IStatement *p) noexcept;
void giveBack(Firebird::IResultSet *p) noexcept;
void giveBack(Firebird::IMessageMetadata *p) noexcept;
void giveBack(Firebird::IMetadataBuilder *p) noexcept;
void giveBack(Firebird::IBlob *p) noexcept;
void giveBack(Firebird::IStatus *p) noexcept;
void giveBack(Firebird::IXpbBuilder *p) noexcept;

template <typename T>
class Handle {
public:
    Handle() noexcept = default;
    explicit Handle(T *p) noexcept : m_p(p) {}
    ~Handle() { reset(); }
    Handle(Handle &&other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
    Handle &operator=(Handle &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_p, nullptr));
        return *this;
    }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    T *get() const noexcept { return m_p; }
    T *operator->() const noexcept { return m_p; }
    explicit operator bool() const noexcept { return m_p != nullptr; }

    // Gives back the interface held (if any) and holds p instead.
    void reset(T *p = nullptr) noexcept
    {
        T *old = std::exchange(m_p, p);
        if (old)
            giveBack(old);
    }
    // Lets go of the interface without giving it back: a call that succeeded already did.
    void forget() noexcept { m_p = nullptr; }

private:
    T *m_p = nullptr;
};

} // namespace db
