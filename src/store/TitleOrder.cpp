#include "TitleOrder.h"

#include "CategoryTable.h"
#include "Codepage.h"
#include "FieldBytes.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace {

QString charText(int byte)
{
    return QString(QChar(Codepage::toUnicode(static_cast<unsigned char>(byte))));
}

// Secondary weights leave room between the accent classes of the characters
// that are one letter: class number r weighs kSlot * (r + 1), and a character
// that stands for several letters and falls between class r and the next takes
// kSlot * (r + 1) + 1 + k, k counting the characters that fall into the same gap.
constexpr int kSlot = 16;

uint16_t classWeight(int rank)
{
    return static_cast<uint16_t>(kSlot * (rank + 1));
}

uint16_t gapWeight(int rankBelow, int k)
{
    return static_cast<uint16_t>(kSlot * (rankBelow + 1) + 1 + std::min(k, kSlot - 2));
}

}  // namespace

const TitleOrder& TitleOrder::instance()
{
    static const TitleOrder order;
    return order;
}

QCollator TitleOrder::collator()
{
    const QLocale system;
    QCollator collator{system.language() == QLocale::C ? QLocale(QLocale::Italian, QLocale::Italy) : system};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    return collator;
}

TitleOrder::TitleOrder()
{
    const QCollator collator = TitleOrder::collator();
    auto cmp = [&](const QString& a, const QString& b) { return collator.compare(a, b); };

    // Characters the collator does not see at all keep no weight.
    const QString a = QStringLiteral("a");
    std::vector<int> bytes;
    for (int b = 0; b < 256; ++b)
        if (cmp(a + charText(b), a) != 0)
            bytes.push_back(b);
    std::stable_sort(bytes.begin(), bytes.end(), [&](int x, int y) { return cmp(charText(x), charText(y)) < 0; });

    // Whether two texts are the same letters, whatever their accents: then one
    // letter more on either side decides between them, by length. The letter
    // added is the one that sorts first, so it cannot pass for a letter that
    // the shorter text lacks.
    const QString low = charText(bytes.front());
    auto sameLetters = [&](const QString& u, const QString& v) {
        return cmp(u + low + low, v + low) > 0 && cmp(u + low, v + low + low) < 0;
    };

    // Runs of the sorted characters: a class is a run the collator calls equal
    // (they differ by case only), a group a run of classes with the same
    // letters (they differ by accent only).
    struct Class {
        std::vector<int> bytes;
        int rank = 0;  // among the classes of one-letter groups, in order
    };
    struct Group {
        QString text;  // its first character
        std::vector<int> classes;
        bool several = false;      // the characters stand for several letters...
        std::vector<int> letters;  // ...these one-letter groups, in order
        int primary = 0;
    };
    std::vector<Class> classes;
    std::vector<Group> groups;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const QString text = charText(bytes[i]);
        if (i > 0 && cmp(charText(bytes[i - 1]), text) == 0) {
            classes.back().bytes.push_back(bytes[i]);
            continue;
        }
        if (groups.empty() || !sameLetters(groups.back().text, text))
            groups.push_back({text, {}, false, {}, 0});
        groups.back().classes.push_back(static_cast<int>(classes.size()));
        classes.push_back({{bytes[i]}, 0});
    }

    // A character of several letters sorts among single characters right
    // after those of its first letter, and before that letter followed twice
    // by the last letter of all; a letter of its own sorts after every text
    // that begins with the letter before it.
    const QString high = groups.back().text;
    std::vector<int> oneLetter{0};
    for (size_t g = 1; g < groups.size(); ++g) {
        const int before = oneLetter.back();
        if (cmp(groups[g].text, groups[before].text + high + high) < 0) {
            groups[g].several = true;
            groups[g].letters = {before};
        } else {
            oneLetter.push_back(static_cast<int>(g));
        }
    }

    // Spells such a character out: after the letters found so far, the next
    // one is the last one-letter group that, appended, still does not sort
    // after the character. Empty when a letter has no character of the code
    // page (the fraction slash of ½): then the character stays a letter of its
    // own between its neighbours, which is where the collator puts it alone.
    auto spell = [&](const QString& text, int first) {
        std::vector<int> letters{first};
        QString prefix = groups[first].text;
        while (static_cast<int>(letters.size()) < kMaxWeights) {
            const auto next = std::partition_point(oneLetter.begin(), oneLetter.end(),
                                                   [&](int g) { return cmp(prefix + groups[g].text, text) <= 0; });
            if (next != oneLetter.end() && sameLetters(prefix + groups[*next].text, text)) {
                letters.push_back(*next);
                return letters;
            }
            if (next == oneLetter.begin())
                return std::vector<int>{};
            const int letter = *(next - 1);
            prefix += groups[letter].text;
            letters.push_back(letter);
            if (sameLetters(prefix, text))
                return letters;
            // More letters follow only if the text stays below the prefix
            // followed by the last letter, as often as letters may follow.
            QString ceiling = prefix;
            for (int n = 0; n < kMaxWeights; ++n)
                ceiling += high;
            if (cmp(text, ceiling) > 0)
                return std::vector<int>{};
        }
        return std::vector<int>{};
    };
    for (Group& g : groups) {
        if (g.several) {
            g.letters = spell(g.text, g.letters.front());
            g.several = !g.letters.empty();
        }
    }

    // The one-letter groups and their classes are weighed in order.
    int primary = 0, rank = 0;
    for (Group& g : groups) {
        if (g.several)
            continue;
        g.primary = std::min(++primary, 255);
        for (int c : g.classes) {
            classes[c].rank = rank++;
            for (int b : classes[c].bytes) {
                Weights& w = weights_[b];
                w.count = 1;
                w.primary[0] = static_cast<uint8_t>(g.primary);
                w.secondary[0] = classWeight(classes[c].rank);
                primary_[b] = w.primary[0];
                letter_[b] = w.primary[0];
                secondary_[b] = w.secondary[0];
            }
        }
    }

    // A character of several letters takes their primary weights. For the
    // secondary ones it is placed among every way of writing those letters
    // with accents: equal to one, it takes its weights; between two, it takes
    // what they share and, at the first letter where they part, a weight in
    // the gap after the lower one's.
    std::map<std::vector<int>, int> gapUsers;
    for (const Group& g : groups) {
        if (!g.several)
            continue;
        std::vector<std::vector<int>> spellings{{}};
        for (int letter : g.letters) {
            std::vector<std::vector<int>> longer;
            for (const std::vector<int>& s : spellings)
                for (int c : groups[letter].classes) {
                    longer.push_back(s);
                    longer.back().push_back(c);
                }
            spellings = std::move(longer);
        }
        auto spelled = [&](const std::vector<int>& s) {
            QString text;
            for (int c : s)
                text += charText(classes[c].bytes.front());
            return text;
        };
        const size_t n = g.letters.size();
        for (int c : g.classes) {
            const QString text = charText(classes[c].bytes.front());
            const auto upper = std::partition_point(spellings.begin(), spellings.end(), [&](const std::vector<int>& s) {
                return cmp(spelled(s), text) < 0;
            });
            std::vector<uint16_t> secondary(n);
            if (upper != spellings.end() && cmp(spelled(*upper), text) == 0) {
                for (size_t i = 0; i < n; ++i)
                    secondary[i] = classWeight(classes[(*upper)[i]].rank);
            } else {
                const std::vector<int>& near = upper != spellings.end() ? *upper : spellings.back();
                size_t part = 0;
                int rankBelow = 0;
                if (upper == spellings.begin()) {
                    rankBelow = classes[near[0]].rank - 1;
                } else {
                    const std::vector<int>& lower = *(upper - 1);
                    while (part + 1 < n && lower[part] == near[part])
                        ++part;
                    rankBelow = classes[lower[part]].rank;
                }
                for (size_t i = 0; i < n; ++i)
                    secondary[i] = classWeight(classes[near[i]].rank);
                std::vector<int> gap = g.letters;
                gap.push_back(static_cast<int>(part));
                gap.push_back(rankBelow);
                secondary[part] = gapWeight(rankBelow, gapUsers[gap]++);
            }
            for (int b : classes[c].bytes) {
                Weights& w = weights_[b];
                w.count = static_cast<uint8_t>(n);
                for (size_t i = 0; i < n; ++i) {
                    w.primary[i] = static_cast<uint8_t>(groups[g.letters[i]].primary);
                    w.secondary[i] = secondary[i];
                }
            }
        }
    }

    // The one-letter characters compare byte for byte only when they sort
    // after the blank: a shorter title is a title filled with blanks, and its
    // end must sort before whatever the longer one goes on with. The others
    // that sort at the blank or below (the tab, the line breaks, the no-break
    // space) go the longer way, like every character that is not one letter.
    const Weights& blank = weights_[' '];
    const int blankPrimary = blank.count == 1 ? blank.primary[0] : 255;
    for (int b = 0; b < 256; ++b)
        if (b != ' ' && primary_[b] != 0 && primary_[b] <= blankPrimary)
            primary_[b] = 0;
    if (blank.count != 1)
        primary_[' '] = 0;
}

