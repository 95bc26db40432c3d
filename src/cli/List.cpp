// list: the entries that answer a question ("what was in issue 45?"), in
// list order, as plain lines or as the export's CSV rows. Reads through a
// read-only catalogue: no catalogue file is ever created or changed.
#include "ByteRuns.h"
#include "Commands.h"
#include "Exchange.h"
#include "Workers.h"

#include "store/Codepage.h"
#include "store/Record.h"
#include "store/TitleOrder.h"

#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define DISCARIO_LIST_AVX2 1
#endif

namespace Cli {

namespace {

// A small set of bytes, to be looked for many bytes at a time. A byte and
// its other case (the same byte but for 0x20, as A and a, À and à) take one
// comparison when both are in the set.
struct ByteSet {
    static constexpr int kMax = 12;
    std::array<char, kMax> folded{};  // with 0x20 set; matched by byte | 0x20
    std::array<char, kMax> plain{};
    int folds = 0;
    int plains = 0;

    // False when the set takes more comparisons than are worth making.
    bool set(const QByteArray& bytes, bool fold)
    {
        folds = plains = 0;
        for (const char c : bytes) {
            if (fold && bytes.contains(static_cast<char>(c ^ 0x20))) {
                if ((c & 0x20) != 0) {
                    if (folds == kMax)
                        return false;
                    folded[static_cast<size_t>(folds++)] = c;
                }
            } else {
                if (plains == kMax)
                    return false;
                plain[static_cast<size_t>(plains++)] = c;
            }
        }
        return true;
    }
};

// Where a needle may start: a start of one letter followed by a byte that
// may carry on the needle, or a start of several letters ("æ" for "a").
// A byte outside printable ASCII may always carry on (an accented letter,
// one that stands for two, a character passed over), so `next` holds only
// the printable ones; `anyNext` lets every byte through.
struct StartFilter {
    // A set of bytes as two tables of 16, one for each half of a byte: a
    // byte may be in the set when the entries of its halves share a bit.
    // Each high half present gets a bit of its own, so a set with no more
    // than eight high halves is exact; beyond that, halves share bits and
    // the set takes in a few bytes more, which the full comparison sorts
    // out. Looked up 32 bytes at a time with a byte shuffle.
    struct Nibbles {
        std::array<uint8_t, 16> low{};
        std::array<uint8_t, 16> high{};
        std::array<int8_t, 16> bit;

        Nibbles() { bit.fill(-1); }
        void add(unsigned char b)
        {
            auto& k = bit[b >> 4];
            if (k < 0)
                k = static_cast<int8_t>(std::count_if(bit.begin(), bit.end(), [](int8_t v) { return v >= 0; }) % 8);
            high[b >> 4] = static_cast<uint8_t>(1u << k);
            low[b & 15] = static_cast<uint8_t>(low[b & 15] | (1u << k));
        }
    };

    ByteSet single;
    ByteSet multiple;
    ByteSet next;
    bool anyNext = true;
    bool hasMultiple = false;
    // Every start with its 0x20 bit set, each value once; none when there
    // are more than three.
    std::array<char, 3> startLower{};
    int startLowers = 0;
    // Where every start is one letter and the printable bytes that may
    // follow one are a letter in both cases: that letter with 0x20 set.
    std::optional<char> nextLower;
    std::optional<char> thirdLower;  // the same for the letter after it
    Nibbles startNibbles;            // single and multiple
    Nibbles singleNibbles;
    Nibbles multipleNibbles;
    Nibbles nextNibbles;  // every byte that may carry on, not only the printable
};

#if defined(__SSE2__)
// A ByteSet as SSE2 registers: match() gives 0xFF at each byte in the set.
struct SetSse2 {
    __m128i folded[ByteSet::kMax];
    __m128i plain[ByteSet::kMax];
    int folds;
    int plains;

    explicit SetSse2(const ByteSet& set) : folds(set.folds), plains(set.plains)
    {
        for (int v = 0; v < folds; ++v)
            folded[v] = _mm_set1_epi8(set.folded[static_cast<size_t>(v)]);
        for (int v = 0; v < plains; ++v)
            plain[v] = _mm_set1_epi8(set.plain[static_cast<size_t>(v)]);
    }
    __m128i match(__m128i x) const
    {
        __m128i hit = _mm_setzero_si128();
        const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
        for (int v = 0; v < folds; ++v)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(lower, folded[v]));
        for (int v = 0; v < plains; ++v)
            hit = _mm_or_si128(hit, _mm_cmpeq_epi8(x, plain[v]));
        return hit;
    }
};

// Whether one of the four 16-byte parts of a run holds a start: by the
// starts with their 0x20 bit set (see StartFilter) when there are few,
// otherwise through the sets.
template <int Compares>
bool runHasStartSse2(const StartFilter& filter, const SetSse2& single, const SetSse2& multiple, const __m128i (&x)[4])
{
    __m128i any = _mm_setzero_si128();
    if constexpr (Compares == 0) {
        (void)filter;
        for (const __m128i& part : x)
            any = _mm_or_si128(any, _mm_or_si128(single.match(part), multiple.match(part)));
    } else {
        (void)single;
        (void)multiple;
        for (int v = 0; v < Compares; ++v) {
            const __m128i c = _mm_set1_epi8(filter.startLower[static_cast<size_t>(v)]);
            for (const __m128i& part : x)
                any = _mm_or_si128(any, _mm_cmpeq_epi8(_mm_or_si128(part, _mm_set1_epi8(0x20)), c));
        }
    }
    return _mm_movemask_epi8(any) != 0;
}

template <int Compares>
qsizetype nextRunSse2(const StartFilter& filter, const unsigned char* p, qsizetype i, qsizetype end, uint64_t* mask)
{
    const SetSse2 single(filter.single), multiple(filter.multiple), next(filter.next);
    const __m128i low = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
    const bool anyNext = filter.anyNext, hasMultiple = filter.hasMultiple;
    for (; i + 65 <= end; i += 64) {
        __m128i x[4];
        for (int k = 0; k < 4; ++k)
            x[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k));
        if (!runHasStartSse2<Compares>(filter, single, multiple, x))
            continue;
        uint64_t found = 0;
        for (int k = 0; k < 4; ++k) {
            __m128i hit = single.match(x[k]);
            if (!anyNext) {
                const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16 * k + 1));
                // Below 0x20 or, read as signed, 0x80 and above; 0x7F.
                const __m128i other = _mm_or_si128(_mm_cmplt_epi8(y, low), _mm_cmpeq_epi8(y, del));
                hit = _mm_and_si128(hit, _mm_or_si128(other, next.match(y)));
            }
            if (hasMultiple)
                hit = _mm_or_si128(hit, multiple.match(x[k]));
            found |= static_cast<uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
        }
        if (found != 0) {
            *mask = found;
            return i;
        }
    }
    return i;
}

