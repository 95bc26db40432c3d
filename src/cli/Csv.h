#pragma once
// CSV as RFC 4180 has it: fields separated by commas, rows by CR LF; a field
// holding a comma, a quote, a line break or a control character is put in
// quotes, a quote inside doubled. The reader also takes LF or a lone CR as
// the end of a row, skips empty lines and a UTF-8 byte order mark at the
// start, and reports what breaks the rules instead of guessing. It reads the
// semicolon or the tab as the separator as well, when told (spreadsheets set
// to a language whose decimal sign is the comma write the semicolon).
#include "Io.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QStringList>
#include <vector>

namespace Csv {

// Appends one field (UTF-8 bytes), quoted when it needs to be: when it holds
// a comma, a quote, a control character, or starts or ends with a blank.
void appendField(QByteArray& out, QByteArrayView utf8);

// The offset of the first byte that does not belong to a valid UTF-8
// sequence (overlong forms and surrogates included), -1 when there is none.
qsizetype invalidUtf8At(QByteArrayView bytes);

struct Row {
    long long line = 0;           // the line of the input where the row starts, from 1
    QByteArray data;              // the fields' bytes, one after the other
    std::vector<qsizetype> ends;  // where each field ends in data
    QStringList errors;           // what breaks the rules in this row

    int count() const { return static_cast<int>(ends.size()); }
    // Every field empty, quoted or not, and no rule broken: a spreadsheet's
    // blank row (";;;;;;"), which the import skips like an empty line.
    bool blank() const { return data.isEmpty() && errors.isEmpty(); }
    QByteArrayView field(int i) const
    {
        const qsizetype begin = i == 0 ? 0 : ends[static_cast<size_t>(i - 1)];
        return QByteArrayView(data.constData() + begin, ends[static_cast<size_t>(i)] - begin);
    }
};

class Reader {
public:
    // `source` must outlive the reader. `separator` is ',', ';' or '\t'.
    explicit Reader(ByteSource* source, char separator = ',') : source_(source), separator_(separator) {}

    // The separator the first line names most often, outside quotes: ',',
    // ';' or '\t' (',' when none or a tie). Reads the source's first line and
    // rewinds it.
    static Status detectSeparator(ByteSource* source, char* separator);

    // The next row; false at the end of the input, or when reading failed
    // (*status then says why).
    bool next(Row* row, Status* status);
    // Starts again from the first byte of the source.
    Status rewind();

private:
    int get();  // the next byte, -1 at the end (or after a failure, kept in status_)
    int peek();
    // Appends the bytes up to the next quote, line break (or separator,
    // unquoted) in the buffer; how many.
    qsizetype appendRun(QByteArray* data, bool quoted);
    // next() for a row that lies whole in the buffer and breaks no rule,
    // read at once rather than a byte at a time. False, with nothing read
    // and the row left empty, for any other: next() reads it its own way.
    bool wholeRow(Row* row);

    ByteSource* source_;
    char separator_;
    QByteArray buffer_;
    qsizetype pos_ = 0;
    bool atEnd_ = false;
    bool started_ = false;
    long long line_ = 1;
    Status status_;
};

}  // namespace Csv