int TitleOrder::compare(const char* a, const char* b) const
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    int secondaryOrder = 0;
    for (int i = 0; i < kTitleFieldWidth; ++i) {
        if (x[i] == y[i])
            continue;
        const int px = primary_[x[i]], py = primary_[y[i]];
        if (px == 0 || py == 0)
            return compareWeights(x, y, i, secondaryOrder);
        if (px != py)
            return px - py;
        if (secondaryOrder == 0)
            secondaryOrder = secondary_[x[i]] - secondary_[y[i]];
    }
    if (secondaryOrder != 0)
        return secondaryOrder;
    return std::memcmp(a, b, kTitleFieldWidth);
}

int TitleOrder::primaryKey(const char* titleField, uint8_t* out) const
{
    bool whole = false;
    return primaryKeyStart(titleField, static_cast<int>(trimmedLength(titleField, kTitleWidth)), out, kMaxKeyLength,
                           &whole);
}

int TitleOrder::primaryKeyStart(const char* titleField, int titleLength, uint8_t* out, int most, bool* whole) const
{
    const auto* t = reinterpret_cast<const unsigned char*>(titleField);
    *whole = false;
    // Nearly every character of a title and a tag is one letter: the
    // weights of a run of them straight from the table, false when one is
    // not (then the whole key is read the long way).
    int n = 0;
    auto letters = [&](int from, int count) {
        uint8_t all = 0xFF;
        for (int i = 0; i < count; ++i) {
            out[n + i] = letter_[t[from + i]];
            all &= out[n + i] != 0 ? 0xFF : 0;
        }
        n += count;
        return all != 0;
    };
    if (letters(0, std::min(titleLength, most))) {
        if (n == most)
            return n;
        out[n++] = 0;
        if (letters(kTitleWidth, std::min(kTagWidth, most - n))) {
            *whole = n - titleLength - 1 == kTagWidth;
            return n;
        }
    }
    n = 0;
    auto put = [&](unsigned char b) {
        if (const uint8_t letter = letter_[b]) {
            out[n++] = letter;
            return;
        }
        const Weights& w = weights_[b];
        for (int i = 0; i < w.count; ++i)
            out[n++] = w.primary[static_cast<size_t>(i)];
    };
    for (int i = 0; i < titleLength; ++i) {
        if (n >= most)
            return n;
        put(t[i]);
    }
    if (n >= most)
        return n;
    out[n++] = 0;
    for (int i = kTitleWidth; i < kTitleFieldWidth; ++i) {
        if (n >= most)
            return n;
        put(t[i]);
    }
    *whole = true;
    return n;
}

