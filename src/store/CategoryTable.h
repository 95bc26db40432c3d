#pragma once
// The 17 fixed categories and every per-category constant, in tab order.
// Every command takes a category index (0-16, the PanelIndex) and reads what
// it needs from this one table; nothing else in the program lists categories.
#include <QString>
#include <array>

// The five record layouts. A category's FormKind is tied one to one to its
// layout, so the enum value is also the entry dialog's layout index.
enum class Layout { Review = 0, Preview = 1, Hardware = 2, Demo = 3, Item = 4 };

// Byte offsets of the fields of one layout; -1 where the layout lacks the field.
struct LayoutInfo {
    int recordLength;
    int number;
    int vote;
    int publisher;
    int note;
    int flag;
    // The caption of the flag's check box (UTF-8); null where there is no flag.
    const char* flagCaption;

    bool hasVote() const { return vote >= 0; }
    bool hasPublisher() const { return publisher >= 0; }
    bool hasFlag() const { return flag >= 0; }
};

const LayoutInfo& layoutInfo(Layout layout);

struct Category {
    int tabNumber;            // 1-17
    int panelIndex;           // 0-16, tabNumber - 1
    const char* categoryName;
    int formKind;             // 0-4
    Layout layout;
    int recordLength;         // bytes on disk
    const char* fileName;     // inside the data directory
    const char* tempFileName; // compaction's temporary file, same directory
    const char* tabCaption;
    const char* tabTooltip;
    const char* frameCaption;
    const char* numberLabel;
    const char* modifyNumberLabel;
    const char* addHeading;
    const char* modifyHeading;
    const char* listStem;
    const char* detailStem;

    // Texts are UTF-8 in the source; these give them as QString.
    QString name() const { return QString::fromUtf8(categoryName); }
    QString searchSection() const;   // six blanks, «name»
    QString chooserCaption() const;  // seven blanks, name
    QString listName() const { return QStringLiteral("list") + QLatin1String(listStem); }
    const LayoutInfo& info() const { return layoutInfo(layout); }
};

constexpr int kCategoryCount = 17;
constexpr int kTitleFieldWidth = 150;  // 141 characters of title and the 9-character tag
constexpr int kTitleWidth = 141;
constexpr int kTagWidth = 9;
constexpr int kPublisherWidth = 100;
constexpr int kNoteWidth = 1000;
constexpr int kMaxRecords = 32767;     // RecordCount is a signed 16-bit counter

const std::array<Category, kCategoryCount>& CategoryTable();
inline const Category& category(int panelIndex) { return CategoryTable()[panelIndex]; }