#if defined(DISCARIO_LIST_AVX2)
// The same, 32 bytes at a time, on processors that have AVX2.
__attribute__((target("avx2"))) inline __m256i nibbleTable(const std::array<uint8_t, 16>& t)
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(t.data())));
}

// Nonzero in the bytes of x that may be in the set.
__attribute__((target("avx2"))) inline __m256i inSet(__m256i low, __m256i high, __m256i x)
{
    const __m256i half = _mm256_set1_epi8(0x0F);
    return _mm256_and_si256(_mm256_shuffle_epi8(low, _mm256_and_si256(x, half)),
                            _mm256_shuffle_epi8(high, _mm256_and_si256(_mm256_srli_epi16(x, 4), half)));
}

__attribute__((target("avx2"))) inline uint32_t bitsOf(__m256i v)
{
    return ~static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
}

// The starts in 32 bytes: for the commonest needles, whose starts are one
// or two letters in both cases ("d", "D"; "c", "C", "ç", "Ç"), by comparing
// each byte with its 0x20 bit set, which gives 0xFF at each start; for the
// others through the tables, which give a nonzero byte. Either may take in
// a few bytes more (the other case of a letter whose other case is no
// start), which the comparison in full sorts out.
template <int Compares>
__attribute__((target("avx2"))) inline __m256i startsIn(const StartFilter& filter, __m256i startLow, __m256i startHigh,
                                                        __m256i x)
{
    if constexpr (Compares == 0) {
        (void)filter;
        return inSet(startLow, startHigh, x);
    } else {
        (void)startLow;
        (void)startHigh;
        const __m256i lower = _mm256_or_si256(x, _mm256_set1_epi8(0x20));
        __m256i any = _mm256_cmpeq_epi8(lower, _mm256_set1_epi8(filter.startLower[0]));
        for (int v = 1; v < Compares; ++v)
            any = _mm256_or_si256(
                any, _mm256_cmpeq_epi8(lower, _mm256_set1_epi8(filter.startLower[static_cast<size_t>(v)])));
        return any;
    }
}

// A start and the two bytes after it, all by comparisons: for needles
// whose starts are few and whose second and third letters are one letter
// in both cases (see StartFilter).
template <int Compares>
struct PairRunAvx2 {
    const StartFilter& filter;
    __m256i nextLower;
    __m256i thirdLower;
    bool third;

    __attribute__((target("avx2"))) explicit PairRunAvx2(const StartFilter& f)
        : filter(f),
          nextLower(_mm256_set1_epi8(f.nextLower.value_or(0))),
          thirdLower(_mm256_set1_epi8(f.thirdLower.value_or(0))),
          third(f.thirdLower.has_value())
    {
    }

    // The likely starts among the 32 bytes at `b`, as 0xFF. Reads two bytes
    // past them.
    __attribute__((target("avx2"))) __m256i half(const unsigned char* b) const
    {
        // 0x20: the bit that tells a letter's cases apart, and the first
        // printable byte.
        const __m256i caseBit = _mm256_set1_epi8(0x20), del = _mm256_set1_epi8(0x7F);
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
        const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 1));
        // Below 0x20 or, read as signed, 0x80 and above; 0x7F.
        const __m256i yOther = _mm256_or_si256(_mm256_cmpgt_epi8(caseBit, y), _mm256_cmpeq_epi8(y, del));
        __m256i yLetter = _mm256_cmpeq_epi8(_mm256_or_si256(y, caseBit), nextLower);
        if (third) {
            const __m256i z = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + 2));
            const __m256i zOther = _mm256_or_si256(_mm256_cmpgt_epi8(caseBit, z), _mm256_cmpeq_epi8(z, del));
            yLetter = _mm256_and_si256(
                yLetter, _mm256_or_si256(zOther, _mm256_cmpeq_epi8(_mm256_or_si256(z, caseBit), thirdLower)));
        }
        return _mm256_and_si256(startsIn<Compares>(filter, _mm256_setzero_si256(), _mm256_setzero_si256(), x),
                                _mm256_or_si256(yOther, yLetter));
    }

    // Whether the 64 bytes at `at` hold a likely start, then its places in
    // *mask. Reads two bytes past them.
    __attribute__((target("avx2"))) bool hits(const unsigned char* at, uint64_t* mask) const
    {
        const __m256i first = half(at), second = half(at + 32);
        const __m256i any = _mm256_or_si256(first, second);
        if (_mm256_testz_si256(any, any))
            return false;
        *mask = static_cast<uint32_t>(_mm256_movemask_epi8(first)) |
                static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(second))) << 32;
        return true;
    }
};

