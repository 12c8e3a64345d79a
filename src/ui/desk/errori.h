#pragma once
// The message text of an error raised below the window layer, whichever layer raised it: the
// desk shows it under its own context line.
#include <QString>
#include <exception>

QString TestoErrore(const std::exception &e);
