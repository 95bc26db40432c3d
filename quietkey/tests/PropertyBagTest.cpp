/*
 * Checks the bag that holds a control's saved properties, first through its own calls and then
 * through its text form. Names are written in mixed case and looked up in others, values are
 * compared with the defaults passed beside them, and text made by toText goes back through
 * fromText. The last test takes its bag from the button's savedProperties.
 */
#include "quietkey/PropertyBag.h"
#include "quietkey/Quietkeyutton.h"

#include <QFont>

#include <gtest/gtest.h>

using quietkey::PropertyBag;

TEST(PropertyBag, KeepsNamesInLowerCaseInOrderAndFindsThemInAnyCase)
{
    PropertyBag bag;
    bag.write(QStringLiteral("ForeColor"), 255u);
    bag.write(QStringLiteral("Caption"), QStringLiteral("Ok"));
    // Differs from the first name in case alone, so it replaces 255 with 65280 and keeps the first
    // place in the order.
    bag.write(QStringLiteral("FORECOLOR"), 65280u);

    EXPECT_EQ(bag.names(), (QStringList{QStringLiteral("forecolor"), QStringLiteral("caption")}));
    EXPECT_EQ(bag.read(QStringLiteral("forecolor")).toUInt(), 65280u);
    EXPECT_EQ(bag.read(QStringLiteral("cApTiOn")).toString(), QStringLiteral("Ok"));
    EXPECT_EQ(bag.read(QStringLiteral("Enabled"), true).toBool(), true);
}

TEST(PropertyBag, ValueEqualToItsDefaultIsNotWrittenAndRemovesAnEarlierOne)
{
    PropertyBag bag;
    bag.write(QStringLiteral("Alignment"), 2, 2);
    EXPECT_TRUE(bag.isEmpty());

    bag.write(QStringLiteral("Alignment"), 1, 2);
    bag.write(QStringLiteral("Alignment"), 2, 2);
    // The 1 written just before is gone: a value equal to its default must not leave the old one
    // to be loaded later.
    EXPECT_FALSE(bag.contains(QStringLiteral("alignment")));
}

TEST(PropertyBag, TextFormRoundTripsEveryKindOfValue)
{
    const QFont font(QStringLiteral("DejaVu Sans"), 11);
    PropertyBag bag;
    bag.write(QStringLiteral("_ExtentX"), 1931);
    bag.write(QStringLiteral("ForeColor"), 0x80000012u);
    bag.write(QStringLiteral("Enabled"), false);
    bag.write(QStringLiteral("Caption"), QStringLiteral("say \"hi\" = ok"));
    bag.write(QStringLiteral("Ratio"), 0.25);
    bag.write(QStringLiteral("Font"), font);

    const QString text = bag.toText();
    // Only the start is compared, up to the font's opening quote, because the text QFont gives for
    // itself depends on the Qt version.
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("_extentx = 1931\nforecolor = &H80000012&\nenabled = False\n"
                                       "caption = \"say \"\"hi\"\" = ok\"\nratio = 0.25\nfont = \"")))
        << text.toStdString();

    const PropertyBag back = PropertyBag::fromText(text);
    EXPECT_EQ(back.names(), bag.names());
    EXPECT_EQ(back.read(QStringLiteral("_extentx")), QVariant(1931));
    EXPECT_EQ(back.read(QStringLiteral("forecolor")), QVariant(0x80000012u));
    EXPECT_EQ(back.read(QStringLiteral("enabled")), QVariant(false));
    EXPECT_EQ(back.read(QStringLiteral("caption")).toString(), QStringLiteral("say \"hi\" = ok"));
    EXPECT_EQ(back.read(QStringLiteral("ratio")).toDouble(), 0.25);
    QFont fontBack;
    // The font comes back as a string, so QFont has to parse it before the two can be compared.
    ASSERT_TRUE(fontBack.fromString(back.read(QStringLiteral("font")).toString()));
    EXPECT_EQ(fontBack, font);
}

TEST(PropertyBag, SavedPropertiesOfTheEntryDialogButtons)
{
    const PropertyBag bag = Quietkeyutton::savedProperties(QStringLiteral("a [ Ctrl - ] "), 1931, 450);
    EXPECT_EQ(bag.toText(), QStringLiteral("_extentx = 1931\n_extenty = 450\ncaption = \"a [ Ctrl - ] \"\n"));
    EXPECT_EQ(PropertyBag::fromText(bag.toText()), bag);
}
