// Entry point of the window test programs: the tests run inside a QApplication, offscreen on a
// screen of 1920 x 1080 (QT_QPA_PLATFORM is set by ctest, and here when a program is run by hand).
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", SCHERMO_UFFICIO);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
