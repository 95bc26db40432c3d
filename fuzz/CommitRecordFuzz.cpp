// libFuzzer target: the commit record's decoder, which reads whatever a kill
// or a power cut left in the data folder. Any bytes: decoding never fails
// badly, names only real categories, and a record it calls whole encodes
// back to one that decodes the same. With a first byte of 1 the rest builds
// a record (its texts, numbers and written bytes taken from the input),
// which must decode back to itself, while no cut of it is whole.
#include "store/CategoryTable.h"
#include "store/Journal.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// Takes the input a piece at a time; past its end, zeros and empty texts.
class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    quint64 number()
    {
        quint64 n = 0;
        for (int i = 0; i < 8; ++i)
            n = n << 8 | byte();
        return n;
    }
    QByteArray bytes()
    {
        const size_t n = std::min<size_t>(byte(), size_ - std::min(at_, size_));
        const QByteArray out(reinterpret_cast<const char*>(data_ + at_), static_cast<qsizetype>(n));
        at_ += n;
        return out;
    }
    QString text() { return QString::fromUtf8(bytes()); }
    bool done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// An operation with the subjects its code carries, and no other: what a
// commit of this program could write.
Journal::Operation operation(Reader& in)
{
    using Code = Journal::Operation::Code;
    Journal::Operation op;
    op.code = static_cast<Code>(in.byte() % (static_cast<int>(Code::Renumber) + 1));
    switch (op.code) {
    case Code::None:
    case Code::Renumber: break;
    case Code::Move: op.to = in.byte() % kCategoryCount; [[fallthrough]];
    case Code::Add:
    case Code::Modify:
    case Code::Copy:
    case Code::Remove:
        op.cat = in.byte() % kCategoryCount;
        op.subject = in.text();
        break;
    case Code::Import:
        op.count = static_cast<long long>(in.number() >> 1);
        op.subject = in.text();
        break;
    }
    return op;
}

Journal::Commit built(Reader& in)
{
    Journal::Commit c;
    c.version = in.byte() % 2 ? 1 : 2;
    if (c.version == 1)
        c.operation.phrase = in.text();
    else
        c.operation = operation(in);
    for (int lines = 0; lines < 20 && !in.done(); ++lines) {
        const uint8_t kind = in.byte();
        if (kind % 2 == 0 || c.version == 1) {
            Journal::Entry e;
            e.cat = kind / 2 % kCategoryCount;
            e.bytes = static_cast<qint64>(in.number() >> 1);
            if (c.version == 1)
                e.identity = in.text();
            else
                e.checksum = in.number();
            e.temp = in.text();
            e.target = in.text();
            c.entries.push_back(e);
        } else {
            Journal::Write w;
            w.cat = kind / 2 % kCategoryCount;
            w.offset = static_cast<qint64>(in.number() >> 1);
            w.make = kind & 0x80;
            w.target = in.text();
            w.bytes = in.bytes();
            if (w.bytes.isEmpty())
                w.bytes = "x";
            c.writes.push_back(w);
        }
    }
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 1) {
        Reader in(data + 1, size - 1);
        const Journal::Commit record = built(in);
        const QByteArray bytes = Journal::encode(record);
        Journal::Commit back;
        check(Journal::decode(bytes, &back) && back == record);
        for (const qsizetype cut : {qsizetype(0), bytes.size() / 2, bytes.size() - 1})
            check(!Journal::decode(bytes.left(cut), &back));
        return 0;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    Journal::Commit record;
    const bool whole = Journal::decode(bytes, &record);
    for (const Journal::Entry& e : record.entries)
        check(e.cat >= 0 && e.cat < kCategoryCount && e.bytes >= 0);
    for (const Journal::Write& w : record.writes)
        check(w.cat >= 0 && w.cat < kCategoryCount && w.offset >= 0 && !w.bytes.isEmpty());
    if (whole) {
        Journal::Commit again;
        check(Journal::decode(Journal::encode(record), &again) && again == record);
    }
    return 0;
}
