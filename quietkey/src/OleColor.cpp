#include "OleColor.h"

namespace quietkey {

QPalette::ColorRole OleColor::systemRole(quint32 index)
{
    switch (index) {
    case 4: return QPalette::Window;      // menu
    case 5: return QPalette::Base;        // window
    case 7:                               // menu text
    case 8: return QPalette::WindowText;  // window text
    case 13: return QPalette::Highlight;
    case 14: return QPalette::HighlightedText;
    case 15: return QPalette::Button;           // button face
    case 16: return QPalette::Dark;             // 3-D shadow
    case 17: return QPalette::PlaceholderText;  // grey text
    case 20: return QPalette::Light;            // 3-D highlight
    case 21: return QPalette::Shadow;           // 3-D dark shadow
    case 22: return QPalette::Midlight;         // 3-D light
    case 23: return QPalette::ToolTipText;
    case 24: return QPalette::ToolTipBase;
    default: return QPalette::ButtonText;  // 18, and the ones without a palette role
    }
}

QColor OleColor::toColor(quint32 color, const QPalette& palette)
{
    if (color & SystemFlag)
        return palette.color(systemRole(color & 0xffu));
    return QColor(int(color & 0xffu), int((color >> 8) & 0xffu), int((color >> 16) & 0xffu));
}

}  // namespace quietkey
