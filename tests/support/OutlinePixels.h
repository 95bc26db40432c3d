#pragma once
// Pixels of the main window's outline in window coordinates at 15 twips to a
// pixel, inside or outside: the table the region is checked against, and the
// composed window under Wayland too.
#include <QPoint>

#include <ostream>

struct PixelCase {
    QPoint pixel;
    bool inside;
    const char* where;
};

inline void PrintTo(const PixelCase& c, std::ostream* os)
{
    *os << c.where << " (" << c.pixel.x() << ", " << c.pixel.y() << ")";
}

inline const PixelCase kOutlinePixels[] = {
    // The title-bar strip and the gap under it.
    PixelCase{{5, 10}, true, "strip"}, PixelCase{{3, 3}, true, "strip top-left"},
    PixelCase{{629, 20}, true, "strip bottom-right"}, PixelCase{{630, 10}, false, "right of strip"},
    PixelCase{{300, 21}, false, "strip bottom edge excluded"}, PixelCase{{300, 22}, false, "gap under strip"},
    PixelCase{{2, 10}, false, "left of strip"},
    // The chamfered top corners and the narrow upper body.
    PixelCase{{9, 24}, false, "chamfered corner"}, PixelCase{{11, 25}, true, "just inside chamfer"},
    PixelCase{{300, 23}, false, "above body"}, PixelCase{{300, 24}, true, "body top row"},
    PixelCase{{8, 50}, false, "left of narrow body"}, PixelCase{{9, 50}, true, "narrow body left column"},
    PixelCase{{621, 50}, true, "narrow body right column"},
    PixelCase{{622, 50}, false, "narrow body right edge excluded"},
    // The wider lower body.
    PixelCase{{8, 100}, true, "wide body"}, PixelCase{{7, 100}, true, "wide body left column"},
    PixelCase{{6, 100}, false, "left of wide body"}, PixelCase{{623, 100}, true, "wide body right column"},
    PixelCase{{624, 100}, false, "wide body right edge excluded"}, PixelCase{{300, 458}, true, "body bottom row"},
    PixelCase{{300, 459}, false, "below body"}, PixelCase{{100, 414}, true, "above the banner corner"},
    PixelCase{{100, 416}, false, "gap above the tab"},
    // The banner tab and the gap beside it.
    PixelCase{{257, 430}, false, "gap right of tab"}, PixelCase{{259, 430}, true, "body right of tab"},
    PixelCase{{255, 440}, true, "tab right column"}, PixelCase{{256, 440}, false, "tab right edge excluded"},
    PixelCase{{7, 440}, true, "tab left column"}, PixelCase{{100, 418}, true, "tab top row"},
    PixelCase{{100, 458}, true, "tab bottom row"}, PixelCase{{7, 419}, false, "tab's rounded top-left corner"}};
