/*
 * Holds the fixed description of the 17 categories and of the five record layouts they use, as
 * constants built at compile time. A category's row names its Layout, and layoutInfo() turns that
 * value into the field offsets and flag captions, so the 13 categories that share Layout::Item
 * share one layout row. Static assertions check both tables during the build, so a row that breaks
 * one of their rules stops compilation. The functions at the end hand out references to these
 * constants or build Italian display text; nothing here changes at run time, so no call has to
 * come before another.
 */
#include "CategoryTable.h"

#include <algorithm>
#include <string_view>

namespace {

// Indexed by Layout. fields, flagCaption, flagPanelCaption, voteSetsFlag
constexpr LayoutInfo kLayouts[kLayoutCount] = {
    {fieldOffsets(Layout::Review), "Recensione in breve", "Recensione in \"breve\"", true},
    {fieldOffsets(Layout::Preview), nullptr, nullptr, false},
    {fieldOffsets(Layout::Hardware), nullptr, nullptr, false},
    {fieldOffsets(Layout::Demo), "Gioco di copertina del CD", "Gioco di copertina del CD", false},
    {fieldOffsets(Layout::Item), nullptr, nullptr, false},  // the 13 categories of form kind 4
};

// Checks each layout row while compiling, since the offsets and the captions are written
// separately and could drift apart. The Review row sets voteSetsFlag, so it must have both a vote
// and a flag; the Demo row has captions but leaves voteSetsFlag false, so only its flag is
// required.
static_assert(std::all_of(std::begin(kLayouts), std::end(kLayouts),
                          [](const LayoutInfo& l) {
                              // Comparing the two truth values with == catches both mistakes: a
                              // flag without a caption, and a caption without a flag.
                              return l.hasFlag() == (l.flagCaption != nullptr) &&
                                     l.hasFlag() == (l.flagPanelCaption != nullptr) &&
                                     (!l.voteSetsFlag || (l.hasVote() && l.hasFlag()));
                          }),
              "a flag has its captions, and only a layout with a vote and a flag can tie them");

// Number label of the rows Review, Preview, Hardware and Cheats.
constexpr const char* kZqk = "Numero ZQK";
// Number label of the other rows except Soluzioni, which spells out its own and has a second one,
// with the two parts swapped, in modifyNumberLabel.
constexpr const char* kCd = "Numero Vetro CD";

// One category to a paragraph, which reads better than one column to a line.
// clang-format off
constexpr std::array<Category, kCategoryCount> kTable = {{
    {.tabNumber = 1, .categoryName = "Review", .layout = Layout::Review, .fileName = "Review.dat",
     .tempFileName = "~rev.dat", .tabCaption = "Review", .frameCaption = "Review", .numberLabel = kZqk,
     .addHeading = "Inserimento Review", .modifyHeading = "Modifica Review", .listStem = "review",
     .detailStem = "rev"},
    {.tabNumber = 2, .categoryName = "Preview", .layout = Layout::Preview, .fileName = "Preview.dat",
     .tempFileName = "~prev.dat", .tabCaption = "Preview", .frameCaption = "Preview", .numberLabel = kZqk,
     .addHeading = "Inserimento Preview", .modifyHeading = "Modifica Preview", .listStem = "preview",
     .detailStem = "prev"},
    {.tabNumber = 3, .categoryName = "Hardware", .layout = Layout::Hardware, .fileName = "Hardware.dat",
     .tempFileName = "~hard.dat", .tabCaption = "Hardware", .frameCaption = "Hardware", .numberLabel = kZqk,
     .addHeading = "Inserimento Hardware", .modifyHeading = "Modifica Hardware", .listStem = "hardware",
     .detailStem = "hard"},
    {.tabNumber = 4, .categoryName = "Demo", .layout = Layout::Demo, .fileName = "Demo.dat",
     .tempFileName = "~demo.dat", .tabCaption = "Demo", .frameCaption = "Demo (Default directory: \\)",
     .numberLabel = kCd, .addHeading = "Inserimento Demo", .modifyHeading = "Modifica Demo", .listStem = "demo"},
    {.tabNumber = 5, .categoryName = "Shareware", .layout = Layout::Item, .fileName = "Share.dat",
     .tempFileName = "~share.dat", .tabCaption = "Free/Shareware",
     .frameCaption = "Shareware (Default directory: \\Win95 o \\Shareware)", .numberLabel = kCd,
     .addHeading = "Inserimento Shareware", .modifyHeading = "Modifica Shareware", .listStem = "share"},
    {.tabNumber = 6, .categoryName = "Trailers", .layout = Layout::Item, .fileName = "Trai.dat",
     .tempFileName = "~trai.dat", .tabCaption = "Trailers", .frameCaption = "Trailers (Default directory: \\Trailers)",
     .numberLabel = kCd, .addHeading = "Inserimento Trailers", .modifyHeading = "Modifica Trailers",
     .listStem = "trai"},
    {.tabNumber = 7, .categoryName = "Patch", .layout = Layout::Item, .fileName = "Patch.dat",
     .tempFileName = "~patch.dat", .tabCaption = "Patch",
     .frameCaption = "Patch (Default directory: \\Patch o \\Patches)", .numberLabel = kCd,
     .addHeading = "Inserimento Patch", .modifyHeading = "Modifica Patch", .listStem = "patch",
     .numberShortcut = true},
    {.tabNumber = 8, .categoryName = "Temi Plus!", .layout = Layout::Item, .fileName = "Temi.dat",
     .tempFileName = "~temi.dat", .tabCaption = "Temi Plus!",
     .frameCaption = "Temi per Microsoft® Plus!® (Default directory: \\Win95\\Temi o \\Temi o \\Goodies)",
     .numberLabel = kCd, .addHeading = "Inserimento Temi Plus!", .modifyHeading = "Modifica Temi",
     .listStem = "temi"},
    {.tabNumber = 9, .categoryName = "MP3", .layout = Layout::Item, .fileName = "MP3.dat", .tempFileName = "~mp3.dat",
     .tabCaption = "MP3", .frameCaption = "Mp3 (Default directory: \\Goodies\\MP3)", .numberLabel = kCd,
     .addHeading = "Inserimento MP3", .modifyHeading = "Modifica MP3", .listStem = "mp3"},
    {.tabNumber = 10, .categoryName = "Goodies", .layout = Layout::Item, .fileName = "Good.dat",
     .tempFileName = "~good.dat", .tabCaption = "Goodies", .frameCaption = "Goodies (Default directory: \\Goodies)",
     .numberLabel = kCd, .addHeading = "Inserimento Goodies", .modifyHeading = "Modifica Goodies",
     .listStem = "good"},
    {.tabNumber = 11, .categoryName = "Wads", .layout = Layout::Item, .fileName = "Wads.dat",
     .tempFileName = "~wads.dat", .tabCaption = "Wads", .frameCaption = "Wads (Default directory: \\Wads)",
     .numberLabel = kCd, .addHeading = "Inserimento Wads", .modifyHeading = "Modifica Wads", .listStem = "wads"},
    {.tabNumber = 12, .categoryName = "Soluzioni", .layout = Layout::Item, .fileName = "Sol.dat",
     .tempFileName = "~sol.dat", .tabCaption = "Soluzioni",
     .frameCaption = "Soluzioni (Default directory: \\Soluzioni)", .numberLabel = "Numero Vetro CD / ZQK",
     .modifyNumberLabel = "Numero ZQK / Vetro CD", .addHeading = "Inserimento Soluzioni",
     .modifyHeading = "Modifica Soluzioni", .listStem = "sol", .numberShortcut = true},
    {.tabNumber = 13, .categoryName = "Cheats", .layout = Layout::Item, .fileName = "Cheats.dat",
     .tempFileName = "~cheats.dat", .tabCaption = "Cheats", .tabTooltip = "Cheats (WQZ page's / DuNeRaZo's pages)",
     .frameCaption = "Cheats", .numberLabel = kZqk, .addHeading = "Inserimento Cheats",
     .modifyHeading = "Modifica Cheats", .listStem = "cheats", .numberShortcut = true},
    {.tabNumber = 14, .categoryName = "Drivers", .layout = Layout::Item, .fileName = "Drivers.dat",
     .tempFileName = "~drivers.dat", .tabCaption = "Drivers",
     .frameCaption = "Drivers  (Default directory: \\Drivers)", .numberLabel = kCd,
     .addHeading = "Inserimento Drivers", .modifyHeading = "Modifica Drivers", .listStem = "drivers"},
    {.tabNumber = 15, .categoryName = "Trainers", .layout = Layout::Item, .fileName = "Train.dat",
     .tempFileName = "~train.dat", .tabCaption = "Trainers",
     .frameCaption = "Trainers (Default directory: \\Patch\\Trainers o \\Goodies\\Trainers)", .numberLabel = kCd,
     .addHeading = "Inserimento Trainers", .modifyHeading = "Modifica Trainers", .listStem = "train"},
    {.tabNumber = 16, .categoryName = "Facce da ZQK", .layout = Layout::Item, .fileName = "Facce.dat",
     .tempFileName = "~facce.dat", .tabCaption = "Facce da ZQK",
     .frameCaption = "Facce da ZQK (Default directory: \\Facce da ZQK o \\Faccezqk)", .numberLabel = kCd,
     .addHeading = "Inserimento Facce da ZQK", .modifyHeading = "Modifica Facce da ZQK", .listStem = "facce"},
    {.tabNumber = 17, .categoryName = "Speciali e varie", .layout = Layout::Item, .fileName = "Spec.dat",
     .tempFileName = "~spec.dat", .tabCaption = "Speciali e vari", .frameCaption = "Speciali e vari",
     .numberLabel = kCd, .addHeading = "Inserimento Speciali e varie", .modifyHeading = "Modifica Speciali e varie",
     .listStem = "spec", .wideFindBox = true, .findPausedBySearch = true},
}};
// clang-format on

// The rows are in tab order, and CategoryIndex names them in that order.
static_assert(std::all_of(kTable.begin(), kTable.end(),
                          [](const Category& c) { return &c - kTable.data() == c.tabNumber - 1; }));
// The check above compares only tabNumber with position, so two rows swapped and then renumbered
// would still pass. This one ties two CategoryIndex names to the files they must mean, the first
// and the last of the Layout::Item rows (positions 4 and 16). The string_view makes == compare the
// text; on bare const char* it would compare addresses.
static_assert(std::string_view(kTable[kShareware].fileName) == "Share.dat" &&
              std::string_view(kTable[kSpeciali].fileName) == "Spec.dat");

}  // namespace

