/*
 * Searches a fixed-width title field for a needle, comparing bytes folded through one shared
 * 256-entry table. The constructor encodes and folds the needle once and gathers the raw bytes
 * that can begin a match. matches() then only reads that state: it finds candidate starts, in
 * blocks where SSE2 is available, and checks the remaining bytes at each.
 */
#include "TitleMatcher.h"

#include "CategoryTable.h"
#include "Codepage.h"

#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const std::array<unsigned char, 256>& foldTable()
{
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = Codepage::foldByte(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

}  // namespace

TitleMatcher::TitleMatcher(const QString& needle)
{
    QString missing;
    const QByteArray bytes = Codepage::encode(needle, &missing);
    // The length test also keeps `last` in matches() from going negative.
    impossible_ = !missing.isEmpty() || bytes.size() > kTitleFieldWidth;
    const auto& fold = foldTable();
    folded_.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        folded_[i] = static_cast<char>(fold[static_cast<unsigned char>(bytes[i])]);
    if (!folded_.isEmpty())
        for (int b = 0; b < 256; ++b)
            if (fold[b] == static_cast<unsigned char>(folded_[0]))
                firstBytes_.append(static_cast<char>(b));
}

bool TitleMatcher::matches(const char* titleField) const
{
    if (impossible_)
        return false;
    const qsizetype m = folded_.size();
    if (m == 0)
        return true;
    const auto& fold = foldTable();
    const auto* hay = reinterpret_cast<const unsigned char*>(titleField);
    const auto* pat = reinterpret_cast<const unsigned char*>(folded_.constData());
    const qsizetype last = kTitleFieldWidth - m;  // the last place a match can start

    auto matchesAt = [&](qsizetype i) {
        // Starts at 1 because both callers have already matched the first byte.
        qsizetype k = 1;
        while (k < m && fold[hay[i + k]] == pat[k])
            ++k;
        return k == m;
    };

    qsizetype i = 0;
#if defined(__SSE2__)
    // The needle's own first byte is among the variants, so wanted[0] is set; more than four
    // variants leave the whole search to the scalar loop.
    if (firstBytes_.size() <= 4) {
        __m128i wanted[4];
        const int variants = static_cast<int>(firstBytes_.size());
        for (int v = 0; v < variants; ++v)
            wanted[v] = _mm_set1_epi8(firstBytes_[v]);
        // All sixteen starts must be valid, which also keeps the load inside the field: with last
        // = 20 one block covers 0 to 15 and the scalar loop takes 16 to 20.
        for (; i + 16 <= last + 1; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
            __m128i hit = _mm_cmpeq_epi8(block, wanted[0]);
            for (int v = 1; v < variants; ++v)
                hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, wanted[v]));
            // Each round clears the lowest set bit, so mask 10100 in binary tries i + 2, then i +
            // 4.
            for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0; mask &= mask - 1)
                if (matchesAt(i + __builtin_ctz(mask)))
                    return true;
        }
    }
#endif
    for (; i <= last; ++i)
        if (fold[hay[i]] == pat[0] && matchesAt(i))
            return true;
    return false;
}
