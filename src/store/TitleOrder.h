#pragma once
// The order of the category lists: TitleFields compared as texts without
// regard to letter case, the way the user's language sorts them.
//
// Comparing through a collator for every pair is far too slow for lists of
// 32767 titles, and titles are single bytes of one code page anyway. So the
// collator is asked once, at first use, how each of the 256 characters sorts,
// and the answer is kept as weights:
//   - primary: the letter; characters that differ only by accent or case
//     share it;
//   - secondary: the letter with its accent; characters that differ only by
//     case share it.
// Most characters are one weight of each. A few stand for more than one
// letter (ß sorts as "ss", Æ as "ae", Œ as "oe", "…" as "..."), and a few
// for none at all (control characters, the soft hyphen): they carry that many
// weights, found by asking the collator, never from a list of our own. A
// character spelled with a letter the code page lacks (the fraction slash of
// ½) keeps one weight of its own, where the collator puts it among single
// characters.
// Fields compare by their primary weights first: the title's without the
// blanks that fill it, an end that sorts before every letter, then the tag's.
// Then by their secondary weights, then by their bytes, so the order is total
// and equal titles sort by their tag text (the tag of 10 before the tag of 2).
#include "RecordFormat.h"

#include <array>
#include <cstddef>
#include <cstdint>

class QCollator;

class TitleOrder {
public:
    static const TitleOrder& instance();

    // The collator the order follows: the user's language, Italian where the
    // system names none (the "C" locale would sort by code points), letter
    // case ignored.
    static QCollator collator();

    // Compares two TitleFields of kTitleFieldWidth bytes.
    int compare(const char* a, const char* b) const;
    bool less(const char* a, const char* b) const { return compare(a, b) < 0; }

    // The most letters one character may stand for ("…" is three).
    static constexpr int kMaxWeights = 3;

    // The primary weights of a TitleField in the order compare() reads
    // them: the title's, without the blanks that fill it, then an end (0)
    // that sorts before every letter, then the tag's. Where the keys of two
    // fields differ, compare() orders the fields as the keys compare byte
    // for byte, a key that is the start of the other first; where they are
    // equal it goes on to the accents and then the bytes. For sorting many
    // fields on keys made once each. `out` has room for kMaxKeyLength
    // bytes; returns how many were written.
    static constexpr int kMaxKeyLength = kTitleFieldWidth * kMaxWeights + 1;
    int primaryKey(const char* titleField, uint8_t* out) const;
    // The start of that key, for a title of `titleLength` bytes without its
    // filling: at least `most` weights of it, or all of it when it is
    // shorter; *whole is set only when they are all of it. `out` has room
    // for most + kMaxWeights bytes; returns how many were written.
    int primaryKeyStart(const char* titleField, int titleLength, uint8_t* out, int most, bool* whole) const;

    // The primary weights of the character a byte stands for, written to
    // out[0..count): one per letter, none for a character the collator passes
    // over. Texts whose characters give the same weights in order are equal
    // at the collator's primary strength: the same letters, whatever their
    // case and accents.
    int primaryWeights(unsigned char byte, uint8_t out[kMaxWeights]) const
    {
        const Weights& w = weights_[byte];
        for (int i = 0; i < w.count; ++i)
            out[i] = w.primary[static_cast<size_t>(i)];
        return w.count;
    }

private:
    struct Weights {
        uint8_t count = 0;
        std::array<uint8_t, kMaxWeights> primary{};
        std::array<uint16_t, kMaxWeights> secondary{};
    };

    TitleOrder();
    // compare() from the first byte at which either title holds a character
    // that is not one letter; everything before `from` is letter for letter
    // alike, and secondaryOrder is what its accents said so far.
    int compareWeights(const unsigned char* x, const unsigned char* y, int from, int secondaryOrder) const;

    // For the characters that are one letter, which is nearly every title
    // all the way: their weights. primary_ 0 marks the others.
    std::array<uint8_t, 256> primary_{};
    // The primary weight of each character that is one letter, 0 for the
    // others (primary_ without its exceptions): primaryKey's quick step.
    std::array<uint8_t, 256> letter_{};
    std::array<uint16_t, 256> secondary_{};
    // Every character's weights, in the order the collator reads them.
    std::array<Weights, 256> weights_{};
};
