// Built as an engine test program by the test EngineTests.NoWidgetsHeader, which passes only when
// this file fails to compile because the Widgets header is out of reach.
#include <QWidget>
#include <gtest/gtest.h>

TEST(Sonda, Finestra)
{
    QWidget finestra;
}
