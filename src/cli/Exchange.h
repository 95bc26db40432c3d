#pragma once
// The exchange format of export and import (docs/exchange-format.md): how a
// stored record becomes a CSV row and a CSV row a record, byte for byte.
//
// Text fields: trailing blanks are the field's filling and are left out; the
// pair CR LF is a line break; a lone CR, a lone LF and NUL, which a cell
// cannot show apart from a line break or at all, are written as the symbols
// ␍ ␊ ␀ (U+240D, U+240A, U+2400), which the code page cannot hold and so
// never stand for themselves. Every other byte is its Windows-1252 character,
// the five undefined ones as the C1 controls of the same value. Importing
// reverses this; there every line break of the cell (CR LF, LF or CR alone)
// is stored as CR LF, as the program stores the lines of a note.
#include "store/CategoryTable.h"
#include "store/FieldBytes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace Csv {
struct Row;
}

namespace Exchange {

enum Column { kCategory, kTitle, kNumber, kVote, kPublisher, kNote, kFlag, kColumnCount };
// "category", "title", ...: the header row export writes names the columns in
// this order.
const char* columnName(int column);
QByteArray headerRow();  // with its CR LF

// The column as the program's own labels name the field, for messages:
// "Sezione", "Titolo", "Numero", "Voto", "Distributore / Casa produttrice",
// "Note", and the flag by both check box captions, for a file's columns
// whatever category a row names (its header).
QString columnLabel(int column);
// The same in a row of `layout`: the flag by the layout's own caption, or by
// the column's name ("flag") in a layout without one.
QString columnLabel(int column, Layout layout);

// The column a header cell names, -1 when none: the English name or the
// program's label (and, for the number, any category's number label, for
// the flag either check box caption); letter case and blanks around aside.
int columnByHeader(QStringView cell);

// Whether records of the layout have the column's field.
bool hasColumn(Layout layout, int column);

// Where each column stands in a file's rows, as its header names them.
struct Columns {
    std::array<int, kColumnCount> at;  // field index, -1 when the file lacks the column
    int named = 0;                     // fields up to the last named one
    Columns() { at.fill(-1); }
    // The export's own order.
    static Columns standard();
    // The column field `field` holds, -1 when the header names none there.
    int columnAt(int field) const;
};

// The category that `name` names, -1 when none: its name, tab caption or
// file name (with or without ".dat"), letter case and blanks around aside.
int categoryByName(QStringView name);
// The category names, for messages.
QString categoryNames();

// Identifies a stored entry by every byte but its tag: two records of one
// category with the same key hold the same entry (128 bits of two hashes, so
// that two different entries sharing one is not to be expected).
struct EntryKey {
    size_t a = 0, b = 0;
    friend bool operator==(const EntryKey&, const EntryKey&) = default;
};
inline size_t qHash(const EntryKey& k, size_t seed = 0)
{
    return k.a ^ seed;
}
// `record` is `length` bytes of one category's layout.
EntryKey entryKey(const char* record, qsizetype length);

// The two directions of one mapping. appendRow: the CSV row of one stored
// record (recordLength bytes of category `cat`), CR LF at its end; columns
// the layout lacks stay empty. recordFromRow: the record a data row stands
// for, as the import composes it with the entry dialog's rules, written
// straight from the row's bytes into `record` (room for kLongestRecord
// bytes), its tag left blank for the caller to number.
//
// recordFromRow returns the row's category, or -1 for a row it does not
// take: one with a problem, or with a cell only the wording reading reads
// (a number with a point, a comma or an exponent, a flag other than the
// plain words, blanks around a category's name, a text that is a
// spreadsheet's error value, which is warned about...). That reading (QString
// cells, composeEntry) gives the same bytes for every row this one takes,
// and words what is wrong with the others. `windows1252`: the row's text is
// in the code page already, not UTF-8.
constexpr int kLongestRecord = fieldsWith(true, true, true).recordLength;
void appendRow(QByteArray& out, int cat, const char* record);
int recordFromRow(const Csv::Row& row, const Columns& columns, bool windows1252, char* record);

// A stored text (n bytes, trailing blanks dropped) as a CSV field.
void appendStoredText(QByteArray& out, const char* bytes, qsizetype n);

// The characters a cell stands for in the file (see above), ready for the
// code page.
QString storedFromCell(const QString& cell);

// The flag cell of a stored flag: "sì" (-1), "no" (0), any other value as
// &H and four hexadecimal digits (the program reads it as false).
QByteArray flagCell(qint16 flag);
// Back: sì/si/vero/true/x/1/-1, no/falso/false/0 or empty, &H and up to four
// hexadecimal digits; letter case and blanks around aside. Empty when none.
std::optional<qint16> flagFromCell(QStringView cell);

// Whether the cell is, exactly, one of the values a spreadsheet writes in
// place of a formula it could not work out: #NAME?, #VALUE!, #DIV/0!, #REF!,
// #N/A, #NUM!, #NULL! (#SPILL!, #CALC!), their Italian forms #NOME?,
// #VALORE!, #RIF!, #N/D, #NULLO! (#ESPANSIONE!), and LibreOffice's Err: with
// a three-digit code (Err:502). These are ASCII, the same bytes in UTF-8 and
// Windows-1252. Only a cell starting with '#' or 'E' is looked up, so that
// the test costs a text cell of import's quick reading next to nothing.
bool isSpreadsheetErrorValue(QByteArrayView cell);
inline bool isSpreadsheetError(QByteArrayView cell)
{
    return !cell.isEmpty() && (cell.front() == '#' || cell.front() == 'E') && isSpreadsheetErrorValue(cell);
}

// True when the cell is empty or holds nothing but a number as the program
// reads one: blanks, tabs and line feeds anywhere, an optional sign, digits
// with at most one decimal point, an optional exponent (E or D), or &H / &O
// and hexadecimal / octal digits.
bool isNumberText(QStringView cell);

}  // namespace Exchange
