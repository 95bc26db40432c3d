/*
 * Turns a Commit into the text of the commit record and back. encode() writes the header, the
 * operation, the file and write lines, then an end line sealed over everything before it; decode()
 * walks the same lines and accepts the record only when seal and line count agree. Fields are
 * separated by single spaces, which works because names and paths are percent-encoded and written
 * bytes are base64. kOpForms drives both directions of the operation line, so a new operation
 * needs its row there.
 */
#include "Journal.h"

#include "CategoryTable.h"
#include "ContentHash.h"

#include <QList>
#include <array>

namespace Journal {

namespace {

const QByteArray kMagic = "discario commit ";

// Version 1's checksum of the record.
quint32 crc32(const QByteArray& bytes)
{
    // Built once, on first use, with an entry for each byte value, so that an input byte costs one
    // lookup instead of eight shifts.
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 i = 0; i < 256; ++i) {
            quint32 c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    quint32 c = 0xFFFFFFFFu;
    for (const char b : bytes)
        c = table[(c ^ static_cast<unsigned char>(b)) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

QByteArray hex(quint64 value, int digits)
{
    // Pads to a fixed width in lower case: 0x1f with 8 digits gives 0000001f. decode() compares
    // seals byte by byte, so case and width matter.
    return QByteArray::number(value, 16).rightJustified(digits, '0');
}

// The record's own checksum, as its version writes it.
QByteArray sealOf(int version, const QByteArray& bytes)
{
    return version == 1 ? hex(crc32(bytes), 8) : hex(ContentHash::of(bytes), 16);
}

QByteArray escaped(const QString& text)
{
    // Spaces, line feeds and percent signs are encoded, so a text cannot split a field or a line:
    // "Side A" becomes Side%20A.
    return text.toUtf8().toPercentEncoding("/~.-_");
}

QString unescaped(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

bool category(const QByteArray& field, int* cat)
{
    // A field that is no number, or lies outside 0 to kCategoryCount - 1, is refused, though *cat
    // has been overwritten by then.
    bool ok = false;
    *cat = field.toInt(&ok);
    return ok && *cat >= 0 && *cat < kCategoryCount;
}

bool count(const QByteArray& field, qint64* n)
{
    bool ok = false;
    *n = field.toLongLong(&ok);
    return ok && *n >= 0;
}

// Each operation's code in the record and the subjects that follow it, in
// this order: category, to, count, subject.
struct OpForm {
    Operation::Code code;
    const char* name;
    bool cat, to, count, subject;
};
// The flags also give the field count decodeOperation() demands: move has category, to and
// subject, so 2 + 3 = 5 fields.
constexpr OpForm kOpForms[] = {
    {Operation::Code::Add, "add", true, false, false, true},
    {Operation::Code::Modify, "modify", true, false, false, true},
    {Operation::Code::Copy, "copy", true, false, false, true},
    {Operation::Code::Move, "move", true, true, false, true},
    {Operation::Code::Remove, "remove", true, false, false, true},
    {Operation::Code::Import, "import", false, false, true, true},
    {Operation::Code::Renumber, "renumber", false, false, false, false},
};

QByteArray categoryField(int cat)
{
    // The leading :: is needed: the category() of this namespace parses a field and hides the
    // global one.
    return escaped(::category(cat).name());
}

bool categoryNamed(const QByteArray& field, int* cat)
{
    const QString name = unescaped(field);
    // The record holds the category's name, not its number; a name the table lacks makes the line,
    // and with it the record, unreadable.
    for (const Category& c : CategoryTable())
        if (c.name() == name) {
            *cat = c.panelIndex;
            return true;
        }
    return false;
}

QByteArray encodeOperation(const Operation& op)
{
    for (const OpForm& form : kOpForms) {
        if (form.code != op.code)
            continue;
        QByteArray line = QByteArray("op ") + form.name;
        if (form.cat)
            line += ' ' + categoryField(op.cat);
        if (form.to)
            line += ' ' + categoryField(op.to);
        if (form.count)
            line += ' ' + QByteArray::number(op.count);
        if (form.subject)
            line += ' ' + escaped(op.subject);
        return line + '\n';
    }
    return QByteArray();  // no operation: no line
}

bool decodeOperation(const QList<QByteArray>& f, Operation* op)
{
    for (const OpForm& form : kOpForms) {
        if (f[1] != form.name)
            continue;
        if (f.size() != 2 + form.cat + form.to + form.count + form.subject)
            return false;
        qsizetype at = 2;
        // Filled apart and copied only once the fields have parsed, so a refused line leaves *op
        // as it was.
        Operation o;
        o.code = form.code;
        if ((form.cat && !categoryNamed(f[at++], &o.cat)) || (form.to && !categoryNamed(f[at++], &o.to)) ||
            (form.count && !count(f[at++], &o.count)))
            return false;
        if (form.subject)
            o.subject = unescaped(f[at]);
        *op = o;
        return true;
    }
    return false;
}

}  // namespace

QByteArray encode(const Commit& record)
{
    QByteArray out = kMagic + QByteArray::number(record.version) + '\n';
    // Version 1 gets its "what" line even when the phrase is empty; version 2 gets no line for an
    // operation of code None.
    out += record.version == 1 ? "what " + escaped(record.operation.phrase) + '\n' : encodeOperation(record.operation);
    for (const Entry& e : record.entries)
        out += "file " + QByteArray::number(e.cat) + ' ' + QByteArray::number(e.bytes) + ' ' +
               (record.version == 1 ? escaped(e.identity) : hex(e.checksum, 16)) + ' ' + escaped(e.temp) + ' ' +
               escaped(e.target) + '\n';
    for (const Write& w : record.writes)
        out += "write " + QByteArray::number(w.cat) + ' ' + QByteArray::number(w.offset) + ' ' + (w.make ? '1' : '0') +
               ' ' + escaped(w.target) + ' ' + w.bytes.toBase64() + '\n';
    // The operation line is not counted; only the checksum covers it.
    const size_t lines = record.entries.size() + record.writes.size();
    // The checksum is taken of out before the end line is appended, the same bytes decode() cuts
    // out with left(at).
    out += "end " + QByteArray::number(static_cast<qulonglong>(lines)) + ' ' + sealOf(record.version, out) + '\n';
    return out;
}

bool decode(const QByteArray& bytes, Commit* record)
{
    *record = Commit();
    qsizetype at = 0;
    bool first = true;
    while (at < bytes.size()) {
        const qsizetype end = bytes.indexOf('\n', at);
        if (end < 0)
            return false;  // a line cut short
        const QByteArray line = bytes.mid(at, end - at);
        const QList<QByteArray> f = line.split(' ');
        // Commit() starts out as version 2 and the header line sets the real one, so this holds
        // from the second line on.
        const bool v1 = record->version == 1;
        if (first) {
            if (line == kMagic + '1' || line == kMagic + '2')
                record->version = line.back() - '0';
            else
                return false;
            first = false;
        } else if (f[0] == "what" && f.size() == 2 && v1) {
            record->operation.phrase = unescaped(f[1]);
        } else if (f[0] == "op" && f.size() >= 2 && !v1) {
            if (!decodeOperation(f, &record->operation))
                return false;
        } else if (f[0] == "file" && f.size() == 6) {
            Entry e;
            bool okSum = true;
            if (!category(f[1], &e.cat) || !count(f[2], &e.bytes))
                return false;
            // Version 1 knows the temporary file by its identity, version 2 by a checksum that
            // must fill exactly 16 characters.
            if (v1)
                e.identity = unescaped(f[3]);
            else
                e.checksum = f[3].size() == 16 ? f[3].toULongLong(&okSum, 16) : (okSum = false, 0);
            if (!okSum)
                return false;
            e.temp = unescaped(f[4]);
            e.target = unescaped(f[5]);
            record->entries.push_back(e);
        } else if (f[0] == "write" && f.size() == 6 && !v1) {
            Write w;
            if (!category(f[1], &w.cat) || !count(f[2], &w.offset) || (f[3] != "0" && f[3] != "1"))
                return false;
            w.make = f[3] == "1";
            w.target = unescaped(f[4]);
            // A character outside base64 refuses the record, and so does an empty result: a write
            // line has to carry bytes.
            const auto decoded = QByteArray::fromBase64Encoding(f[5], QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.isEmpty())
                return false;
            w.bytes = *decoded;
            record->writes.push_back(w);
        } else if (f[0] == "end" && f.size() == 3) {
            bool okCount = false;
            const qulonglong lines = f[1].toULongLong(&okCount);
            // The end line must be the last one: the right count, nothing after its line feed, and
            // the seal of all bytes before it.
            return okCount && lines == record->entries.size() + record->writes.size() && end + 1 == bytes.size() &&
                   f[2] == sealOf(record->version, bytes.left(at));
        } else {
            return false;
        }
        at = end + 1;
    }
    return false;  // no "end" line
}

}  // namespace Journal
