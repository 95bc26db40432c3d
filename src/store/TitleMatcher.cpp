#include "TitleMatcher.h"

#include "CategoryTable.h"
#include "Codepage.h"

#include <array>

namespace {

const std::array<unsigned char, 256>& foldTable()
{
    static const auto table = [] {
        std::array<unsigned char, 256> t{};
        for (int b = 0; b < 256; ++b)
            t[b] = Codepage::foldByte(static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}

}  // namespace

TitleMatcher::TitleMatcher(const QString& needle)
{
    QString missing;
    const QByteArray bytes = Codepage::encode(needle, &missing);
    impossible_ = !missing.isEmpty() || bytes.size() > kTitleFieldWidth;
    const auto& fold = foldTable();
    folded_.resize(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i)
        folded_[i] = static_cast<char>(fold[static_cast<unsigned char>(bytes[i])]);
}

bool TitleMatcher::matches(const char* titleField) const
{
    if (impossible_)
        return false;
    const qsizetype m = folded_.size();
    if (m == 0)
        return true;
    const auto& fold = foldTable();
    const auto* hay = reinterpret_cast<const unsigned char*>(titleField);
    const auto* pat = reinterpret_cast<const unsigned char*>(folded_.constData());
    const unsigned char first = pat[0];
    const qsizetype last = kTitleFieldWidth - m;
    for (qsizetype i = 0; i <= last; ++i) {
        if (fold[hay[i]] != first)
            continue;
        qsizetype k = 1;
        while (k < m && fold[hay[i + k]] == pat[k])
            ++k;
        if (k == m)
            return true;
    }
    return false;
}