template <int Compares>
__attribute__((target("avx2"))) qsizetype nextRunAvx2(const StartFilter& filter, const unsigned char* p, qsizetype i,
                                                      qsizetype end, uint64_t* mask)
{
    const __m256i startLow = nibbleTable(filter.startNibbles.low), startHigh = nibbleTable(filter.startNibbles.high);
    const __m256i singleLow = nibbleTable(filter.singleNibbles.low),
                  singleHigh = nibbleTable(filter.singleNibbles.high);
    const __m256i multipleLow = nibbleTable(filter.multipleNibbles.low),
                  multipleHigh = nibbleTable(filter.multipleNibbles.high);
    const __m256i nextLow = nibbleTable(filter.nextNibbles.low), nextHigh = nibbleTable(filter.nextNibbles.high);
    const bool anyNext = filter.anyNext, hasMultiple = filter.hasMultiple;
    if constexpr (Compares > 0) {
        if (filter.nextLower) {
            const PairRunAvx2<Compares> pair(filter);
            const __m256i blank = _mm256_set1_epi8(' ');
            // Most of a block is the blanks that fill the fields. Eight runs
            // are told apart from blanks together, with no branch per run,
            // and only those with something else are looked at.
            constexpr int kGroup = 8;
            for (; i + 64 * kGroup + 2 <= end; i += 64 * kGroup) {
                uint32_t text = 0;
                for (int r = 0; r < kGroup; ++r) {
                    const auto* at = reinterpret_cast<const __m256i*>(p + i + 64 * r);
                    const __m256i t = _mm256_or_si256(_mm256_xor_si256(_mm256_loadu_si256(at), blank),
                                                      _mm256_xor_si256(_mm256_loadu_si256(at + 1), blank));
                    text |= static_cast<uint32_t>(!_mm256_testz_si256(t, t)) << r;
                }
                for (; text != 0; text &= text - 1) {
                    const qsizetype run = i + 64 * __builtin_ctz(text);
                    if (pair.hits(p + run, mask))
                        return run;
                }
            }
            for (; i + 66 <= end; i += 64)
                if (pair.hits(p + i, mask))
                    return i;
            return i;
        }
    }
    for (; i + 65 <= end; i += 64) {
        const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i));
        const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32));
        const __m256i any = _mm256_or_si256(startsIn<Compares>(filter, startLow, startHigh, x0),
                                            startsIn<Compares>(filter, startLow, startHigh, x1));
        if (_mm256_testz_si256(any, any))
            continue;
        uint64_t found = 0;
        for (int k = 0; k < 2; ++k) {
            const __m256i x = k == 0 ? x0 : x1;
            uint32_t hit = bitsOf(inSet(singleLow, singleHigh, x));
            if (!anyNext)
                hit &= bitsOf(
                    inSet(nextLow, nextHigh, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32 * k + 1))));
            if (hasMultiple)
                hit |= bitsOf(inSet(multipleLow, multipleHigh, x));
            found |= static_cast<uint64_t>(hit) << (32 * k);
        }
        if (found != 0) {
            *mask = found;
            return i;
        }
    }
    return i;
}
#endif

// The runs of 64 bytes from i on (i, i + 64, ...) up to the last one that
// ends before `end` (the bytes after a run are read too): the first with a
// place where the needle may start, its places as bits in *mask. Returns
// the first i with no whole run left, *mask untouched, when there is none.
using NextRun = qsizetype (*)(const StartFilter&, const unsigned char*, qsizetype, qsizetype, uint64_t*);

NextRun nextRun(const StartFilter& filter)
{
    // By how many comparisons a run is tested; 0: through the tables.
    const auto compares = static_cast<size_t>(filter.startLowers);
#if defined(DISCARIO_LIST_AVX2)
    constexpr std::array<NextRun, 4> avx2 = {nextRunAvx2<0>, nextRunAvx2<1>, nextRunAvx2<2>, nextRunAvx2<3>};
    if (__builtin_cpu_supports("avx2"))
        return avx2[compares];
#endif
    constexpr std::array<NextRun, 4> sse2 = {nextRunSse2<0>, nextRunSse2<1>, nextRunSse2<2>, nextRunSse2<3>};
    return sse2[compares];
}
#endif

// The text fields of one layout, where a needle may be found: the title
// (its tag aside), the publisher where the layout has one, and the note.
// `at` tells, for every byte of a record, which of them it belongs to.
struct TextFields {
    struct Span {
        int begin;
        int end;
    };
    std::vector<Span> spans;
    std::vector<int8_t> at;  // an index into spans, -1 for the other bytes

    explicit TextFields(const Category& k) : at(static_cast<size_t>(k.recordLength), -1)
    {
        const LayoutInfo& li = k.info();
        spans.push_back({0, kTitleWidth});
        if (li.hasPublisher())
            spans.push_back({li.publisher, li.publisher + kPublisherWidth});
        spans.push_back({li.note, li.note + kNoteWidth});
        for (size_t f = 0; f < spans.size(); ++f)
            std::fill(at.begin() + spans[f].begin, at.begin() + spans[f].end, static_cast<int8_t>(f));
    }
};

