/*
 * Converts between bytes and UTF-16 through one set of tables, built on first use and only read
 * afterwards. Decoding is a plain index by byte value. Encoding looks a character up in a small
 * array when it lies below U+0100 and falls back to a hash map otherwise. Case folding is worked
 * out in advance for each byte, so matching stored text needs no decoding.
 */
#include "Codepage.h"

#include <QStringDecoder>
#include <array>
#include <unordered_map>

namespace {

struct Tables {
    std::array<char16_t, 256> toUnicode{};
    std::unordered_map<char16_t, unsigned char> fromUnicode;
    // The byte of each character below U+0100, -1 where there is none: most
    // characters of a text, looked up without hashing.
    std::array<short, 256> fromLatin{};
    std::array<unsigned char, 256> fold{};

    Tables()
    {
        QStringDecoder decoder("windows-1252");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            const QString s = decoder.isValid() ? decoder.decode(QByteArrayView(&byte, 1)) : QString();
            // Anything but exactly one decoded character counts as undefined, so without a working
            // decoder every byte simply maps to itself.
            char16_t u = (s.size() == 1) ? s.at(0).unicode() : char16_t(0xFFFD);
            if (u == 0xFFFD)
                u = static_cast<char16_t>(b);  // undefined in the code page: keep the byte value
            toUnicode[b] = u;
            fromUnicode.emplace(u, static_cast<unsigned char>(b));
        }
        fromLatin.fill(-1);
        // Derived from the finished map, so both lookups agree. U+00E9 gets byte 0xE9, while
        // U+0080 stays -1 because byte 0x80 decodes to U+20AC, which only the map holds.
        for (const auto& [u, b] : fromUnicode)
            if (u < 256)
                fromLatin[u] = b;
        // Needs the complete reverse map, hence a second pass. Byte 0x9F (U+0178) folds to U+00FF
        // and becomes 0xFF; byte 0xB5 folds to U+03BC, which has no byte, and stays 0xB5.
        for (int b = 0; b < 256; ++b) {
            const char16_t folded = QChar(toUnicode[b]).toCaseFolded().unicode();
            const auto it = fromUnicode.find(folded);
            fold[b] = it != fromUnicode.end() ? it->second : static_cast<unsigned char>(b);
        }
    }
};

const Tables& tables()
{
    static const Tables t;
    return t;
}

}  // namespace

namespace Codepage {

char16_t toUnicode(unsigned char byte)
{
    return tables().toUnicode[byte];
}

QString decode(const char* bytes, qsizetype n)
{
    const auto& map = tables().toUnicode;
    QString out(n, Qt::Uninitialized);
    QChar* dst = out.data();
    for (qsizetype i = 0; i < n; ++i)
        dst[i] = QChar(map[static_cast<unsigned char>(bytes[i])]);
    return out;
}

QByteArray encode(QStringView text, QString* unencodable)
{
    const Tables& t = tables();
    const auto& map = t.fromUnicode;
    QByteArray out(text.size(), Qt::Uninitialized);
    char* dst = out.data();
    // One byte comes out for each UTF-16 unit, which is why the output can be sized beforehand. A
    // character above U+FFFF is two units, so it yields two question marks and its halves are
    // collected separately.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        if (u < 256 && t.fromLatin[u] >= 0) {
            dst[i] = static_cast<char>(t.fromLatin[u]);
            continue;
        }
        const auto it = map.find(u);
        if (it != map.end()) {
            dst[i] = static_cast<char>(it->second);
        } else {
            dst[i] = '?';
            if (unencodable && !unencodable->contains(QChar(u)))
                unencodable->append(QChar(u));
        }
    }
    return out;
}

bool canEncode(QStringView text)
{
    const Tables& t = tables();
    for (QChar c : text)
        if (!(c.unicode() < 256 && t.fromLatin[c.unicode()] >= 0) && !t.fromUnicode.count(c.unicode()))
            return false;
    return true;
}

int byteOf(char32_t character)
{
    const Tables& t = tables();
    if (character < 256)
        return t.fromLatin[character];
    // Must come before the cast below, which would cut U+100E9 down to U+00E9 and report a byte
    // for the wrong character.
    if (character > 0xFFFF)
        return -1;
    const auto it = t.fromUnicode.find(static_cast<char16_t>(character));
    return it != t.fromUnicode.end() ? it->second : -1;
}

bool isUndefined(unsigned char byte)
{
    const char16_t u = toUnicode(byte);
    // Tests the decoded character, not the byte: 0x80 decodes to U+20AC and is defined, 0x81
    // decodes to U+0081 and is not.
    return u >= 0x80 && u < 0xA0;
}

unsigned char foldByte(unsigned char byte)
{
    return tables().fold[byte];
}

}  // namespace Codepage
