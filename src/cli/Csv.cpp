/*
 * Writes CSV fields, checks UTF-8 and reads CSV rows from a byte source. Reader::next first tries
 * wholeRow, which copies a row straight out of the buffer, and falls back on a slower loop for
 * what that cannot settle, such as a row cut by the buffer's end or a misplaced quote. Both share
 * the buffer, the position and the line count, and have to agree on what a row is. A failed read
 * looks like the end of input to the loops and comes out as next's status, while bad quoting is
 * noted in the row itself.
 */
#include "Csv.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Csv {

namespace {

constexpr qint64 kBufferBytes = 1 << 20;

// The first of p[0..end) that is one of the four bytes, or end.
const char* findAny(const char* p, const char* end, char a, char b, char c, char d)
{
#if defined(__SSE2__)
    // Bit i of hits is set when byte i of the sixteen matches, so the lowest set bit is the first
    // match. A tail shorter than sixteen bytes is left to the loop below, which keeps the load
    // from reading past end.
    const __m128i va = _mm_set1_epi8(a), vb = _mm_set1_epi8(b), vc = _mm_set1_epi8(c), vd = _mm_set1_epi8(d);
    for (; end - p >= 16; p += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int hits = _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, va), _mm_cmpeq_epi8(x, vb)),
                                                        _mm_or_si128(_mm_cmpeq_epi8(x, vc), _mm_cmpeq_epi8(x, vd))));
        if (hits != 0)
            return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
#endif
    while (p < end && *p != a && *p != b && *p != c && *p != d)
        ++p;
    return p;
}

// The comma is the one separator looked for, so the result suits comma-separated output. Blanks at
// the ends are quoted to survive readers that trim.
bool needsQuotes(QByteArrayView utf8)
{
    if (utf8.isEmpty())
        return false;
    if (utf8.front() == ' ' || utf8.back() == ' ')
        return true;
    for (const char c : utf8) {
        const auto u = static_cast<unsigned char>(c);
        if (u == ',' || u == '"' || u < 0x20 || u == 0x7F)
            return true;
    }
    return false;
}

}  // namespace

// Adds no separator; that is left to the caller. The text a"b becomes "a""b".
void appendField(QByteArray& out, QByteArrayView utf8)
{
    if (!needsQuotes(utf8)) {
        out.append(utf8);
        return;
    }
    out.append('"');
    for (const char c : utf8) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

// The index of the first byte of the first malformed sequence, or -1 if there is none, as for
// empty input. For the bytes 41 C3 28 it is 1: C3 needs a second byte from 80 to BF.
qsizetype invalidUtf8At(QByteArrayView bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            ++i;
            continue;
        }
        int more = 0;
        unsigned lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
        // C0 and C1 are left out because they could begin only overlong forms; they end in the
        // last branch, as does a stray continuation byte.
        if (b >= 0xC2 && b <= 0xDF) {
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            more = 2;
            if (b == 0xE0)
                lo = 0xA0;  // no overlong forms
            if (b == 0xED)
                hi = 0x9F;  // no surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            more = 3;
            if (b == 0xF0)
                lo = 0x90;
            if (b == 0xF4)
                hi = 0x8F;  // nothing beyond U+10FFFF
        } else {
            return i;
        }
        // A sequence cut off by the end is invalid too, so text checked in pieces must not be
        // split inside a character.
        if (i + more >= n)
            return i;
        if (p[i + 1] < lo || p[i + 1] > hi)
            return i;
        for (int k = 2; k <= more; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF)
                return i;
        i += more + 1;
    }
    return -1;
}

