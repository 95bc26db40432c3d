// Catalogues that cannot be written, and category files that cannot even be
// opened: the commands say so before any dialog, and nothing on disk changes.
#include "EditFixture.h"

#include "browse/FindCommand.h"
#include "browse/SearchPanel.h"
#include "browse/TabStrip.h"

#include <sys/stat.h>
#include <QDir>
#include <QLineEdit>

namespace {

using ReadOnly = EditFixture;

const char* const kWritingButtons[] = {"UpdateButt", "modifybutt", "removebutt", "copybutt", "movebutt"};
const char* const kWritingItems[] = {"editaggiungi", "editmodifica", "editrimuovi", "editcopia", "editsposta"};

TEST_F(ReadOnly, ACatalogueOnAReadOnlyMediumIsBrowsedAndNeverChanged)
{
    writeCategory(kReview, {"alfa", "beta"});
    writeCategory(kPatch, {"patch uno", "patch due"});
    const QByteArray review = fileBytes(kReview), patch = fileBytes(kPatch);
    faults.setReadOnlyMedium(true);
    noDialogExpected();

    ASSERT_TRUE(load());
    ASSERT_EQ(messages.size(), 1u);  // told once, at the start
    EXPECT_EQ(messages[0].icon, Modal::Icon::Information);
    EXPECT_TRUE(messages[0].text.contains("è in sola lettura")) << messages[0].text.toStdString();
    EXPECT_EQ(listed(kReview), (QStringList{"alfa", "beta"}));

    // A category without a file shows empty, and gets no file.
    form->strip()->clickTab(kShareware);
    EXPECT_TRUE(listed(kShareware).isEmpty());
    EXPECT_FALSE(dir.dataExists("Share.dat"));
    form->strip()->clickTab(kPatch);
    EXPECT_EQ(listed(kPatch), (QStringList{"patch due", "patch uno"}));
    EXPECT_EQ(messages.size(), 1u);

    // Every writing command refuses before it asks anything, by button and by menu.
    select(kPatch, 0);
    auto expectRefused = [&](const char* what) {
        SCOPED_TRACE(what);
        ASSERT_EQ(messages.size(), 1u);
        expectMessage(0, Modal::Icon::Exclamation, "Discario", "Il catalogo è in sola lettura: non si può modificare.");
        messages.clear();
    };
    messages.clear();
    for (const char* b : kWritingButtons) {
        press(b);
        expectRefused(b);
    }
    for (const char* item : kWritingItems) {
        popup(item);
        expectRefused(item);
    }

    // Find and the search across all categories work as ever.
    panel(kPatch)->findBox()->setText("uno");
    form->finder()->find(kPatch);
    EXPECT_EQ(listed(kPatch), QStringList{"patch uno"});
    form->searchPanel()->frame()->findChild<QLineEdit*>("fndatxt1")->setText("patch");
    form->searchPanel()->search();
    EXPECT_TRUE(form->searchPanel()->report().startsWith(" 2 elemento/i trovato/i nella sezione\r\n"))
        << form->searchPanel()->report().toStdString();
    EXPECT_TRUE(messages.empty());

    EXPECT_EQ(fileBytes(kReview), review);
    EXPECT_EQ(fileBytes(kPatch), patch);
    EXPECT_EQ(QDir(dir.dataPath()).entryList(QDir::Files).size(), 2);
}

// A folder, a pipe or a link to itself where a category file should be: the
// tab says what is wrong, and Aggiungi says it again instead of opening the
// entry dialog, whose typing would be lost.
TEST_F(ReadOnly, AddRefusesBeforeTheDialogWhenTheFileCannotBeOpened)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        const char* why;
    } cases[] = {
        {"folder", [](const QString& p) { QDir().mkpath(p); }, "non è un file normale ma una cartella"},
        {"pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
         "non è un file normale ma una pipe (FIFO)"},
        {"link to itself", [](const QString& p) { QFile::link(p, p); }, "Impossibile aprire"},
    };
    writeCategory(kReview, {"a"});
    ASSERT_TRUE(load());
    noDialogExpected();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.dataPath("Share.dat");
        QFile::remove(path);
        QDir(path).removeRecursively();
        c.make(path);
        form->strip()->clickTab(kReview);
        messages.clear();
        form->strip()->clickTab(kShareware);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0].text.contains(c.why)) << messages[0].text.toStdString();

        press("UpdateButt");
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].icon, Modal::Icon::Critical);
        EXPECT_TRUE(
            messages[1].text.startsWith("Impossibile aprire la sezione Shareware: non vi si può "
                                        "aggiungere nulla."))
            << messages[1].text.toStdString();
        EXPECT_TRUE(messages[1].text.contains(c.why));
        EXPECT_FALSE(QFileInfo(path).isFile());
    }
}

}  // namespace
