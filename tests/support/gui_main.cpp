// Test entry point of the programs that test widgets: one QApplication for the
// whole run (headless under QT_QPA_PLATFORM=offscreen), then GoogleTest.
#include <gtest/gtest.h>
#include <QApplication>
#include <QTemporaryDir>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The tests never see the user's control registry nor the system-wide
    // ones: a library registered by `make run` or by an installed package
    // would otherwise change what the entry dialog shows.
    QTemporaryDir registry;
    qputenv("QUIETKEY_REGISTRY", (registry.path() + QStringLiteral("/registry.ini")).toLocal8Bit());
    qputenv("XDG_CONFIG_DIRS", (registry.path() + QStringLiteral("/no-system-registry")).toLocal8Bit());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
