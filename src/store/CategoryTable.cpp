#include "CategoryTable.h"

namespace {

// recordLength, number, vote, publisher, note, flag, flag caption
constexpr LayoutInfo kLayouts[] = {
    {1256, 150, 152, 154, 254, 1254, "Recensione in breve"},        // Review
    {1252, 150, -1, 152, 252, -1, nullptr},                         // Preview
    {1254, 150, 152, 154, 254, -1, nullptr},                        // Hardware
    {1154, 150, -1, -1, 152, 1152, "Gioco di copertina del CD"},    // Demo
    {1152, 150, -1, -1, 152, -1, nullptr},                          // Item: the 13 categories of form kind 4
};

constexpr const char* kZqk = "Numero ZQK";
constexpr const char* kCd = "Numero Vetro CD";

#define ITEM(tab, name, file, temp, caption, tooltip, frame, label, mlabel, add, mod, list, detail) \
    Category{tab, tab - 1, name, 4, Layout::Item, 1152, file, temp, caption, tooltip, frame,        \
             label, mlabel, add, mod, list, detail}

const std::array<Category, kCategoryCount> kTable = {{
    {1, 0, "Review", 0, Layout::Review, 1256, "Review.dat", "~rev.dat", "Review", "Review",
     "Review", kZqk, kZqk, "Inserimento Review", "Modifica Review", "review", "rev"},
    {2, 1, "Preview", 1, Layout::Preview, 1252, "Preview.dat", "~prev.dat", "Preview", "Preview",
     "Preview", kZqk, kZqk, "Inserimento Preview", "Modifica Preview", "preview", "prev"},
    {3, 2, "Hardware", 2, Layout::Hardware, 1254, "Hardware.dat", "~hard.dat", "Hardware",
     "Hardware", "Hardware", kZqk, kZqk, "Inserimento Hardware", "Modifica Hardware", "hardware",
     "hard"},
    {4, 3, "Demo", 3, Layout::Demo, 1154, "Demo.dat", "~demo.dat", "Demo", "Demo",
     "Demo (Default directory: \\)", kCd, kCd, "Inserimento Demo", "Modifica Demo", "demo", "demo"},
    ITEM(5, "Shareware", "Share.dat", "~share.dat", "Free/Shareware", "Free/Shareware",
         "Shareware (Default directory: \\Win95 o \\Shareware)", kCd, kCd, "Inserimento Shareware",
         "Modifica Shareware", "share", "share"),
    ITEM(6, "Trailers", "Trai.dat", "~trai.dat", "Trailers", "Trailers",
         "Trailers (Default directory: \\Trailers)", kCd, kCd, "Inserimento Trailers",
         "Modifica Trailers", "trai", "trai"),
    ITEM(7, "Patch", "Patch.dat", "~patch.dat", "Patch", "Patch",
         "Patch (Default directory: \\Patch o \\Patches)", kCd, kCd, "Inserimento Patch",
         "Modifica Patch", "patch", "patch"),
    ITEM(8, "Temi Plus!", "Temi.dat", "~temi.dat", "Temi Plus!", "Temi Plus!",
         "Temi per Microsoft® Plus!® (Default directory: \\Win95\\Temi o \\Temi o \\Goodies)", kCd,
         kCd, "Inserimento Temi Plus!", "Modifica Temi", "temi", "temi"),
    ITEM(9, "MP3", "MP3.dat", "~mp3.dat", "MP3", "MP3", "Mp3 (Default directory: \\Goodies\\MP3)",
         kCd, kCd, "Inserimento MP3", "Modifica MP3", "mp3", "mp3"),
    ITEM(10, "Goodies", "Good.dat", "~good.dat", "Goodies", "Goodies",
         "Goodies (Default directory: \\Goodies)", kCd, kCd, "Inserimento Goodies",
         "Modifica Goodies", "good", "good"),
    ITEM(11, "Wads", "Wads.dat", "~wads.dat", "Wads", "Wads", "Wads (Default directory: \\Wads)",
         kCd, kCd, "Inserimento Wads", "Modifica Wads", "wads", "wads"),
    ITEM(12, "Soluzioni", "Sol.dat", "~sol.dat", "Soluzioni", "Soluzioni",
         "Soluzioni (Default directory: \\Soluzioni)", "Numero Vetro CD / ZQK",
         "Numero ZQK / Vetro CD", "Inserimento Soluzioni", "Modifica Soluzioni", "sol", "sol"),
    ITEM(13, "Cheats", "Cheats.dat", "~cheats.dat", "Cheats", "Cheats (WQZ page's / DuNeRaZo's pages)",
         "Cheats", kZqk, kZqk, "Inserimento Cheats", "Modifica Cheats", "cheats", "cheats"),
    ITEM(14, "Drivers", "Drivers.dat", "~drivers.dat", "Drivers", "Drivers",
         "Drivers  (Default directory: \\Drivers)", kCd, kCd, "Inserimento Drivers",
         "Modifica Drivers", "drivers", "drivers"),
    ITEM(15, "Trainers", "Train.dat", "~train.dat", "Trainers", "Trainers",
         "Trainers (Default directory: \\Patch\\Trainers o \\Goodies\\Trainers)", kCd, kCd,
         "Inserimento Trainers", "Modifica Trainers", "train", "train"),
    ITEM(16, "Facce da ZQK", "Facce.dat", "~facce.dat", "Facce da ZQK", "Facce da ZQK",
         "Facce da ZQK (Default directory: \\Facce da ZQK o \\Faccezqk)", kCd, kCd,
         "Inserimento Facce da ZQK", "Modifica Facce da ZQK", "facce", "facce"),
    ITEM(17, "Speciali e varie", "Spec.dat", "~spec.dat", "Speciali e vari", "Speciali e vari",
         "Speciali e vari", kCd, kCd, "Inserimento Speciali e varie", "Modifica Speciali e varie",
         "spec", "spec"),
}};

#undef ITEM

}  // namespace

const LayoutInfo& layoutInfo(Layout layout)
{
    return kLayouts[static_cast<int>(layout)];
}

const std::array<Category, kCategoryCount>& CategoryTable()
{
    return kTable;
}

QString Category::searchSection() const
{
    return QStringLiteral("      «") + name() + QStringLiteral("»");
}

QString Category::chooserCaption() const
{
    return QStringLiteral("       ") + name();
}
