#pragma once
// Checks shared by the engine tests.
#include "session/errore.h"

#include <QString>
#include <functional>
#include <gtest/gtest.h>

namespace testsupport {

// The message of the ESpediz raised by the call; fails the test when none is raised.
inline QString MessaggioErrore(const std::function<void()> &chiamata)
{
    try {
        chiamata();
    } catch (const ESpediz &e) {
        return e.Messaggio();
    }
    ADD_FAILURE() << "no ESpediz raised";
    return {};
}

} // namespace testsupport
