#pragma once

// Identity of the control library: the identifiers that hosts bind the control
// by. They are fixed for good; saved forms record the class identifier.

#include "quietkey/PropertyBag.h"

#include <QString>
#include <QUuid>

namespace Quietkeyutton {

inline constexpr QUuid LibraryId{0x55c939c6, 0xe684, 0x4513, 0x95, 0xbe, 0x5d, 0x9c, 0x5f, 0x13, 0xe8, 0x6f};
inline constexpr QUuid ClassId{0xc6f9cdd6, 0x4389, 0x4110, 0xa5, 0x1a, 0x37, 0x3f, 0x3e, 0x5f, 0x0f, 0x7a};
// _Quietkeyutt, the control's default interface (IQuietkeyutt).
inline constexpr QUuid InterfaceId{0x105fc1e7, 0x5458, 0x4361, 0xa2, 0xe7, 0xe9, 0x12, 0xc0, 0xf0, 0xb7, 0x72};
// __Quietkeyutt, the event interface (IControlSite::fireEvent with the ids below).
inline constexpr QUuid EventInterfaceId{0x43d54192, 0x45ca, 0x42b1, 0xa7, 0x81, 0x42, 0x04, 0x38, 0x44, 0x2a, 0x81};

inline constexpr char ProgId[] = "Quietkeyutton.Quietkeyutt";

// Dispatch identifiers of the events. Mouse events carry Button (qint16),
// Shift (qint16), X and Y (float, host units), in that order.
enum DispId : int { Click = 1, DblClick = 2, MouseDown = 3, MouseMove = 4, MouseUp = 5 };

// The saved form of a Quietkeyutt as a dialog keeps it: its extent in HIMETRIC
// and its caption, e.g. savedProperties("A [ Ctrl + ]", 1931, 450).
inline quietkey::PropertyBag savedProperties(const QString& caption, int extentX, int extentY)
{
    quietkey::PropertyBag bag;
    bag.write(QStringLiteral("_extentx"), extentX);
    bag.write(QStringLiteral("_extenty"), extentY);
    bag.write(QStringLiteral("Caption"), caption, QStringLiteral("Caption"));
    return bag;
}

}  // namespace Quietkeyutton
