#pragma once
// One record of any layout, as raw bytes for its texts and integers for its
// numbers. Texts stay in the file's code page until shown, so reading and
// writing a record back never changes a byte.
//
// The same struct serves as the per-category record buffer and as the
// TransferRecord of copy and move: fields a layout lacks stay 0 or blank and
// are simply not written by encode().
#include "CategoryTable.h"
#include "FieldBytes.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

struct Record {
    QByteArray title = QByteArray(kTitleFieldWidth, ' ');  // the TitleField (tag included)
    qint16 number = 0;
    qint16 vote = 0;
    QByteArray publisher = QByteArray(kPublisherWidth, ' ');
    QByteArray note = QByteArray(kNoteWidth, ' ');
    qint16 flag = kFlagFalse;  // kFlagTrue or kFlagFalse as written; a file may hold any value

    // Reads a record of `layout` from exactly recordLength bytes.
    static Record decode(Layout layout, const char* bytes);
    // Writes the fields `layout` has into exactly recordLength bytes.
    void encode(Layout layout, char* out) const;
    QByteArray encoded(Layout layout) const;

    // Resets every field to blanks and zeros.
    void clear() { *this = Record(); }

    friend bool operator==(const Record&, const Record&) = default;
};

// ---- Field texts ---------------------------------------------------------

// Cuts or fills bytes with blanks to width.
QByteArray fitField(const QByteArray& bytes, int width);

// The decimal text of n, with a leading blank when n >= 0 ("7" -> " 7", -3 -> "-3").
QByteArray NumberText(long long n);

// NumberText(position) cut or filled with blanks to the tag's 9 characters.
QByteArray TagBuffer(long long position);
// The same written to the kTagWidth bytes at `out`, for callers that
// number many records.
void writeTag(char* out, long long position);

// 141 characters of title (cut or blank-filled) followed by the tag of position.
QByteArray TitleField(const QByteArray& title, long long position);

// The first 141 characters of a TitleField without trailing blanks.
QByteArray DisplayTitleBytes(const QByteArray& titleField);
QString DisplayTitle(const QByteArray& titleField);

// A stored text field with its trailing blanks removed, decoded.
QString trimmedText(const QByteArray& field);

// ---- Numbers --------------------------------------------------------------

// The value of the number a text starts with, read the way the catalogue always
// has: blanks, tabs and line feeds are ignored wherever they stand; then an
// optional sign, digits with at most one decimal point, an optional exponent
// (E or D); "&H" and "&O" read hexadecimal and octal. No leading number gives 0.
// *found (when given) tells whether the text starts with a number at all,
// which a value of 0 cannot; *end where the number's last character ends
// (0 without a number), so a caller can tell whether anything follows it.
double NumericValue(QStringView text, bool* found = nullptr, qsizetype* end = nullptr);
double NumericValue(const QByteArray& latin1);

// Rounds to the nearest integer, a half to the even neighbour; empty when the
// result does not fit a signed 16-bit field.
std::optional<qint16> toInt16(double value);

// The record number (from 1) a list item stands for: NumericValue of its tag plus 1.
long long recordNumberOf(const QByteArray& titleField);

// Note texts: the file keeps CR LF line ends, the text boxes plain LF.
QString noteForDisplay(const QString& stored);
QString noteForStorage(const QString& typed);
