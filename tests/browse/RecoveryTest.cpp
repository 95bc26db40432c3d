// What the window says at start-up about a write killed last time, and about
// a category whose file is a link that leads nowhere.
#include "support/FormFixture.h"

#include "browse/TabStrip.h"

#include <QFile>

namespace {

using Recovery = FormFixture;

TEST_F(Recovery, LeftoverOfAKilledWriteIsClearedAndSaidOnce)
{
    writeCategory(kReview, {"a", "b"});
    // A temporary file left in the data folder stands for a write that never finished. Start-up
    // removes it and says so once; the category's own file is untouched, so both titles are still
    // listed.
    dir.writeData("~rev.dat", "half a category");
    ASSERT_TRUE(load());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, Modal::Icon::Information);
    EXPECT_TRUE(messages[0].text.contains("~rev.dat")) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("Nessuna sezione è cambiata"));
    EXPECT_FALSE(dir.dataExists("~rev.dat"));
    EXPECT_EQ(listed(kReview), (QStringList{"a", "b"}));
}

TEST_F(Recovery, LinkLeadingNowhereIsReportedNotShownEmpty)
{
    writeCategory(kReview, {"a"});
    // To an existence check a link without a target looks like a missing file, which the window
    // would otherwise create empty. Opening the tab must therefore report the link, leave it in
    // place and make nothing at its target.
    ASSERT_TRUE(QFile::link("/nonexistent/disk/Patch.dat", dir.dataPath("Patch.dat")));
    ASSERT_TRUE(load());
    EXPECT_TRUE(messages.empty());
    form->strip()->clickTab(kPatch);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].text.contains("Patch")) << messages[0].text.toStdString();
    EXPECT_TRUE(messages[0].text.contains("collegamento simbolico")) << messages[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(dir.dataPath("Patch.dat")).isSymLink());
    EXPECT_FALSE(QFileInfo::exists("/nonexistent/disk/Patch.dat"));
}

}  // namespace
