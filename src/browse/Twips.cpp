/*
 * Builds a font from a family name, a size in points and two style flags, with substitute families
 * to fall back on.
 */
#include "Twips.h"

// The size becomes whole pixels: 12 points give 16, 8 points give 10.67, rounded to 11.
QFont programFont(const QString& family, double points, bool bold, bool italic)
{
    QFont f;
    QStringList families{family};
    if (family.startsWith(QLatin1String("Franklin Gothic")))
        families << QStringLiteral("DejaVu Sans Condensed") << QStringLiteral("Liberation Sans Narrow");
    families << QStringLiteral("DejaVu Sans") << QStringLiteral("Liberation Sans") << QStringLiteral("Sans Serif");
    f.setFamilies(families);
    // Points at 96 dots per inch, as the layouts in twips assume.
    f.setPixelSize(qRound(points * 96.0 / 72.0));
    f.setBold(bold || family.contains(QLatin1String("Demi")) );
    f.setItalic(italic);
    return f;
}
