#include "TitleOrder.h"

#include "CategoryTable.h"
#include "Codepage.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <vector>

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

    std::vector<int> bytes(256);
    for (int b = 0; b < 256; ++b)
        bytes[b] = b;
    auto text = [](int b) { return QString(QChar(Codepage::toUnicode(static_cast<unsigned char>(b)))); };
    std::stable_sort(bytes.begin(), bytes.end(),
                     [&](int a, int b) { return collator.compare(text(a), text(b)) < 0; });

    // Neighbours in that order share a secondary weight when the collator
    // calls them equal (case only), and a primary weight when a following
    // character decides between them (accents only matter after everything else).
    int primary = 0, secondary = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) {
            const QString a = text(bytes[i - 1]), b = text(bytes[i]);
            if (collator.compare(a, b) != 0) {
                ++secondary;
                const bool sameBase = collator.compare(a + QLatin1Char('b'), b + QLatin1Char('a')) > 0;
                if (!sameBase)
                    ++primary;
            }
        }
        primary_[bytes[i]] = static_cast<unsigned char>(std::min(primary, 255));
        secondary_[bytes[i]] = static_cast<unsigned char>(std::min(secondary, 255));
    }
}

int TitleOrder::compare(const char* a, const char* b) const
{
    const auto* x = reinterpret_cast<const unsigned char*>(a);
    const auto* y = reinterpret_cast<const unsigned char*>(b);
    int secondaryOrder = 0;
    for (int i = 0; i < kTitleFieldWidth; ++i) {
        if (x[i] == y[i])
            continue;
        const int p = primary_[x[i]] - primary_[y[i]];
        if (p != 0)
            return p;
        if (secondaryOrder == 0)
            secondaryOrder = secondary_[x[i]] - secondary_[y[i]];
    }
    if (secondaryOrder != 0)
        return secondaryOrder;
    return std::memcmp(a, b, kTitleFieldWidth);
}
