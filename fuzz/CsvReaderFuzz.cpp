// libFuzzer target: reading rows from any bytes, the way an import reads a
// file from elsewhere. The input is read twice, once handed over whole and
// once in small pieces (the first byte picks their sizes), and both reads
// must give the same rows: where a read ends must not change what is read.
// Only the reader's constructor and next() are used, so options the reader
// gains later (separators, encodings) leave this target working on their
// defaults.
#include "cli/Csv.h"

#include <QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

// Gives out the bytes at most `piece` at a time; a piece size of 0 means a
// sequence of different small sizes, as a pipe might.
class PieceSource final : public ByteSource {
public:
    PieceSource(const char* data, qint64 size, int piece) : data_(data), size_(size), piece_(piece) {}

    Status read(char* buffer, qint64 n, qint64* got) override
    {
        const qint64 step = piece_ > 0 ? piece_ : 1 + (reads_ * 7) % 13;
        ++reads_;
        *got = std::min({n, step, size_ - pos_});
        std::copy(data_ + pos_, data_ + pos_ + *got, buffer);
        pos_ += *got;
        return Status::ok();
    }
    Status rewind() override
    {
        pos_ = 0;
        return Status::ok();
    }

private:
    const char* data_;
    qint64 size_;
    int piece_;
    qint64 pos_ = 0;
    qint64 reads_ = 0;
};

struct ReadRow {
    long long line;
    std::vector<QByteArray> fields;
    bool operator==(const ReadRow&) const = default;
};

std::vector<ReadRow> readRows(ByteSource* source)
{
    Csv::Reader reader(source);
    std::vector<ReadRow> rows;
    Csv::Row row;
    Status status;
    while (reader.next(&row, &status)) {
        // Every row has a field, and starts on a later line than the one before.
        if (row.count() < 1 || (!rows.empty() && row.line <= rows.back().line))
            std::abort();
        ReadRow r{row.line, {}};
        for (int i = 0; i < row.count(); ++i)
            r.fields.emplace_back(row.field(i).toByteArray());
        rows.push_back(std::move(r));
    }
    if (!status.isOk())  // the source never fails
        std::abort();
    return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int piece = data[0] % 5;  // 0: mixed sizes, else 1-4 bytes at a time
    const char* csv = reinterpret_cast<const char*>(data + 1);
    const auto length = static_cast<qint64>(size - 1);

    PieceSource whole(csv, length, 1 << 30);
    PieceSource pieces(csv, length, piece);
    if (readRows(&whole) != readRows(&pieces))
        std::abort();
    return 0;
}
