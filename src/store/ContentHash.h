#pragma once
// A 64-bit checksum of a file's whole content, computed while the file is
// written, so the commit record can say what a replaced file must hold
// without a second read of it.
//
// Four independent 64-bit lanes take 8 bytes each per 32-byte stripe
// (multiply, rotate, multiply), so a processor keeps them all in flight: it
// runs at several GB/s, far ahead of any disk. Bytes are read little-endian,
// so a value means the same on every machine. The same bytes give the same
// value however they are split among add() calls. Not a defence against
// someone who crafts a collision: it tells an old file from a new one and a
// torn file from a whole one.
#include <QByteArray>
#include <QtGlobal>
#include <array>

class ContentHash {
public:
    void add(const char* data, qint64 n);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    // The checksum of every byte added so far; adding may go on afterwards.
    quint64 value() const;
    qint64 length() const { return length_; }

    static quint64 of(const QByteArray& bytes);
    static quint64 of(const char* data, qint64 n);

private:
    static constexpr int kStripe = 32;
    void stripe(const char* p);

    std::array<quint64, 4> lanes_ = {0x6A09E667F3BCC909ull, 0xBB67AE8584CAA73Bull, 0x3C6EF372FE94F82Bull,
                                     0xA54FF53A5F1D36F1ull};
    qint64 length_ = 0;
    std::array<char, kStripe> pending_{};  // the bytes of a stripe not yet whole
    int pendingBytes_ = 0;
};
