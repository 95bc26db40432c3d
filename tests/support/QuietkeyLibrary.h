#pragma once
// Registers the built quiet button library in the test run's registry, as
// its installer would. Only test programs built with discario_widget_test
// know where the library is (QUIETKEY_LIBRARY); elsewhere this fails.
#include <QLibrary>

inline bool registerQuietkeyLibrary()
{
#ifdef QUIETKEY_LIBRARY
    QLibrary library(QStringLiteral(QUIETKEY_LIBRARY));
    const auto registerServer = reinterpret_cast<int (*)()>(library.resolve("DllRegisterServer"));
    return registerServer && registerServer() == 0;
#else
    return false;
#endif
}
