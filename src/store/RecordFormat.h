#pragma once
// The byte format of a category file's records (docs/file-format.md), as
// constants only: every width and offset is written here once and the rest
// follows from them. A record is its fields in the order below with no gaps;
// fieldOffsets() says which of the optional ones each layout has.
//
//   Title      kTitleFieldWidth  141 characters of title, then the 9-character tag
//   Number     kInt16Width       signed 16-bit, little-endian
//   Vote       kInt16Width       optional
//   Publisher  kPublisherWidth   optional
//   Note       kNoteWidth
//   Flag       kInt16Width       optional; -1 true, 0 false
//
// Texts are blank-filled single bytes in the code page, never terminated.

#include <cstdint>

// The flag is a 16-bit truth value, -1 (every bit set) true and 0 false, and
// the program writes nothing else. A file may still hold another value (one
// written elsewhere, or an import's "&H0001" cell), and the program's readers
// differ in what they make of it, each for the reason given.
constexpr std::int16_t kFlagTrue = -1;
constexpr std::int16_t kFlagFalse = 0;

// What a ticked or clear check box stores.
constexpr std::int16_t flagStored(bool ticked)
{
    return ticked ? kFlagTrue : kFlagFalse;
}

// Read as a truth value (the main window's grey check box, the HTML page's
// "sì"), only true is true: a stray 1 shows clear, as the catalogue has
// always shown it.
constexpr bool flagIsTrue(std::int16_t flag)
{
    return flag == kFlagTrue;
}

// The entry dialog's check box, which has only two states, starts ticked for
// any value but false, so a stray value shows as set where the user can
// clear it; left as offered, a modify keeps the stored value.
constexpr bool flagTicksEntryBox(std::int16_t flag)
{
    return flag != kFlagFalse;
}

// Whether the flag is one of the two values the program writes. Only these
// have a word ("sì", "no"); any other is told by its value (the CSV's "&H"
// cell, check's odd numbers), so an export imported again gives it back.
constexpr bool flagIsPlain(std::int16_t flag)
{
    return flag == kFlagTrue || flag == kFlagFalse;
}

// The five record layouts. A category's FormKind is its layout's value, so
// the value is also the entry dialog's layout index.
enum class Layout { Review = 0, Preview = 1, Hardware = 2, Demo = 3, Item = 4 };
constexpr int kLayoutCount = 5;

constexpr int kTitleWidth = 141;
constexpr int kTagWidth = 9;
constexpr int kTitleFieldWidth = kTitleWidth + kTagWidth;
constexpr int kInt16Width = 2;
constexpr int kPublisherWidth = 100;
constexpr int kNoteWidth = 1000;

static_assert(kTitleFieldWidth == 150);

// Byte offsets of the fields of one layout, -1 where it lacks the field, and
// the record's length.
struct FieldOffsets {
    int recordLength;
    int number;
    int vote;
    int publisher;
    int note;
    int flag;

    constexpr bool hasVote() const { return vote >= 0; }
    constexpr bool hasPublisher() const { return publisher >= 0; }
    constexpr bool hasFlag() const { return flag >= 0; }
};

// Lays out a record with the optional fields asked for, in file order.
constexpr FieldOffsets fieldsWith(bool vote, bool publisher, bool flag)
{
    FieldOffsets f{};
    int at = kTitleFieldWidth;
    auto take = [&at](bool present, int width) {
        if (!present)
            return -1;
        const int offset = at;
        at += width;
        return offset;
    };
    f.number = take(true, kInt16Width);
    f.vote = take(vote, kInt16Width);
    f.publisher = take(publisher, kPublisherWidth);
    f.note = take(true, kNoteWidth);
    f.flag = take(flag, kInt16Width);
    f.recordLength = at;
    return f;
}

// Which optional fields each layout has: the one place that says so.
constexpr FieldOffsets fieldOffsets(Layout layout)
{
    switch (layout) {
    case Layout::Review: return fieldsWith(true, true, true);
    case Layout::Preview: return fieldsWith(false, true, false);
    case Layout::Hardware: return fieldsWith(true, true, false);
    case Layout::Demo: return fieldsWith(false, false, true);
    case Layout::Item: break;
    }
    return fieldsWith(false, false, false);
}

// The lengths and offsets existing files have; a change above that moves one
// of them would make every such file unreadable.
namespace FormatCheck {
constexpr bool laidOut(Layout l, int length, int number, int vote, int publisher, int note, int flag)
{
    const FieldOffsets f = fieldOffsets(l);
    return f.recordLength == length && f.number == number && f.vote == vote && f.publisher == publisher &&
           f.note == note && f.flag == flag;
}
static_assert(laidOut(Layout::Review, 1256, 150, 152, 154, 254, 1254));
static_assert(laidOut(Layout::Preview, 1252, 150, -1, 152, 252, -1));
static_assert(laidOut(Layout::Hardware, 1254, 150, 152, 154, 254, -1));
static_assert(laidOut(Layout::Demo, 1154, 150, -1, -1, 152, 1152));
static_assert(laidOut(Layout::Item, 1152, 150, -1, -1, 152, -1));
}  // namespace FormatCheck