Status Reader::detectSeparator(ByteSource* source, char* separator)
{
    // The header row is short: its first kilobytes hold its first line.
    constexpr qint64 kLook = 64 * 1024;
    QByteArray head(kLook, Qt::Uninitialized);
    qint64 have = 0;
    Status s;
    // A read may give fewer bytes than asked for, so this goes on until the window is full or the
    // source gives none or fails.
    while (have < kLook && s.isOk()) {
        qint64 got = 0;
        s = source->read(head.data() + have, kLook - have, &got);
        if (got == 0)
            break;
        have += got;
    }
    if (!s.isOk())
        return s;
    head.truncate(have);
    int commas = 0, semicolons = 0, tabs = 0;
    bool quoted = false;
    bool seen = false;  // a byte of the line, past any empty lines
    for (const char c : head) {
        // A doubled quote flips the state twice and so leaves it unchanged.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\r' || c == '\n')) {
            if (seen)
                break;
            continue;
        }
        seen = true;
        if (quoted)
            continue;
        commas += c == ',';
        semicolons += c == ';';
        tabs += c == '\t';
    }
    *separator = semicolons > commas && semicolons > tabs ? ';' : tabs > commas && tabs > semicolons ? '\t' : ',';
    // A tie, or a header of one column, has given the comma. The rewind lets the real reading
    // start at the first byte.
    return source->rewind();
}

// A failed read is kept in status_ and then treated as the end. A refill overwrites the buffer, so
// pointers into it do not survive a call.
int Reader::get()
{
    if (pos_ >= buffer_.size()) {
        if (atEnd_)
            return -1;
        buffer_.resize(kBufferBytes);
        qint64 got = 0;
        const Status s = source_->read(buffer_.data(), kBufferBytes, &got);
        if (!s.isOk()) {
            status_ = s;
            got = 0;
        }
        buffer_.resize(got);
        pos_ = 0;
        if (got == 0) {
            atEnd_ = true;
            return -1;
        }
    }
    // Unsigned, or a byte such as EF would turn negative and look like the end.
    return static_cast<unsigned char>(buffer_[pos_++]);
}

int Reader::peek()
{
    const int c = get();
    if (c >= 0)
        --pos_;
    return c;
}

Status Reader::rewind()
{
    buffer_.clear();
    pos_ = 0;
    atEnd_ = false;
    started_ = false;
    line_ = 1;
    status_ = Status::ok();
    return source_->rewind();
}

// A run also stops at the end of the buffer, so callers repeat the call until it returns 0: a byte
// with a meaning, or the end of input.
qsizetype Reader::appendRun(QByteArray* data, bool quoted)
{
    // The bytes up to the next one that means something here, in one piece.
    if (pos_ >= buffer_.size() && peek() < 0)
        return 0;
    const char* p = buffer_.constData() + pos_;
    const char* end = buffer_.constData() + buffer_.size();
    const char* q = findAny(p, end, quoted ? '"' : separator_, '"', '\r', '\n');
    data->append(p, q - p);
    pos_ += q - p;
    return q - p;
}

// Moves pos_ and line_ only on success; after false, next() reads the same bytes again. The row
// 1,"a""b" leaves 1a"b in data and 1 and 4 in ends.
bool Reader::wholeRow(Row* row)
{
    const char* const begin = buffer_.constData() + pos_;
    const char* const end = buffer_.constData() + buffer_.size();
    const char* p = begin;
    long long breaks = 0;  // line breaks inside quotes
    // The fields' bytes go into the row's data through a cursor, its
    // memory grown only when a row is longer than any before it.
    QByteArray& data = row->data;
    // Raised to the full capacity so that put() can write by position; the final truncate cuts it
    // back.
    data.resize(data.capacity());
    qsizetype at = 0;
    auto put = [&](const char* from, qsizetype n) {
        if (at + n > data.size())
            data.resize(std::max(2 * data.size(), at + n + 256));
        std::memcpy(data.data() + at, from, static_cast<size_t>(n));
        at += n;
    };
    auto giveUp = [&] {
        data.truncate(0);
        row->ends.clear();
        return false;
    };
    for (;;) {
        if (p < end && *p == '"') {
            for (++p;;) {
                // Each stop needs the byte after it: a quote doubled or not, CR LF or CR alone.
                const char* q = findAny(p, end, '"', '"', '\r', '\n');
                // The next byte may lie in the following buffer, which only the slower loop can
                // fetch.
                if (end - q < 2)
                    return giveUp();
                put(p, q - p + (*q != '"'));  // a line break is the field's
                p = q + 1;
                if (*q == '"') {
                    if (*p != '"')
                        break;
                    put(p, 1);
                    ++p;
                    continue;
                }
                // CR LF counts once: its CR is passed over, and its LF is the next stop.
                if (*q == '\n' || *p != '\n')
                    ++breaks;
            }
            if (*p != separator_ && *p != '\r' && *p != '\n')
                return giveUp();
        } else {
            const char* q = findAny(p, end, separator_, '"', '\r', '\n');
            if (q == end || *q == '"')
                return giveUp();
            put(p, q - p);
            p = q;
        }
        row->ends.push_back(at);
        if (*p == separator_) {
            ++p;
            continue;
        }
        if (*p == '\r' && end - p < 2)
            return giveUp();
        p += *p == '\r' && p[1] == '\n' ? 2 : 1;
        data.truncate(at);
        pos_ += p - begin;
        line_ += breaks + 1;
        return true;
    }
}