// Does a text occur in a stored text, at the collator's primary strength:
// letter case and accents aside, characters the collator passes over (the
// soft hyphen) skipped, "ß" the same as "ss"? Works on the stored bytes
// through the weights the list order already took from the collator, so no
// text is decoded to be compared.
//
// A block of records is looked at in one pass, whole records at once: the
// places where the needle may start (see StartFilter) are found 64 bytes at
// a time, then mapped back to their record and field and compared in full.
// Most of a record is the blanks that fill its fields, which hold no start:
// runs of 64 blanks are told apart eight at a time where the second and
// third letters are plain letters (PairRunAvx2), and cost a comparison or
// two per 32 bytes elsewhere.
class LooseMatcher {
public:
    explicit LooseMatcher(const QString& needle)
    {
        const TitleOrder& order = TitleOrder::instance();
        for (int b = 0; b < 256; ++b)
            count_[static_cast<size_t>(b)] = static_cast<uint8_t>(
                order.primaryWeights(static_cast<unsigned char>(b), weights_[static_cast<size_t>(b)].data()));
        // A letter the code page lacks stands for its base letter, as the
        // collator's primary strength sees it ("ā" is "a").
        QString text;
        for (const QChar ch : needle.normalized(QString::NormalizationForm_C)) {
            if (Codepage::canEncode(QStringView(&ch, 1))) {
                text += ch;
                continue;
            }
            for (const QChar part : QString(ch).normalized(QString::NormalizationForm_D))
                if (part.category() != QChar::Mark_NonSpacing)
                    text += part;
        }
        QString missing;
        const QByteArray bytes = Codepage::encode(text, &missing);
        impossible_ = !missing.isEmpty();
        for (const char c : bytes) {
            const auto& w = weights_[static_cast<unsigned char>(c)];
            for (int i = 0; i < count_[static_cast<unsigned char>(c)]; ++i)
                pattern_.push_back(w[static_cast<size_t>(i)]);
        }
        if (pattern_.empty())
            return;
        // The bytes a match may start with, and those that may follow a
        // start of one letter: the needle's second letter, a character the
        // collator passes over, or (when the needle is one letter) anything.
        QByteArray singles, multiples, printableNext;
        for (int b = 0; b < 256; ++b) {
            const auto i = static_cast<size_t>(b);
            if (count_[i] > 0 && weights_[i][0] == pattern_[0]) {
                starts_[i] = true;
                (count_[i] == 1 ? singles : multiples).append(static_cast<char>(b));
            }
            continues_[i] = pattern_.size() == 1 || count_[i] == 0 || weights_[i][0] == pattern_[1];
            if (continues_[i] && b >= 0x20 && b < 0x7F)
                printableNext.append(static_cast<char>(b));
        }
        simd_ = filter_.single.set(singles, true) && filter_.multiple.set(multiples, false);
        filter_.anyNext = pattern_.size() == 1 || !filter_.next.set(printableNext, true);
        filter_.hasMultiple = !multiples.isEmpty();
        QByteArray lowers;
        for (int b = 0; b < 256; ++b) {
            const auto u = static_cast<unsigned char>(b);
            if (starts_[u]) {
                filter_.startNibbles.add(u);
                if (!lowers.contains(static_cast<char>(u | 0x20)))
                    lowers.append(static_cast<char>(u | 0x20));
            }
            if (starts_[u] && count_[u] == 1)
                filter_.singleNibbles.add(u);
            if (starts_[u] && count_[u] > 1)
                filter_.multipleNibbles.add(u);
            if (continues_[u])
                filter_.nextNibbles.add(u);
        }
        QByteArray nextLowers;
        for (const char c : printableNext)
            if (!nextLowers.contains(static_cast<char>(c | 0x20)))
                nextLowers.append(static_cast<char>(c | 0x20));
        if (!filter_.anyNext && !filter_.hasMultiple && nextLowers.size() == 1)
            filter_.nextLower = nextLowers.at(0);
        // The third letter likewise, where a printable ASCII byte is always
        // one letter: then a second letter of printable ASCII is followed by
        // the third, or by a byte outside printable ASCII.
        bool printableAreLetters = true;
        for (int b = 0x20; b < 0x7F; ++b)
            printableAreLetters = printableAreLetters && count_[static_cast<size_t>(b)] == 1;
        QByteArray thirdLowers;
        for (int b = 0x20; b < 0x7F && pattern_.size() >= 3; ++b)
            if (weights_[static_cast<size_t>(b)][0] == pattern_[2] &&
                !thirdLowers.contains(static_cast<char>(b | 0x20)))
                thirdLowers.append(static_cast<char>(b | 0x20));
        if (filter_.nextLower && printableAreLetters && thirdLowers.size() == 1)
            filter_.thirdLower = thirdLowers.at(0);
        if (lowers.size() <= static_cast<qsizetype>(filter_.startLower.size())) {
            filter_.startLowers = static_cast<int>(lowers.size());
            std::copy(lowers.begin(), lowers.end(), filter_.startLower.begin());
        }
    }

    bool matchesAll() const { return pattern_.empty() && !impossible_; }
    bool matchesNothing() const { return impossible_; }

    // Calls found(r) once for every record r (from 0) of the `count` records
    // of `fields.at.size()` bytes at `records` that holds the needle within
    // one of its text fields, in record order.
    template <typename Found>
    void scan(const char* records, qint64 count, const TextFields& fields, Found&& found) const
    {
        if (impossible_)
            return;
        const auto* hay = reinterpret_cast<const unsigned char*>(records);
        const qsizetype len = static_cast<qsizetype>(fields.at.size());
        const qsizetype total = count * len;
        // Looks at a start at byte o; when it is a match, returns where the
        // next record starts, so the rest of this one is passed over.
        auto look = [&](qsizetype o) -> qsizetype {
            const qsizetype record = o / len, begin = record * len;
            const int f = fields.at[static_cast<size_t>(o - begin)];
            if (f < 0)
                return -1;
            const TextFields::Span& span = fields.spans[static_cast<size_t>(f)];
            if (!matchesIn(hay + begin + span.begin, span.end - span.begin, o - begin - span.begin))
                return -1;
            found(record);
            return begin + len;
        };
        qsizetype i = 0;
#if defined(__SSE2__)
        if (simd_) {
            const NextRun next = nextRun(filter_);
            for (;;) {
                uint64_t mask = 0;
                i = next(filter_, hay, i, total, &mask);
                if (mask == 0)
                    break;
                qsizetype resume = -1;
                for (; mask != 0 && resume < 0; mask &= mask - 1)
                    resume = look(i + __builtin_ctzll(mask));
                i = resume >= 0 ? resume : i + 64;
            }
        }
#endif
        while (i < total) {
            const qsizetype resume = starts_[hay[i]] ? look(i) : -1;
            i = resume >= 0 ? resume : i + 1;
        }
    }

private:
    // Whether the needle's weights follow from the character at i on within
    // a field of n bytes, ending before the blanks that fill it. The needle
    // may end inside a character that stands for several letters.
    bool matchesIn(const unsigned char* field, qsizetype n, qsizetype i) const
    {
        if (count_[field[i]] == 1 && i + 1 < n && !continues_[field[i + 1]])
            return false;
        size_t k = 0;
        qsizetype j = i;
        for (; k < pattern_.size(); ++j) {
            if (j >= n)
                return false;
            const auto& w = weights_[field[j]];
            for (int t = 0; t < count_[field[j]] && k < pattern_.size(); ++t, ++k)
                if (w[static_cast<size_t>(t)] != pattern_[k])
                    return false;
        }
        return field[j - 1] != ' ' || trimmedLength(reinterpret_cast<const char*>(field), n) >= j;
    }

