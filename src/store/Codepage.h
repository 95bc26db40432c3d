#pragma once
// Windows-1252, the code page of every text in the category files.
//
// The mapping is a fixed 256-entry table built once from Qt's codec. The five
// byte values Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map
// to the C1 control characters of the same value, so every byte 0-255 decodes
// to a distinct character and encodes back to itself: rewriting a record never
// alters a byte the user did not edit.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace Codepage {

// Decodes n bytes.
QString decode(const char* bytes, qsizetype n);
inline QString decode(const QByteArray& bytes)
{
    return decode(bytes.constData(), bytes.size());
}

// The character a byte decodes to.
char16_t toUnicode(unsigned char byte);

// Encodes text. Characters the code page cannot hold become '?' and, when
// `unencodable` is given, are collected there (each once, in order of first
// appearance) so the caller can tell the user instead of losing them silently.
QByteArray encode(QStringView text, QString* unencodable = nullptr);

// True when every character of text has a byte in the code page.
bool canEncode(QStringView text);

// The byte of one character, -1 when the code page has none.
int byteOf(char32_t character);

// True for the five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F,
// 0x90, 0x9D), which decode to the C1 control of the same value.
bool isUndefined(unsigned char byte);

// Case folding of a byte, for case-insensitive matching of stored texts:
// the byte of the folded character when it has one, otherwise the byte itself.
unsigned char foldByte(unsigned char byte);

}  // namespace Codepage