bool Reader::next(Row* row, Status* status)
{
    row->data.truncate(0);
    row->ends.clear();
    row->errors.clear();
    *status = Status::ok();

    if (!started_) {
        started_ = true;
        // When only part of the mark is there, the bytes already taken become the start of the
        // first field. The data is then not empty, which keeps wholeRow from overwriting them.
        if (peek() == 0xEF) {  // a byte order mark
            get();
            if (peek() == 0xBB) {
                get();
                if (peek() == 0xBF)
                    get();
                else
                    row->data.append("\xEF\xBB");
            } else {
                row->data.append('\xEF');
            }
        }
    }
    // Empty lines are no rows.
    int c = peek();
    while (row->data.isEmpty() && (c == '\r' || c == '\n')) {
        get();
        if (c == '\r' && peek() == '\n')
            get();
        ++line_;
        c = peek();
    }
    if (c < 0 && row->data.isEmpty()) {
        *status = status_;
        return false;
    }
    // The line where the row begins; quoted line breaks may carry line_ further.
    row->line = line_;
    if (row->data.isEmpty() && wholeRow(row))
        return true;

    for (;;) {
        // One field.
        bool endRow = false;
        const qsizetype fieldStart = row->ends.empty() ? 0 : row->ends.back();
        c = peek();
        // A quote opens a field only as its first byte.
        if (c == '"' && row->data.size() == fieldStart) {
            get();
            const long long opened = line_;
            for (;;) {
                while (appendRun(&row->data, true) > 0) {
                }
                c = get();
                if (c < 0) {
                    // An unclosed quote takes in the rest of the input, so the message names the
                    // line where it was opened.
                    row->errors << QStringLiteral("le virgolette aperte alla riga %1 non sono mai chiuse").arg(opened);
                    endRow = true;
                    break;
                }
                if (c == '"') {
                    if (peek() == '"') {
                        get();
                        row->data.append('"');
                        continue;
                    }
                    break;
                }
                if (c == '\n' || (c == '\r' && peek() != '\n'))
                    ++line_;
                row->data.append(static_cast<char>(c));
            }
            if (!endRow) {
                c = peek();
                if (c != separator_ && c != '\r' && c != '\n' && c >= 0)
                    row->errors << QStringLiteral("testo dopo le virgolette che chiudono la colonna %1")
                                       .arg(row->ends.size() + 1);
            }
        }
        if (!endRow) {
            // Unquoted (or what follows a closing quote, read on as unquoted).
            bool quoteReported = false;
            for (;;) {
                while (appendRun(&row->data, false) > 0) {
                }
                c = get();
                if (c != '"')
                    break;
                // One message for each field, however many quotes it has; they are kept as text.
                if (!quoteReported) {
                    row->errors << QStringLiteral("virgolette dentro la colonna %1, che non è tra virgolette")
                                       .arg(row->ends.size() + 1);
                    quoteReported = true;
                }
                row->data.append('"');
            }
        }
        row->ends.push_back(row->data.size());
        if (endRow || c < 0) {
            // The last row needs no line break. After a failed read it may be cut short, so the
            // result is false with the failure.
            if (c < 0 && !status_.isOk())
                *status = status_;
            return status->isOk();
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r' && peek() == '\n')
                get();
            ++line_;
            return true;
        }
        // c is the separator: another field follows.
    }
}

}  // namespace Csv