    std::array<uint8_t, 256> count_{};
    std::array<std::array<uint8_t, TitleOrder::kMaxWeights>, 256> weights_{};
    std::vector<uint8_t> pattern_;
    std::array<bool, 256> starts_{};
    std::array<bool, 256> continues_{};
    StartFilter filter_;
    bool simd_ = false;
    bool impossible_ = false;
};

// Every byte of a stored text as a line shows it, in UTF-8: control
// characters as their symbols. Each sequence is 1 to 3 bytes, then its
// length.
struct ShownBytes {
    std::array<std::array<char, 4>, 256> utf8{};
    ShownBytes()
    {
        for (int b = 0; b < 256; ++b) {
            char16_t c = Codepage::toUnicode(static_cast<unsigned char>(b));
            if (c < 0x20)
                c = static_cast<char16_t>(0x2400 + c);
            else if (c == 0x7F)
                c = 0x2421;
            const QByteArray u = QString(QChar(c)).toUtf8();
            std::copy(u.begin(), u.end(), utf8[static_cast<size_t>(b)].begin());
            utf8[static_cast<size_t>(b)][3] = static_cast<char>(u.size());
        }
    }
};

// Writes a stored text of n bytes, without the blanks that fill it, as a
// line shows it at `out`, which has room for 3 bytes for each and 16 more;
// returns where it ends. Runs of printable ASCII are copied 16 bytes at a
// time.
char* writeShown(char* out, const char* bytes, qsizetype n)
{
    static const ShownBytes shown;
    n = trimmedLength(bytes, n);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    qsizetype i = 0;
    auto one = [&] {
        const auto& u = shown.utf8[p[i++]];
        std::memcpy(out, u.data(), 3);
        out += u[3];
    };
    ByteRuns::copyRuns(p, i, n, out, ByteRuns::PrintableBut{0, 0}, one);
    return out;
}

// An array of plain values that grows at its end and keeps its room from
// one use to the next; its values are not cleared first, only those
// written are read. Large arrays are laid on the processor's large pages
// where the system offers them: a list of many matches touches megabytes
// of fresh memory, and a fault for every 4 KB of it costs more than
// sorting it.
template <typename T>
class Grown {
    static_assert(std::is_trivially_copyable_v<T>);

public:
    Grown() = default;
    Grown(const Grown&) = delete;
    Grown& operator=(const Grown&) = delete;
    ~Grown() { std::free(data_); }

    // Room for n values in all.
    void reserve(size_t n)
    {
        if (n <= capacity_)
            return;
        constexpr size_t kLargePage = 2 << 20;
        size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= kLargePage / 4) {
            bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
            p = std::aligned_alloc(kLargePage, bytes);
#if defined(MADV_HUGEPAGE)
            if (p)
                madvise(p, bytes, MADV_HUGEPAGE);  // a wish: without it, small pages
#endif
        } else {
            p = std::malloc(bytes);
        }
        if (!p)
            throw std::bad_alloc();
        if (size_ > 0)
            std::memcpy(p, data_, size_ * sizeof(T));
        std::free(data_);
        data_ = static_cast<T*>(p);
        capacity_ = bytes / sizeof(T);
    }
    // Where `more` values may be written after the last; setEnd() takes them.
    T* extend(size_t more)
    {
        if (capacity_ - size_ < more)
            reserve(std::max(size_ + more, 2 * capacity_));
        return data_ + size_;
    }
    void setEnd(const T* end)
    {
        size_ = static_cast<size_t>(end - data_);
    }
    void append(const T* values, size_t n)
    {
        setEnd(std::copy(values, values + n, extend(n)));
    }
    void push_back(const T& value)
    {
        *extend(1) = value, ++size_;
    }
    void resize(size_t n)
    {
        extend(n > size_ ? n - size_ : 0), size_ = n;
    }
    void clear()
    {
        size_ = 0;
    }

    T* begin()
    {
        return data_;
    }
    T* end()
    {
        return data_ + size_;
    }
    T* data()
    {
        return data_;
    }
    size_t size() const
    {
        return size_;
    }
    T& operator[](size_t i)
    {
        return data_[i];
    }

private:
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t capacity_ = 0;
};

// Sorting one category's hits in list order, on keys (TitleOrder's primary
// weights) rather than comparing their TitleFields again and again. Each
// key's first 16 weights are made as the hit is taken, and kept as two
// numbers; the hits are sorted by them a weight at a time while runs of
// one weight are long, then on the whole comparison. Only hits whose first
// 16 weights are alike need the rest of their key, which is made then and
// compared by memcmp, a shorter key first; equal keys, which only fields of
// the same letters in the same order have, go to TitleOrder::compare, then
// to the order the hits were added in. The result is the order of a stable
// sort by TitleOrder::less.
class KeySort {
public:
    // Room for `hits` keys.
    void clear(size_t hits)
    {
        keys_.clear();
        rest_.clear();
        keys_.reserve(hits);
        spare_.reserve(hits);
    }

