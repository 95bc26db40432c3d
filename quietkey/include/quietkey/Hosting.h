#pragma once

// The hosting contract between a control server and its hosts: status codes of
// the entry points, the factory interface identifier, the run-time error for an
// invalid property value, the mouse argument codes and unit conversions. Both
// sides compile against this header; nothing here carries state.

#include <QUuid>
#include <QtGlobal>

#include <cmath>

namespace quietkey {

// Status values of the entry points and factories (negative: failure).
enum Status : int {
    StatusOk = 0,
    StatusFalse = 1,  // a yes/no answer that is "no"
    StatusFailed = -1,
    StatusInvalidPointer = -2,
    StatusNoInterface = -3,
    StatusClassNotAvailable = -4,
    StatusRegistryNotWritable = -5,
};

// Property writes that refuse a value return this run-time error number
// ("invalid property value"); a successful write returns 0.
inline constexpr int ErrorInvalidPropertyValue = 380;

// Interface identifier of IClassFactory, the one that DllGetClassObject hands out.
inline constexpr QUuid ClassFactoryId{0x00000001, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Event arguments: Button and Shift as the hosting platform codes them.
enum MouseButtonCode : qint16 { LeftButton = 1, RightButton = 2, MiddleButton = 4 };
enum ShiftCode : qint16 { ShiftMask = 1, CtrlMask = 2, AltMask = 4 };

// Hosts keep a control's extent in HIMETRIC (0.01 mm); the screen is taken at
// 96 pixels to the inch, 15 twips to a pixel, as the saved forms assume.
inline int himetricToPixels(int himetric)
{
    return static_cast<int>(std::lround(himetric * 96.0 / 2540.0));
}

inline int pixelsToHimetric(int pixels)
{
    return static_cast<int>(std::lround(pixels * 2540.0 / 96.0));
}

}  // namespace quietkey

// The in-process server entry points, resolved by name from the library.
extern "C" {
using DllRegisterServerFn = int (*)();
using DllUnregisterServerFn = int (*)();
using DllCanUnloadNowFn = int (*)();
// clsid and iid are UUID texts in braces; on success *factory is an IClassFactory*
// owned by the library (never freed by the host).
using DllGetClassObjectFn = int (*)(const char* clsid, const char* iid, void** factory);
}
