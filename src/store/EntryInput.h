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
// breaks, as a text box gives it.
struct EntryTexts {
    QString title;
    QString number;
    QString vote;
    QString publisher;
    QString note;
    bool flag = false;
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
    bool ok() const { return problems.isEmpty(); }
};

// The record of `layout` that `typed` describes, its TitleField ending in the
// 9 characters of `tag`. `numberLabel` names the number box in the problems.
// `stored` (modify only) supplies the bytes of the fields in `kept`.
Composition composeEntry(Layout layout, const EntryTexts& typed, const QByteArray& tag,
                         const QString& numberLabel, const Record* stored = nullptr, KeptFields kept = {});

// The message that lists a composition's problems.
QString problemsMessage(const QStringList& problems);
