#include "Journal.h"

#include "CategoryTable.h"

#include <QList>
#include <array>

namespace Journal {

namespace {

const QByteArray kMagic = "discario commit 1";

quint32 crc32(const QByteArray& bytes)
{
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

QByteArray escaped(const QString& text)
{
    return text.toUtf8().toPercentEncoding("/~.-_");
}

QString unescaped(const QByteArray& field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field));
}

}  // namespace

QByteArray encode(const Commit& record)
{
    QByteArray out = kMagic + '\n';
    out += "what " + escaped(record.what) + '\n';
    for (const Entry& e : record.entries)
        out += "file " + QByteArray::number(e.cat) + ' ' + QByteArray::number(e.bytes) + ' ' + escaped(e.identity) +
               ' ' + escaped(e.temp) + ' ' + escaped(e.target) + '\n';
    out += "end " + QByteArray::number(static_cast<qulonglong>(record.entries.size())) + ' ' +
           QByteArray::number(crc32(out), 16).rightJustified(8, '0') + '\n';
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
        if (first) {
            if (line != kMagic)
                return false;
            first = false;
        } else if (f[0] == "what" && f.size() == 2) {
            record->what = unescaped(f[1]);
        } else if (f[0] == "file" && f.size() == 6) {
            Entry e;
            bool okCat = false, okBytes = false;
            e.cat = f[1].toInt(&okCat);
            e.bytes = f[2].toLongLong(&okBytes);
            if (!okCat || !okBytes || e.cat < 0 || e.cat >= kCategoryCount || e.bytes < 0)
                return false;
            e.identity = unescaped(f[3]);
            e.temp = unescaped(f[4]);
            e.target = unescaped(f[5]);
            record->entries.push_back(e);
        } else if (f[0] == "end" && f.size() == 3) {
            bool okCount = false;
            const qulonglong count = f[1].toULongLong(&okCount);
            return okCount && count == record->entries.size() && end + 1 == bytes.size() &&
                   f[2] == QByteArray::number(crc32(bytes.left(at)), 16).rightJustified(8, '0');
        } else {
            return false;
        }
        at = end + 1;
    }
    return false;  // no "end" line
}

}  // namespace Journal
