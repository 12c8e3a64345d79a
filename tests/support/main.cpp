// Entry point of the engine test programs: the tests run inside a QCoreApplication, as the
// engines do under the command line; no window system is needed or reachable.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