    // The start of a TitleField's key, made while the field is at hand;
    // `hit` is what the order gives back for it, and grows with every hit
    // added. The title is `titleLength` bytes without its filling.
    void add(const char* titleField, int titleLength, uint32_t hit)
    {
        uint8_t key[kHead + TitleOrder::kMaxWeights];
        bool whole = false;
        const int n = TitleOrder::instance().primaryKeyStart(titleField, titleLength, key, kHead, &whole);
        std::fill(key + std::min(n, kHead), key + kHead, 0);
        keys_.push_back({bigEndian(key), bigEndian(key + 8), hit, static_cast<uint16_t>(whole && n <= kHead ? n : 0)});
    }

    // The hits in list order. The hit numbered h starts at base + h;
    // field(h, out) writes its TitleField at `out`, for the keys that need
    // more than their start.
    template <typename Field>
    void sort(std::vector<uint32_t>* order, const char* base, const Field& field)
    {
        const TitleOrder& titleOrder = TitleOrder::instance();
        ties_.clear();
        spare_.resize(keys_.size());
        radix(keys_.data(), spare_.data(), keys_.size());
        // The runs of keys whose starts tie, as whole keys: the rests of
        // those that need them made in one pass, the hits' bytes asked for
        // a few ahead, as they are all over the buffer by now.
        whole_.clear();
        for (const Range& r : ties_)
            for (uint32_t i = r.first; i < r.first + r.count; ++i)
                whole_.push_back({0, keys_[i].length, keys_[i].hit});
        constexpr size_t kAhead = 8;
        for (size_t i = 0; i < whole_.size(); ++i) {
            if (i + kAhead < whole_.size())
                __builtin_prefetch(base + whole_[i + kAhead].hit);
            Whole& w = whole_[i];
            if (w.length != 0)
                continue;
            char f[kTitleFieldWidth];
            uint8_t key[TitleOrder::kMaxKeyLength];
            field(w.hit, f);
            const int length = titleOrder.primaryKey(f, key);
            w.rest = static_cast<uint32_t>(rest_.size());
            w.length = static_cast<uint16_t>(length);
            rest_.append(key + kHead, static_cast<size_t>(std::max(length - kHead, 0)));
        }
        // Then each run on the whole comparison, its first kHead weights
        // being alike.
        const uint8_t* rest = rest_.data();
        auto less = [&](const Whole& a, const Whole& b) {
            const int common = std::min(a.length, b.length) - kHead;
            if (common > 0) {
                const int c = std::memcmp(rest + a.rest, rest + b.rest, static_cast<size_t>(common));
                if (c != 0)
                    return c < 0;
            }
            if (a.length != b.length)
                return a.length < b.length;
            char x[kTitleFieldWidth], y[kTitleFieldWidth];
            field(a.hit, x);
            field(b.hit, y);
            const int c = titleOrder.compare(x, y);
            return c != 0 ? c < 0 : a.hit < b.hit;
        };
        Whole* run = whole_.data();
        for (const Range& r : ties_) {
            std::sort(run, run + r.count, less);
            for (uint32_t i = 0; i < r.count; ++i)
                keys_[r.first + i].hit = run[i].hit;
            run += r.count;
        }
        order->resize(keys_.size());
        for (size_t i = 0; i < keys_.size(); ++i)
            (*order)[i] = keys_[i].hit;
    }

private:
    static constexpr int kHead = 16;
    struct Key {
        // The first kHead weights, the first the highest byte; 0 past the key's end.
        uint64_t head;
        uint64_t head2;
        uint32_t hit;
        uint16_t length;  // of the whole key, when that is kHead weights or fewer; else 0
    };
    static_assert(sizeof(Key) == 24);
    // A key whose start ties with others', whole.
    struct Whole {
        uint32_t rest;  // where its weights after the first kHead start in rest_
        uint16_t length;
        uint32_t hit;
    };
    // Keys in keys_ whose starts are all alike.
    struct Range {
        uint32_t first;
        uint32_t count;
    };

    // Sorts the n keys at `keys` by their starts, through `spare`: past
    // the weights all of them share, by the next one, counting, then each
    // run of one weight the same way; a short run by comparing. Runs whose
    // starts are all alike are left to sort() in ties_.
    void radix(Key* keys, Key* spare, size_t n)
    {
        constexpr size_t kShort = 32;
        auto tie = [&](Key* first, size_t count) {
            ties_.push_back({static_cast<uint32_t>(first - keys_.data()), static_cast<uint32_t>(count)});
        };
        if (n < kShort) {
            std::sort(keys, keys + n, [](const Key& a, const Key& b) {
                return a.head != b.head ? a.head < b.head : a.head2 < b.head2;
            });
            for (size_t i = 0, j = 0; i < n; i = j) {
                for (j = i + 1; j < n && keys[j].head == keys[i].head && keys[j].head2 == keys[i].head2;)
                    ++j;
                if (j - i > 1)
                    tie(keys + i, j - i);
            }
            return;
        }
        uint64_t differ = 0, differ2 = 0;
        for (size_t i = 1; i < n; ++i) {
            differ |= keys[i].head ^ keys[0].head;
            differ2 |= keys[i].head2 ^ keys[0].head2;
        }
        if (differ == 0 && differ2 == 0) {
            tie(keys, n);
            return;
        }
        const bool second = differ == 0;
        const int shift = 56 - __builtin_clzll(second ? differ2 : differ) / 8 * 8;
        auto weight = [&](const Key& k) { return ((second ? k.head2 : k.head) >> shift) & 0xFF; };
        // Counted, then placed; only the weights between the lowest and the
        // highest present are gone through.
        std::array<uint32_t, 257> starts;
        uint64_t lowest = 255, highest = 0;
        std::fill(starts.begin(), starts.end(), 0);
        for (size_t i = 0; i < n; ++i) {
            const uint64_t w = weight(keys[i]);
            ++starts[w + 1];
            lowest = std::min(lowest, w);
            highest = std::max(highest, w);
        }
        for (uint64_t b = lowest + 1; b <= highest + 1; ++b)
            starts[b] += starts[b - 1];
        std::array<uint32_t, 256> at;
        std::copy(starts.begin() + lowest, starts.begin() + highest + 1, at.begin() + lowest);
        for (size_t i = 0; i < n; ++i)
            spare[at[weight(keys[i])]++] = keys[i];
        std::copy(spare, spare + n, keys);
        for (uint64_t b = lowest; b <= highest; ++b)
            if (starts[b + 1] - starts[b] > 1)
                radix(keys + starts[b], spare + starts[b], starts[b + 1] - starts[b]);
    }

