#pragma once
// Turning what the user typed in the entry dialog into a record.
//
// Texts are cut to their field widths (title 141, publisher 100, note 1000
// bytes, a note line break being the two bytes CR LF); numbers are the
// NumericValue of their text rounded half to even. What cannot be stored
// faithfully is refused instead of altered: a number outside the 16-bit range,
// or a character the code page has no byte for. The composition says which
// field and why; the caller words it (the entry dialog by its boxes, the
// import by its columns) and lets the user correct it; nothing is written.
#include "CategoryTable.h"
#include "Record.h"

#include <QString>

#include <optional>
#include <vector>

// What the boxes of one layout of the entry dialog hold. The note has LF line
// breaks, as a text box gives it, unless noteAsStored says it already has
// the line breaks it is to be stored with (the import's notes, which may
// hold lone CR and LF bytes that must stay as they are).
struct EntryTexts {
    QString title;
    QString number;
    QString vote;
    QString publisher;
    QString note;
    bool flag = false;
    bool noteAsStored = false;
    // The flag's stored value itself, when the caller has one (the import
    // reads any 16-bit value); otherwise `flag` is stored as -1 or 0.
    std::optional<qint16> flagAsStored;
};

// Fields the user left as they were offered: these keep the stored record's
// bytes exactly, whatever the box made of them.
struct KeptFields {
    bool title = false;
    bool publisher = false;
    bool note = false;
    bool flag = false;
};

// One field whose text cannot be stored as it is.
struct EntryProblem {
    enum class Kind {
        Unencodable,  // `characters` have no byte in the code page
        OutOfRange,   // the number `text` lies outside -32768 to 32767
        TooLong,      // `length` bytes up to the last that is no blank, for a field of `width`
    };
    Field field = Field::Title;
    Kind kind = Kind::Unencodable;
    QString text;                      // OutOfRange: the text without the blanks around it
    std::vector<char32_t> characters;  // Unencodable: each once, in the order they come
    qsizetype length = 0;
    int width = 0;
};

struct Composition {
    Record record;
    std::vector<EntryProblem> problems;  // one per field that cannot be stored; empty when all can
    // One per field whose text was cut to its width with more than blanks
    // beyond it. The entry dialog stores the cut text; the import refuses.
    std::vector<EntryProblem> overlong;
    bool ok() const { return problems.empty(); }
};

// The record of `layout` that `typed` describes, its TitleField ending in the
// 9 characters of `tag`. `stored` (modify only) supplies the bytes of the
// fields in `kept`.
Composition composeEntry(Layout layout, const EntryTexts& typed, const QByteArray& tag, const Record* stored = nullptr,
                         KeptFields kept = {});

// The characters of an Unencodable problem as messages show them: each in
// double quotes with its code point, so that invisible ones can be found too,
// separated by commas ("\"Ω\" (U+03A9), \"☃\" (U+2603)").
QString shownCharacters(const std::vector<char32_t>& characters);
