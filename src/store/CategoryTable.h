#pragma once
// The 17 fixed categories and every per-category constant, in tab order, and
// the five record layouts with what the program shows of each. Every command
// takes a category index (0-16, the PanelIndex) and reads what it needs from
// these tables; nothing else in the program lists categories or layouts, or
// tells one from another by its number.
#include "RecordFormat.h"

#include <QString>
#include <array>

// One row per layout: its fields (RecordFormat.h) and the words that go with
// them. Whether a layout has a field is read here (hasVote() ...), never from
// the form kind.
struct LayoutInfo : FieldOffsets {
    // The flag's caption in the entry dialog and as the companion's column
    // (UTF-8); null where there is no flag.
    const char* flagCaption;
    // The label beside the main window's grey check box, which words some
    // flags a little differently; null where there is no flag.
    const char* flagPanelCaption;
    // The entry dialog ticks the flag by itself when a vote from 1 to 5 is typed.
    bool voteSetsFlag;
};

const LayoutInfo& layoutInfo(Layout layout);

// The fields every layout names alike: the labels of the entry dialog and of
// the main window's detail boxes, and the companion's column names. (The
// number's label in a window is its category's numberLabel; the flag's is
// its layout's flagCaption.)
enum class Field { Title, Number, Vote, Publisher, Note };
QString fieldLabel(Field field);

// The categories by PanelIndex, for code and tests that name one.
enum CategoryIndex : int {
    kReview,
    kPreview,
    kHardware,
    kDemo,
    kShareware,
    kTrailers,
    kPatch,
    kTemi,
    kMp3,
    kGoodies,
    kWads,
    kSoluzioni,
    kCheats,
    kDrivers,
    kTrainers,
    kFacce,
    kSpeciali,
};
constexpr int kCategoryCount = kSpeciali + 1;

// The category the main window shows when it opens, whose file the store
// opens with the catalogue.
constexpr CategoryIndex kFirstShown = kReview;

// One row of the CategoryTable. A row writes the columns down to the ones
// only some categories have; the last three follow from those and are never
// written. Texts are UTF-8.
struct Category {
    int tabNumber;  // 1-17
    const char* categoryName;
    Layout layout;
    const char* fileName;      // inside the data directory
    const char* tempFileName;  // compaction's temporary file, same directory
    const char* tabCaption;
    const char* tabTooltip = tabCaption;
    const char* frameCaption;
    const char* numberLabel;
    const char* modifyNumberLabel = numberLabel;
    const char* addHeading;
    const char* modifyHeading;
    const char* listStem;
    const char* detailStem = listStem;

    // The main window's find row: a wider box and a narrower button.
    bool wideFindBox = false;
    // Find does nothing while the search panel is on screen (Reset still
    // empties the box).
    bool findPausedBySearch = false;
    // While an entry is modified, the note box types the last added number
    // after "anche " or ", " (the entry dialog's number shortcut).
    bool numberShortcut = false;

    int panelIndex = tabNumber - 1;                        // 0-16
    int formKind = static_cast<int>(layout);               // 0-4, the entry dialog's layout
    int recordLength = fieldOffsets(layout).recordLength;  // bytes on disk

    QString name() const { return QString::fromUtf8(categoryName); }
    QString searchSection() const;   // six blanks, «name»
    QString chooserCaption() const;  // seven blanks, name
    QString listName() const { return QStringLiteral("list") + QLatin1String(listStem); }
    const LayoutInfo& info() const { return layoutInfo(layout); }
};

// A destination chooser's caption: seven blanks, which the button's icon
// covers, then the text ("Annulla" has the same).
QString chooserCaption(const QString& text);

constexpr int kMaxRecords = 32767;  // RecordCount is a signed 16-bit counter

const std::array<Category, kCategoryCount>& CategoryTable();
inline const Category& category(int panelIndex)
{
    return CategoryTable()[panelIndex];
}
