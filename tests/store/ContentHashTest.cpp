// The checksum that commit records give for each file they replace: the
// same bytes give the same value however they are split, and a file that
// differs from them, even by a byte or a length, gives another.
#include "store/ContentHash.h"

#include <gtest/gtest.h>
#include <set>

namespace {

QByteArray sample(int n)
{
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) ^ (i >> 3));
    return bytes;
}

TEST(ContentHash, SameBytesSameValueHoweverSplit)
{
    for (const int n : {0, 1, 7, 8, 9, 31, 32, 33, 63, 64, 65, 100, 1256}) {
        const QByteArray bytes = sample(n);
        const quint64 whole = ContentHash::of(bytes);
        for (const int piece : {1, 3, 8, 13, 32, 47, 1000}) {
            ContentHash h;
            for (int at = 0; at < n; at += piece)
                h.add(bytes.constData() + at, std::min(piece, n - at));
            EXPECT_EQ(h.value(), whole) << n << " in pieces of " << piece;
            EXPECT_EQ(h.length(), n);
        }
    }
    // Records written by one version of the program are read by the next:
    // the value of given bytes never changes.
    EXPECT_EQ(ContentHash::of(QByteArray("discario")), 0x6583a579cf02bf0eull);
}

TEST(ContentHash, EveryByteAndTheLengthCount)
{
    const QByteArray bytes = sample(100);
    std::set<quint64> seen{ContentHash::of(bytes)};
    for (int i = 0; i < bytes.size(); ++i)
        for (const char flip : {'\x01', '\x80'}) {
            QByteArray changed = bytes;
            changed[i] = static_cast<char>(changed[i] ^ flip);
            EXPECT_TRUE(seen.insert(ContentHash::of(changed)).second) << i;
        }
    // Runs of zeros: only their length tells them apart.
    for (int n = 0; n <= 70; ++n)
        EXPECT_TRUE(seen.insert(ContentHash::of(QByteArray(n, '\0'))).second) << n;
    // Two stripes swapped.
    const QByteArray swapped = bytes.mid(32, 32) + bytes.left(32) + bytes.mid(64);
    EXPECT_TRUE(seen.insert(ContentHash::of(swapped)).second);
}

}  // namespace
