#pragma once
// The order of the category lists: TitleFields compared as texts without
// regard to letter case, the way the user's language sorts them.
//
// Comparing through a collator for every pair is far too slow for lists of
// 32767 titles, and titles are single bytes of one code page anyway. So the
// collator is asked once, at first use, to rank the 256 characters; two
// tables come out of it:
//   - primary: characters that differ only by accent or case share a weight;
//   - secondary: characters that differ only by case share a weight.
// Titles compare by primary weights first, then by secondary weights, then by
// their bytes, so the order is total and equal titles sort by their tag text
// (the tag of 10 before the tag of 2).
#include <array>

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

private:
    TitleOrder();
    std::array<unsigned char, 256> primary_{};
    std::array<unsigned char, 256> secondary_{};
};
