#include "presentation/Twips.h"

QFont programFont(const QString& family, double points, bool bold, bool italic)
{
    QFont f;
    // Stand-ins of similar width: the layouts were drawn for these faces, and
    // wider ones would clip their captions.
    QStringList families{family};
    if (family.startsWith(QLatin1String("Franklin Gothic")))
        families << QStringLiteral("Liberation Sans Narrow") << QStringLiteral("Nimbus Sans Narrow")
                 << QStringLiteral("DejaVu Sans Condensed");
    families << QStringLiteral("Liberation Sans") << QStringLiteral("Nimbus Sans") << QStringLiteral("DejaVu Sans")
             << QStringLiteral("Sans Serif");
    f.setFamilies(families);
    // Points at 96 dots per inch, as the layouts in twips assume.
    f.setPixelSize(qRound(points * 96.0 / 72.0));
    f.setBold(bold || family.contains(QLatin1String("Demi")));
    f.setItalic(italic);
    return f;
}
