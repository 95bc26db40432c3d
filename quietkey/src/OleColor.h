#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

namespace quietkey {

// OLE colours: &H80000000 | n names system colour n, which follows the widget
// palette; anything else is &H00BBGGRR.
class OleColor {
public:
    static constexpr quint32 SystemFlag = 0x80000000u;
    static constexpr quint32 ButtonText = SystemFlag | 18u;

    static QPalette::ColorRole systemRole(quint32 index);
    static QColor toColor(quint32 color, const QPalette& palette);
};

}  // namespace quietkey
