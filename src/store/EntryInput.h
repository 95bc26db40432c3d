#pragma once
// Turning what the user typed in the entry dialog into a record.
//
// Texts are cut to their field widths (title 141, publisher 100, note 1000
// bytes, a note line break being the two bytes CR LF); numbers are the
// NumericValue of their text rounded half to even. What cannot be stored
// faithfully is refused instead of altered: a number outside the 16-bit range,
// or a character the code page has no byte for. The caller then shows the
// problems and lets the user correct the dialog; nothing is written.
#include "CategoryTable.h"
#include "Record.h"

#include <QString>
#include <QStringList>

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
};

// What the problems call the fields: the entry dialog's boxes by default.
// The noun is feminine in both uses ("casella", "colonna"). The dialog names
// the number by its category's label; "Numero" is the field's name for all.
struct EntryLabels {
    QString noun = QStringLiteral("casella");
    QString title = fieldLabel(Field::Title);
    QString number = fieldLabel(Field::Number);
    QString vote = fieldLabel(Field::Vote);
    QString publisher = fieldLabel(Field::Publisher);
    QString note = fieldLabel(Field::Note);
};

// Fields the user left as they were offered: these keep the stored record's
// bytes exactly, whatever the box made of them.
struct KeptFields {
    bool title = false;
    bool publisher = false;
    bool note = false;
    bool flag = false;
};

struct Composition {
    Record record;
    QStringList problems;   // one text per box that cannot be stored; empty when all can
    // One text per box whose text was cut to its field's width with more than
    // blanks beyond it. The entry dialog stores the cut text; the import refuses.
    QStringList overlong;
    bool ok() const { return problems.isEmpty(); }
};

// The record of `layout` that `typed` describes, its TitleField ending in the
// 9 characters of `tag`. `numberLabel` names the number box in the problems.
// `stored` (modify only) supplies the bytes of the fields in `kept`.
Composition composeEntry(Layout layout, const EntryTexts& typed, const QByteArray& tag,
                         const QString& numberLabel, const Record* stored = nullptr, KeptFields kept = {});
// The same for a new record, the problems naming the fields by `labels`.
Composition composeEntry(Layout layout, const EntryTexts& typed, const QByteArray& tag, const EntryLabels& labels);

// The message that lists a composition's problems.
QString problemsMessage(const QStringList& problems);