int TitleOrder::compareWeights(const unsigned char* x, const unsigned char* y, int from, int secondaryOrder) const
{
    // Each field is read at its own pace, one letter at a time: its title
    // without the blanks that fill it, an end that sorts before every letter,
    // then its tag.
    struct Reader {
        const std::array<Weights, 256>& weights;
        const unsigned char* text;
        int at;        // the byte being read
        int titleEnd;  // after the last byte of the title that is not a blank
        int part = 0;  // the next of its weights

        // False at the end of the field.
        bool next(int& primary, int& secondary)
        {
            while (at < kTitleFieldWidth) {
                if (at == titleEnd) {
                    at = kTitleWidth;
                    titleEnd = -1;
                    primary = secondary = 0;
                    return true;
                }
                const Weights& w = weights[text[at]];
                if (part < w.count) {
                    primary = w.primary[part];
                    secondary = w.secondary[part];
                    ++part;
                    return true;
                }
                ++at;
                part = 0;
            }
            return false;
        }
    };
    auto titleEnd = [](const unsigned char* t) {
        return static_cast<int>(trimmedLength(reinterpret_cast<const char*>(t), kTitleWidth));
    };
    // Before `from` both fields are alike letter for letter, so both readers
    // can start there; or where the first title ends, if that is earlier (both
    // then held only blanks up to `from`, and accents nothing).
    const int endX = titleEnd(x), endY = titleEnd(y);
    const int start = std::min({from, endX, endY});
    Reader rx{weights_, x, start, endX}, ry{weights_, y, start, endY};
    for (;;) {
        int px = 0, sx = 0, py = 0, sy = 0;
        const bool hasX = rx.next(px, sx);
        const bool hasY = ry.next(py, sy);
        if (!hasX || !hasY) {
            if (hasX != hasY)
                return hasX ? 1 : -1;
            break;
        }
        if (px != py)
            return px - py;
        if (secondaryOrder == 0)
            secondaryOrder = sx - sy;
    }
    if (secondaryOrder != 0)
        return secondaryOrder;
    return std::memcmp(x, y, kTitleFieldWidth);
}
