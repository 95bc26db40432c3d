/*
 * Hashes a stream in 32-byte stripes, with an incomplete stripe held back between calls. Adding
 * data first completes that held stripe, then hashes whole stripes straight from the caller's
 * buffer and keeps the remainder. Taking the value folds length, lanes and held bytes into a local
 * result and changes no member, which is what lets adding continue.
 */
#include "ContentHash.h"

#include <QtEndian>
#include <cstring>

namespace {

// Odd 64-bit multipliers with their bits well spread.
constexpr quint64 kMulA = 0x9E3779B97F4A7C15ull;
constexpr quint64 kMulB = 0xD6E8FEB86659FD93ull;
constexpr quint64 kMulC = 0xA0761D6478BD642Full;

// r must lie between 1 and 63, since a shift by 64 bits is undefined.
inline quint64 rotl(quint64 x, int r)
{
    return (x << r) | (x >> (64 - r));
}

inline quint64 word(const char* p)
{
    return qFromLittleEndian<quint64>(p);
}

inline quint64 mixIn(quint64 acc, quint64 w)
{
    return rotl(acc + w * kMulA, 31) * kMulB;
}

// Every input bit reaches every output bit.
inline quint64 avalanche(quint64 z)
{
    z ^= z >> 30;
    z *= 0xBF58476D1CE4E5B9ull;
    z ^= z >> 27;
    z *= 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

}  // namespace

void ContentHash::stripe(const char* p)
{
    lanes_[0] = mixIn(lanes_[0], word(p));
    lanes_[1] = mixIn(lanes_[1], word(p + 8));
    lanes_[2] = mixIn(lanes_[2], word(p + 16));
    lanes_[3] = mixIn(lanes_[3], word(p + 24));
}

void ContentHash::add(const char* data, qint64 n)
{
    length_ += n;
    // For example, 20 bytes and then 50: 12 complete the held stripe, 32 are hashed directly and 6
    // are held.
    if (pendingBytes_ > 0) {
        const int take = static_cast<int>(std::min<qint64>(n, kStripe - pendingBytes_));
        std::memcpy(pending_.data() + pendingBytes_, data, static_cast<size_t>(take));
        pendingBytes_ += take;
        data += take;
        n -= take;
        // The input is used up here. Going on would reset the held count to 0 and lose these
        // bytes.
        if (pendingBytes_ < kStripe)
            return;
        stripe(pending_.data());
        pendingBytes_ = 0;
    }
    for (; n >= kStripe; data += kStripe, n -= kStripe)
        stripe(data);
    std::memcpy(pending_.data(), data, static_cast<size_t>(n));
    pendingBytes_ = static_cast<int>(n);
}

quint64 ContentHash::value() const
{
    quint64 h = static_cast<quint64>(length_) * kMulC;
    // Each step works on the result of the one before, so the order of the lanes counts.
    for (const quint64 lane : lanes_)
        h = rotl(h ^ avalanche(lane), 23) * kMulA + kMulB;
    // The bytes after the last whole stripe: whole words, then the rest
    // packed into one word whose top byte counts them.
    const char* p = pending_.data();
    int left = pendingBytes_;
    for (; left >= 8; p += 8, left -= 8)
        h = rotl(h ^ mixIn(0, word(p)), 27) * kMulC + kMulA;
    if (left > 0) {
        // At most 7 bytes remain, so they fill bits 0 to 55 and leave the top byte free. The bytes
        // 01 02 03 give 0x0300000000030201.
        quint64 last = static_cast<quint64>(left) << 56;
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
        // bytes above it.
        for (int i = 0; i < left; ++i)
            last |= static_cast<quint64>(static_cast<unsigned char>(p[i])) << (8 * i);
        h = rotl(h ^ mixIn(0, last), 29) * kMulB;
    }
    return avalanche(h);
}

quint64 ContentHash::of(const char* data, qint64 n)
{
    ContentHash h;
    h.add(data, n);
    return h.value();
}

quint64 ContentHash::of(const QByteArray& bytes)
{
    return of(bytes.constData(), bytes.size());
}