    static uint64_t bigEndian(const uint8_t* bytes)
    {
        uint64_t v = 0;
        for (int i = 0; i < 8; ++i)
            v = v << 8 | bytes[i];
        return v;
    }

    Grown<Key> keys_;
    Grown<Key> spare_;
    Grown<uint8_t> rest_;
    Grown<Range> ties_;
    Grown<Whole> whole_;
};

// What a line needs of a hit, in a few bytes rather than the whole
// TitleField: its number, then the length of its title without the
// filling, the title, and the tag.
struct LineHit {
    static constexpr size_t kHead = 3;  // the number, then the title's length
    static int number(const char* hit) { return readInt16(hit); }
    static int titleLength(const char* hit) { return static_cast<unsigned char>(hit[2]); }
    static const char* title(const char* hit) { return hit + kHead; }
    // The TitleField again, its filling put back.
    static void field(const char* hit, char* out)
    {
        const int n = titleLength(hit);
        std::fill(std::copy(title(hit), title(hit) + n, out), out + kTitleWidth, ' ');
        std::copy(title(hit) + n, title(hit) + n + kTagWidth, out + kTitleWidth);
    }
};

}  // namespace

int listEntries(const Context& ctx, const ListOptions& options)
{
    Catalogue cat(ctx.env, options.folder);
    if (!openReadOnly(ctx, options.folder, &cat))
        return kExitFailure;
    const LooseMatcher matcher(options.text);
    const bool anyText = options.anyText || matcher.matchesAll();
    int width = 0;
    for (const Category& c : CategoryTable())
        width = std::max(width, static_cast<int>(c.name().size()));

    // Output that cannot be written ends the command at once. It goes out
    // 64 KB at a time, so that a reader that stops early is noticed early.
    constexpr qsizetype kOutputChunk = 64 << 10;
    auto write = [&](const char* bytes, qsizetype size) {
        for (qsizetype at = 0; at < size; at += kOutputChunk) {
            const Status s = ctx.out->write(bytes + at, std::min(kOutputChunk, size - at));
            if (!s.isOk()) {
                fail(ctx, said(s));
                return false;
            }
        }
        return true;
    };

    // The categories asked for, each open in a slot of its own from the
    // start, so that two threads can read two of them at once. Each thread
    // takes the next category not taken, finds its matches, sorts them and
    // makes them into lines (or rows) in a buffer, and leaves the buffer to
    // be written in category order by whichever thread finds the next one
    // in turn ready, while it goes on to the next category. A failure (a
    // category that cannot be read, output that cannot be written) ends the
    // command after what came before it. CSV rows keep whole records, up to
    // a full file's worth, so they are made by one thread only.
    struct Part {
        const Category* k = nullptr;
        int slot = 0;
        Status opened;
        // Once made:
        Status read;
        size_t count = 0;
        std::unique_ptr<Grown<char>> out;
    };
    std::vector<Part> parts;
    for (const Category& k : CategoryTable()) {
        if (options.category >= 0 && options.category != k.panelIndex)
            continue;
        Part part;
        part.k = &k;
        part.slot = Catalogue::kCategorySlots + k.panelIndex;
        part.opened = cat.openAndCount(k.panelIndex, part.slot);
        parts.push_back(std::move(part));
    }
    // One thread's buffers, kept from one category to the next: a line's
    // hit as a LineHit, a row's as its whole record.
    struct Lane {
        Grown<char> hits;
        std::vector<uint32_t> order;
        KeySort keySort;
    };
    // A line: the category's name filled to the longest, its number filled
    // to six characters, the title.
    auto format = [&](const Category& k, Lane& lane, Grown<char>& out) {
        const char* base = lane.hits.data();
        if (options.csv)
            lane.keySort.sort(&lane.order, base, [&](uint32_t hit, char* field) {
                std::copy(base + hit, base + hit + kTitleFieldWidth, field);
            });
        else
            lane.keySort.sort(&lane.order, base, [&](uint32_t hit, char* field) { LineHit::field(base + hit, field); });
        const std::vector<uint32_t>& order = lane.order;
        out.clear();
        const QByteArray prefix = k.name().leftJustified(width).toUtf8() + ' ';
        const size_t longestLine = static_cast<size_t>(prefix.size()) + 8 + 3 * kTitleWidth + 16 + 1;
        QByteArray row;
        for (size_t i = 0; i < order.size(); ++i) {
            // The hits are read in list order, here and there in the
            // buffer: the processor is asked for a few ahead meanwhile.
            constexpr size_t kAhead = 16;
            if (i + kAhead < order.size())
                __builtin_prefetch(base + order[i + kAhead]), __builtin_prefetch(base + order[i + kAhead] + 63);
            const char* hit = base + order[i];
            if (options.csv) {
                row.resize(0);
                Exchange::appendRow(row, k.panelIndex, hit);
                out.append(row.constData(), static_cast<size_t>(row.size()));
                continue;
            }
            char* d = std::copy(prefix.begin(), prefix.end(), out.extend(longestLine));
            // The number right-aligned in six characters, two blanks after.
            char number[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
            const int n = LineHit::number(hit);
            auto u = static_cast<unsigned>(n < 0 ? -n : n);
            int at = 5;
            do {
                number[at--] = static_cast<char>('0' + u % 10);
                u /= 10;
            } while (u != 0);
            if (n < 0)
                number[at] = '-';
            d = std::copy(number, number + sizeof number, d);
            d = writeShown(d, LineHit::title(hit), LineHit::titleLength(hit));
            *d++ = '\n';
            out.setEnd(d);
        }
        return order.size();
    };
    // The matches of one category, sorted and made into lines in `out`.
    auto find = [&](const Part& part, Lane& lane, Grown<char>& out) -> std::pair<Status, size_t> {
        const Category& k = *part.k;
        const LayoutInfo& li = k.info();
        const long long records = cat.fileRecords(k.panelIndex);
        // Room for a match of every record of a title of up to 64 bytes,
        // taken before the first: growing the buffers on the way would copy
        // them and touch fresh memory again.
        const auto most = static_cast<size_t>(records);
        constexpr size_t kTitleGuess = 64;
        lane.hits.clear();
        lane.hits.reserve(
            most * (options.csv ? static_cast<size_t>(k.recordLength) : LineHit::kHead + kTitleGuess + kTagWidth));
        lane.keySort.clear(most);
        out.reserve(most * (options.csv ? 2 * static_cast<size_t>(k.recordLength) : 32 + kTitleGuess));
        auto take = [&](const char* rec) {
            const int number = readInt16(rec + li.number);
            if (number < options.numberFrom || number > options.numberTo)
                return;
            const auto n = static_cast<unsigned char>(trimmedLength(rec, kTitleWidth));
            lane.keySort.add(rec, n, static_cast<uint32_t>(lane.hits.size()));
            if (options.csv) {
                lane.hits.append(rec, static_cast<size_t>(k.recordLength));
                return;
            }
            char* d = lane.hits.extend(LineHit::kHead + n + kTagWidth);
            writeInt16(d, static_cast<qint16>(number));
            d[2] = static_cast<char>(n);
            d = std::copy(rec, rec + n, d + LineHit::kHead);
            lane.hits.setEnd(std::copy(rec + kTitleWidth, rec + kTitleFieldWidth, d));
        };
        Status s;
        if (anyText) {
            s = cat.scanRecords(part.slot, records, [&](long long, const char* rec) { take(rec); });
        } else if (!matcher.matchesNothing()) {
            const TextFields fields(k);
            s = cat.scanRecordBlocks(part.slot, records, [&](long long, const char* block, qint64 count) {
                matcher.scan(block, count, fields, [&](qsizetype r) { take(block + r * k.recordLength); });
            });
        }
        return {s, s.isOk() ? format(k, lane, out) : 0};
    };

    std::mutex mutex;
    size_t taken = 0;      // parts taken by a thread
    size_t turn = 0;       // the part whose output goes next
    bool writing = false;  // a thread is writing parts in turn
    bool stop = false;
    long long found = 0;
    Status readFailure;
    bool writeFailed = false;
    const Category* unreadable = nullptr;
    std::vector<std::unique_ptr<Grown<char>>> spare;  // written buffers, to be used again
    auto work = [&] {
        Lane lane;
        for (;;) {
            size_t p = 0;
            std::unique_ptr<Grown<char>> out;
            {
                const std::lock_guard lock(mutex);
                if (stop || taken == parts.size())
                    return;
                p = taken++;
                if (!spare.empty()) {
                    out = std::move(spare.back());
                    spare.pop_back();
                }
            }
            if (!out)
                out = std::make_unique<Grown<char>>();
            Part& part = parts[p];
            auto [s, count] = part.opened.isOk() ? find(part, lane, *out) : std::pair{part.opened, size_t{0}};
            std::unique_lock lock(mutex);
            part.read = s;
            part.count = count;
            part.out = std::move(out);
            if (writing)
                continue;  // the thread writing will come to it
            // Whatever is ready in turn, this one and those others left.
            writing = true;
            while (!stop && turn < parts.size() && parts[turn].out) {
                Part& next = parts[turn];
                if (!next.read.isOk()) {
                    readFailure = next.read;
                    unreadable = next.k;
                    stop = true;
                    break;
                }
                std::unique_ptr<Grown<char>> bytes = std::move(next.out);
                lock.unlock();
                const bool written = write(bytes->data(), bytes->size());
                lock.lock();
                spare.push_back(std::move(bytes));
                found += static_cast<long long>(next.count);
                ++turn;
                writeFailed = !written;
                stop = stop || writeFailed;
            }
            writing = false;
        }
    };

    const QByteArray header = options.csv ? Exchange::headerRow() : QByteArray();
    const bool ok = write(header.constData(), header.size());
    if (ok) {
        const int threads = options.csv ? 1 : std::min<int>(Workers::forCores(2), static_cast<int>(parts.size()));
        std::vector<std::thread> others;
        for (int t = 1; t < threads; ++t)
            others.emplace_back(work);
        work();
        for (std::thread& t : others)
            t.join();
    }
    for (const Part& part : parts)
        cat.CloseFile(part.slot);
    if (!ok || writeFailed)
        return kExitFailure;  // said by write()
    if (unreadable) {
        fail(ctx, QStringLiteral("Impossibile leggere la sezione %1: %2").arg(unreadable->name(), said(readFailure)));
        return kExitFailure;
    }
    constexpr std::string_view kNothing = "Nessun elemento trovato.\n";
    if (found == 0 && !options.csv && !write(kNothing.data(), static_cast<qsizetype>(kNothing.size())))
        return kExitFailure;
    return kExitOk;
}

}  // namespace Cli
