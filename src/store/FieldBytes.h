#pragma once
// How a record's fields lie in its bytes: every number a signed 16-bit
// little-endian integer, every text filled out to its width with blanks.
// Inline, because the companion's list, search and export and the list
// order read every record of a category through them.
#include <QtGlobal>

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The signed 16-bit little-endian number stored at p.
inline qint16 readInt16(const char* p)
{
    const auto lo = static_cast<unsigned char>(p[0]);
    const auto hi = static_cast<unsigned char>(p[1]);
    return static_cast<qint16>(static_cast<quint16>(lo | (hi << 8)));
}

// Stores v at p as readInt16 reads it.
inline void writeInt16(char* p, qint16 v)
{
    const auto u = static_cast<quint16>(v);
    p[0] = static_cast<char>(u & 0xFF);
    p[1] = static_cast<char>(u >> 8);
}

// The length of a stored text of n bytes without the blanks that fill it:
// trailing blanks are filling, never part of the text.
inline qsizetype trimmedLength(const char* bytes, qsizetype n)
{
    // Most of a field is its blank filling: 64 bytes at a time first, then
    // 16, then 8, then one by one.
#if defined(__SSE2__)
    const __m128i blanks = _mm_set1_epi8(' ');
    auto blank16 = [&](const char* p) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), blanks);
    };
    while (n >= 64) {
        const char* p = bytes + n - 64;
        const __m128i all = _mm_and_si128(_mm_and_si128(blank16(p), blank16(p + 16)),
                                          _mm_and_si128(blank16(p + 32), blank16(p + 48)));
        if (_mm_movemask_epi8(all) != 0xFFFF)
            break;
        n -= 64;
    }
    while (n >= 16 && _mm_movemask_epi8(blank16(bytes + n - 16)) == 0xFFFF)
        n -= 16;
#endif
    while (n >= 8 && std::memcmp(bytes + n - 8, "        ", 8) == 0)
        n -= 8;
    while (n > 0 && bytes[n - 1] == ' ')
        --n;
    return n;
}
