#pragma once
// State shared by the main window and its dialogs for the whole run.
// One instance, owned by the main window and handed to the commands and dialogs.
#include "store/CategoryTable.h"

#include <QString>

struct Modulo1 {
    // Browsing: the PanelIndex of the visible category panel.
    qint16 CurrentPanel = kFirstShown;

    // Entry dialog: the layout in use, the answer, the number of the last add.
    qint16 CurrentFormKind = 0;
    bool DialogAccepted = false;
    QString LastNumber;

    // Entry dialog typing aids: which box the user was working in.
    qint16 LastFocusKind = 0;   // 0 title, 1 publisher, 2 note, 3 number, 4 vote, 5 check box
    qint16 LastFocusIndex = 0;  // its layout
    QString NoteKeyHistory;

    // The search panel's slide. Parked, the panel's left edge stands at
    // kPanelParked pixels, and ClosingDistance is back to that at every start.
    static constexpr qint16 kPanelParked = 624;
    bool PanelOpening = false;
    bool PanelClosing = false;
    qint16 ClosingDistance = kPanelParked;  // pixels
};
