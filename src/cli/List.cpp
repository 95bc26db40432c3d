// list: the entries that answer a question ("what was in issue 45?"), in
// list order, as plain lines or as the export's CSV rows. Reads through a
// read-only catalogue: no catalogue file is ever created or changed.
#include "Commands.h"
#include "Exchange.h"

#include "store/Codepage.h"
#include "store/Record.h"
#include "store/TitleOrder.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Cli {

namespace {

// Does a text occur in a stored text, at the collator's primary strength:
// letter case and accents aside, characters the collator passes over (the
// soft hyphen) skipped, "ß" the same as "ss"? Works on the stored bytes
// through the weights the list order already took from the collator, so no
// text is decoded to be compared.
class LooseMatcher {
public:
    explicit LooseMatcher(const QString& needle)
    {
        const TitleOrder& order = TitleOrder::instance();
        for (int b = 0; b < 256; ++b)
            count_[static_cast<size_t>(b)] =
                static_cast<uint8_t>(order.primaryWeights(static_cast<unsigned char>(b), weights_[static_cast<size_t>(b)].data()));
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
        if (!pattern_.empty())
            for (int b = 0; b < 256; ++b)
                if (count_[static_cast<size_t>(b)] > 0 && weights_[static_cast<size_t>(b)][0] == pattern_[0]) {
                    starts_[static_cast<size_t>(b)] = true;
                    startBytes_.append(static_cast<char>(b));
                    singleStart_ = singleStart_ && count_[static_cast<size_t>(b)] == 1;
                }
        // When every start is one letter, the next byte must be the needle's
        // second letter or a character the collator passes over: most
        // candidates fail there, at the cost of one look-up.
        if (pattern_.size() > 1)
            for (int b = 0; b < 256; ++b) {
                continues_[static_cast<size_t>(b)] =
                    count_[static_cast<size_t>(b)] == 0 || weights_[static_cast<size_t>(b)][0] == pattern_[1];
                if (continues_[static_cast<size_t>(b)] && b >= 0x20 && b < 0x7F)
                    secondBytes_.append(static_cast<char>(b));
            }
#if defined(__SSE2__)
        for (qsizetype v = 0; v < startBytes_.size() && v < kMaxVariants; ++v)
            first_[v] = _mm_set1_epi8(startBytes_[v]);
        for (qsizetype v = 0; v < secondBytes_.size() && v < kMaxVariants; ++v)
            second_[v] = _mm_set1_epi8(secondBytes_[v]);
#endif
    }

    bool matchesAll() const { return pattern_.empty() && !impossible_; }

    // A stored text field of `width` bytes, the blanks that fill it aside
    // (most of a field is filling, which is skipped 64 bytes at a time).
    bool matches(const char* text, qsizetype width) const
    {
        if (impossible_)
            return false;
        if (pattern_.empty())
            return true;
        const auto* hay = reinterpret_cast<const unsigned char*>(text);
        const qsizetype end = Exchange::trimmedLength(text, width);
        auto at = [&](qsizetype i) { return matchesAt(hay, end, i); };
        qsizetype i = 0;
#if defined(__SSE2__)
        // Candidates found sixteen bytes at a time: the first letter's
        // spellings are few (upper and lower case, the accented forms).
        // Where every start is one letter, the byte after it is looked at in
        // the same step: a printable ASCII byte that is not the second letter
        // rules the candidate out; any other byte (an accented letter, one
        // that stands for two, a character passed over) leaves it to the full
        // comparison. The next 16 bytes are read, so the loop stops one short.
        if (singleStart_ && pattern_.size() > 1 && startBytes_.size() <= kMaxVariants &&
            secondBytes_.size() <= kMaxVariants) {
            const __m128i* first = first_;
            const __m128i* second = second_;
            const int firsts = static_cast<int>(startBytes_.size());
            const int seconds = static_cast<int>(secondBytes_.size());
            const __m128i printable = _mm_set1_epi8(0x20), del = _mm_set1_epi8(0x7F);
            for (; i + 17 <= end; i += 16) {
                const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
                __m128i hit = _mm_cmpeq_epi8(here, first[0]);
                for (int v = 1; v < firsts; ++v)
                    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(here, first[v]));
                const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i + 1));
                // Below 0x20 or, read as signed, 0x80 and above; and 0x7F.
                __m128i maybe = _mm_or_si128(_mm_cmplt_epi8(next, printable), _mm_cmpeq_epi8(next, del));
                for (int v = 0; v < seconds; ++v)
                    maybe = _mm_or_si128(maybe, _mm_cmpeq_epi8(next, second[v]));
                for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(hit, maybe))); mask != 0;
                     mask &= mask - 1)
                    if (at(i + __builtin_ctz(mask)))
                        return true;
            }
        }
        if (startBytes_.size() <= kMaxVariants) {
            const __m128i* wanted = first_;
            const int variants = static_cast<int>(startBytes_.size());
            for (; i + 16 <= end; i += 16) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hay + i));
                __m128i hit = _mm_cmpeq_epi8(block, wanted[0]);
                for (int v = 1; v < variants; ++v)
                    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(block, wanted[v]));
                for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask != 0; mask &= mask - 1)
                    if (at(i + __builtin_ctz(mask)))
                        return true;
            }
        }
