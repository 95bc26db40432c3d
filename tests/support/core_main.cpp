// Test entry point of the programs that test Qt Core code (the store and the
// command-line companion): a QCoreApplication, as those ship, then GoogleTest.
// Linking no widget library keeps a GUI dependency from creeping into them.
#include <gtest/gtest.h>
#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