// The reference is to a constant that lasts as long as the program, so callers may keep it.
const LayoutInfo& layoutInfo(Layout layout)
{
    // The enum value is the array index and is not range-checked: `layout` must be a declared
    // Layout, and the rows of kLayouts must stay in the order of the enum.
    return kLayouts[static_cast<int>(layout)];
}

QString fieldLabel(Field field)
{
    // There is no default label, so a compiler that warns about unhandled enum values can point
    // out a Field added later. Note leaves the switch by break and gets its label from the return
    // below, which also gives every path a result.
    switch (field) {
    case Field::Title: return QStringLiteral("Titolo");
    case Field::Number: return QStringLiteral("Numero");
    case Field::Vote: return QStringLiteral("Voto");
    case Field::Publisher: return QStringLiteral("Distributore / Casa produttrice");
    case Field::Note: break;
    }
    return QStringLiteral("Note");
}

// Positions count from 0 and tabNumber from 1: Hardware, tabNumber 3, is at index 2. CategoryFiles
// decodes fileName and tempFileName as Latin-1 and finds files without regard to letter case, so
// these names must stay plain ASCII and differ from each other by more than case.
const std::array<Category, kCategoryCount>& CategoryTable()
{
    return kTable;
}

// The name in guillemets after six spaces: a name of Demo gives "      «Demo»".
QString Category::searchSection() const
{
    return QStringLiteral("      «") + name() + QStringLiteral("»");
}

// Puts seven spaces before any text, so an entry that is not a category name can get the same
// indent as the categories.
QString chooserCaption(const QString& text)
{
    return QStringLiteral("       ") + text;
}

QString Category::chooserCaption() const
{
    // The leading :: is needed: inside the class, the plain name finds this member, which takes no
    // argument and hides the free function.
    return ::chooserCaption(name());
}