#endif
        for (; i < end; ++i)
            if (starts_[hay[i]] && at(i))
                return true;
        return false;
    }

private:
    // Whether the needle's weights follow from the character at i on; the
    // needle may end inside a character that stands for several letters.
    bool matchesAt(const unsigned char* hay, qsizetype n, qsizetype i) const
    {
        if (singleStart_ && pattern_.size() > 1 && i + 1 < n && !continues_[hay[i + 1]])
            return false;
        size_t k = 0;
        for (qsizetype j = i; k < pattern_.size(); ++j) {
            if (j >= n)
                return false;
            const auto& w = weights_[hay[j]];
            for (int t = 0; t < count_[hay[j]] && k < pattern_.size(); ++t, ++k)
                if (w[static_cast<size_t>(t)] != pattern_[k])
                    return false;
        }
        return true;
    }

    static constexpr int kMaxVariants = 12;
    std::array<uint8_t, 256> count_{};
    std::array<std::array<uint8_t, TitleOrder::kMaxWeights>, 256> weights_{};
    std::vector<uint8_t> pattern_;
    std::array<bool, 256> starts_{};
    std::array<bool, 256> continues_{};
    QByteArray secondBytes_;   // the printable ASCII bytes among them
#if defined(__SSE2__)
    __m128i first_[kMaxVariants] = {};    // startBytes_, sixteen times each
    __m128i second_[kMaxVariants] = {};   // secondBytes_, sixteen times each
#endif
    bool singleStart_ = true;
    QByteArray startBytes_;
    bool impossible_ = false;
};

// The stored text as a line shows it: control characters as their symbols.
QString shown(const char* bytes, qsizetype n)
{
    QString text = Codepage::decode(bytes, trimmedLength(bytes, n));
    for (QChar& c : text)
        if (c.unicode() < 0x20)
            c = QChar(0x2400 + c.unicode());
        else if (c.unicode() == 0x7F)
            c = QChar(0x2421);
    return text;
}

}  // namespace

int listEntries(const Context& ctx, const ListOptions& options)
{
    Catalogue cat(ctx.env, options.folder);
    if (!openReadOnly(ctx, options.folder, &cat))
        return kExitFailure;
    const LooseMatcher matcher(options.text);
    const bool anyText = options.anyText || matcher.matchesAll();
    const TitleOrder& titleOrder = TitleOrder::instance();
    int width = 0;
    for (const Category& c : CategoryTable())
        width = std::max(width, static_cast<int>(c.name().size()));

    QByteArray out;
    if (options.csv)
        out += Exchange::headerRow();
    long long found = 0;
    for (const Category& k : CategoryTable()) {
        if (options.category >= 0 && options.category != k.panelIndex)
            continue;
        const int c = k.panelIndex;
        const LayoutInfo& li = k.info();
        Status s = cat.openAndCount(c, Catalogue::kShownSlot);
        // What each hit needs to be sorted and shown: its TitleField and its
        // number for a line, the whole record for a CSV row.
        const int kept = options.csv ? k.recordLength : kTitleFieldWidth + 2;
        std::vector<char> hits;
        if (s.isOk())
            s = cat.scanRecords(Catalogue::kShownSlot, cat.fileRecords(c), [&](long long, const char* rec) {
                const int number = readInt16(rec + li.number);
                if (number < options.numberFrom || number > options.numberTo)
                    return;
                if (!anyText && !matcher.matches(rec, kTitleWidth) &&
                    !(li.hasPublisher() && matcher.matches(rec + li.publisher, kPublisherWidth)) &&
                    !matcher.matches(rec + li.note, kNoteWidth))
                    return;
                if (options.csv) {
                    hits.insert(hits.end(), rec, rec + kept);
                } else {
                    hits.insert(hits.end(), rec, rec + kTitleFieldWidth);
                    hits.insert(hits.end(), rec + li.number, rec + li.number + 2);
                }
            });
        cat.CloseFile(Catalogue::kShownSlot);
        if (!s.isOk()) {
            ctx.out->write(out);
            fail(ctx, QStringLiteral("Impossibile leggere la sezione %1: %2").arg(k.name(), s.message()));
            return kExitFailure;
        }
        std::vector<long long> order(hits.size() / static_cast<size_t>(kept));
        std::iota(order.begin(), order.end(), 0);
        const char* base = hits.data();
        std::stable_sort(order.begin(), order.end(), [&](long long a, long long b) {
            return titleOrder.less(base + a * kept, base + b * kept);
        });
        for (const long long r : order) {
            const char* hit = base + r * kept;
            if (options.csv)
                Exchange::appendRow(out, c, hit);
            else
                out += QStringLiteral("%1 %2  %3\n")
                           .arg(k.name(), -width)
                           .arg(readInt16(hit + kTitleFieldWidth), 6)
                           .arg(shown(hit, kTitleWidth))
                           .toUtf8();
        }
        found += static_cast<long long>(order.size());
        if (out.size() >= (1 << 20)) {
            ctx.out->write(out);
            out.clear();
        }
    }
    if (found == 0 && !options.csv)
        out += "Nessun elemento trovato.\n";
    ctx.out->write(out);
    return kExitOk;
}

}  // namespace Cli
