#pragma once
// Does a text occur in a TitleField (title and tag), without regard to letter
// case? Works on the stored bytes through the code page's folding table, so no
// title is decoded to be compared.
#include <QByteArray>
#include <QString>

class TitleMatcher {
public:
    explicit TitleMatcher(const QString& needle);
    bool matches(const char* titleField) const;
    // A needle with characters the code page cannot hold occurs nowhere.
    bool impossible() const { return impossible_; }

private:
    QByteArray folded_;
    // The stored bytes that fold to the needle's first character (its upper-
    // and lower-case forms, usually): candidates are found by looking for
    // these sixteen bytes at a time, and only they are compared in full.
    QByteArray firstBytes_;
    bool impossible_ = false;
};
