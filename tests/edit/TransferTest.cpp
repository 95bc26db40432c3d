// Copy, move and the destination chooser.
#include "EditFixture.h"

#include "browse/TabStrip.h"
#include "presentation/Twips.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <map>

namespace {

using Transfer = EditFixture;

// Index of the chooser's cancel button. It takes place 0, so the category buttons start at 1.
constexpr int kAnnulla = 0;
// Category numbers start at 0 and the button after "Annulla" is 1, hence the shift by one:
// category 16 is on button 17. ChooserLayout checks the same rule from the other side.
int buttonOf(int cat)
{
    return cat + 1;
}

TEST_F(Transfer, NoAtTheQuestionShowsNoChooser)
{
    writeCategory(kReview, {"a"});
    ASSERT_TRUE(load());
    noDialogExpected();
    select(kReview, 0);
    const QByteArray before = fileBytes(kReview);
    // Both commands ask first, each with its own verb. A No must end the command at that single
    // message, with the chooser never coming up.
    for (const char* button : {"copybutt", "movebutt"}) {
        SCOPED_TRACE(button);
        messages.clear();
        answers = {Modal::Answer::No};
        press(button);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, QString(button == QByteArray("copybutt") ? "Copiare" : "Spostare") + "\n\ra ?");
        EXPECT_EQ(messages[0].icon, Modal::Icon::Question);
    }
    EXPECT_EQ(fileBytes(kReview), before);
}

TEST_F(Transfer, AnnullaOrAnyOtherCloseChangesNothingAndBlanksTheTransfer)
{
    writeCategory(kReview, {"a", "b"});
    writeCategory(kShareware, {"s"});
    ASSERT_TRUE(load());
    const QByteArray review = fileBytes(kReview), share = fileBytes(kShareware);
    // One way of leaving the chooser without picking a category. The function gets the chooser
    // while it is on show and acts on it directly.
    struct Ending {
        const char* name;
        std::function<void(MoveForm*)> end;
    };
    const Ending endings[] = {
        {"Annulla", [](MoveForm* f) { f->mcbutt(kAnnulla)->click(); }},
        {"window close", [](MoveForm* f) { f->close(); }},
        {"Esc",
         [](MoveForm* f) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(f, &esc);
         }},
        {"no answer", [](MoveForm*) {}},
    };
    for (const char* button : {"copybutt", "movebutt"})
        for (const Ending& e : endings) {
            SCOPED_TRACE(std::string(button) + " " + e.name);
            select(kReview, 1);
            // Set anew for each ending, since the lambda holds a reference to e. The press below
            // runs it while e is still alive.
            Modal::setDialogHandler([&](QDialog* d) {
                auto* chooser = qobject_cast<MoveForm*>(d);
                ASSERT_TRUE(chooser);
                // Shown first, so that close() and the Esc key act on a visible window, and the
                // later check that it is hidden means something.
                chooser->show();
                e.end(chooser);
            });
            press(button);
            EXPECT_FALSE(form->commands()->moveForm()->isVisible());
            EXPECT_EQ(fileBytes(kReview), review);
            EXPECT_EQ(fileBytes(kShareware), share);
            // A default Record has every field blank, so the entry read for the transfer must not
            // outlive a cancelled command.
            EXPECT_EQ(catalogue.transfer(), Record());
            EXPECT_EQ(catalogue.slotCategory(1), kReview);
            EXPECT_EQ(listed(kReview), (QStringList{"a", "b"}));
            EXPECT_EQ(listed(kShareware), QStringList{});  // never shown, nothing added
        }
}

TEST_F(Transfer, CopyIntoTheSameCategoryAddsASecondEntryAtTheEnd)
{
    writeCategory(kReview, {"a", "b", "c"});
    ASSERT_TRUE(load());
    const QByteArray before = fileBytes(kReview);
    select(kReview, 1);
    chooserClicks({buttonOf(kReview)});
    press("copybutt");
    EXPECT_EQ(chooserCaptions, QStringList{"Copia di b"});
    ASSERT_EQ(recordsOnDisk(kReview), 4);
    // The copy is appended, so the old three records must be the unchanged start of the new file.
    EXPECT_EQ(fileBytes(kReview).left(before.size()), before);
    // The copy equals its source in every field but the tag: "b" is record 2 with tag 1, and its
    // copy is record 4 with tag 3.
    Record expected = recordAt(kReview, 2);
    expected.title = TitleField("b", 3);
    EXPECT_EQ(recordAt(kReview, 4), expected);
    EXPECT_EQ(listed(kReview), (QStringList{"a", "b", "b", "c"}));
    // Two items now read "b". Tag 1 shows that the selection is still on the original and has not
    // jumped to the copy.
    EXPECT_EQ(selectedTitle(kReview), TitleField("b", 1));  // untouched
    EXPECT_EQ(catalogue.RecordCount(kReview), 4);
    // The transfer still holds the entry.
    EXPECT_EQ(DisplayTitle(catalogue.transfer().title), QStringLiteral("b"));
}

// Adding the entry at the end and removing the old one would leave b, c, a. The file must instead
// stay byte for byte the same, with "a" still first and the count still 3. Only the selection is
// dropped, as after any other move.
TEST_F(Transfer, MoveIntoTheSameCategoryLeavesTheFileAsItWas)
{
    writeCategory(kShareware, {"a", "b", "c"});
    ASSERT_TRUE(load());
    form->strip()->clickTab(kShareware);
    const QByteArray before = fileBytes(kShareware);
    select(kShareware, 0);
    chooserClicks({buttonOf(kShareware)});
    press("movebutt");
    EXPECT_EQ(chooserCaptions, QStringList{"Spostamento di a"});
    EXPECT_EQ(fileBytes(kShareware), before);
    EXPECT_EQ(listed(kShareware), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(panel(kShareware)->hasSelection());
    EXPECT_EQ(catalogue.RecordCount(kShareware), 3);
    EXPECT_EQ(catalogue.slotCategory(1), kShareware);
}

TEST_F(Transfer, MovingTheOnlyEntryEmptiesItsCategory)
{
    writeCategory(kReview, {"solo"});
    writeCategory(kPreview, {"p0", "p1"});
    ASSERT_TRUE(load());
    select(kReview, 0);
    chooserClicks({buttonOf(kPreview)});
    press("movebutt");
    // The source category ends with no bytes and a count of 0, and it still keeps slot 1. Emptying
    // a category is not an error, so no second message appears.
    EXPECT_EQ(fileBytes(kReview).size(), 0);
    EXPECT_EQ(catalogue.RecordCount(kReview), 0);
    EXPECT_TRUE(listed(kReview).isEmpty());
    ASSERT_EQ(recordsOnDisk(kPreview), 3);
    // "solo" had tag 0 in its old file. Two records are already in Preview, so it becomes record 3
    // with tag 2.
    EXPECT_EQ(recordAt(kPreview, 3).title, TitleField("solo", 2));
    // Counted before the append although never shown; its list got the item.
    EXPECT_EQ(listed(kPreview), QStringList{"solo"});
    EXPECT_EQ(catalogue.slotCategory(1), kReview);
    EXPECT_EQ(messages.size(), 1u);  // the question only
}

// The expected result of copying one entry between two layouts. The title, number and note are not
// listed here because the test expects them to arrive in every case.
struct Mapping {
    const char* name;
    int from, to;
    bool vote, publisher, flag;  // which reach the destination
};

TEST_F(Transfer, FieldsReachTheDestinationOnlyWhenBothLayoutsHaveThem)
{
    const Mapping cases[] = {
        {"Review to Preview", kReview, kPreview, false, true, false},
        {"Review to Demo", kReview, kDemo, false, false, true},
        {"Demo to Review", kDemo, kReview, false, false, true},
        {"Hardware to Patch", kHardware, kPatch, false, false, false},
        {"Review to Hardware", kReview, kHardware, true, true, false},
    };
    // Groups the cases by source category, so that each file is written once with all its entries.
    // Review is the source of three cases and gets three records, at positions 0, 1 and 2.
    std::map<int, QList<Record>> sources;
    for (const Mapping& m : cases)
        sources[m.from] << fullRecord(m.name, sources[m.from].size());
    for (const auto& [cat, records] : sources)
        writeRecords(cat, records);
    ASSERT_TRUE(load());
    for (const Mapping& m : cases) {
        SCOPED_TRACE(m.name);
        form->strip()->clickTab(m.from);
        // Read just before the copy, because a destination may already hold records of its own.
        // Review has three when "Demo to Review" runs, so the copy must be record 4 with tag 3.
        const long long had = recordsOnDisk(m.to);
        selectTitle(m.from, m.name);
        chooserClicks({buttonOf(m.to)});
        press("copybutt");
        ASSERT_EQ(recordsOnDisk(m.to), had + 1);
        const Record got = recordAt(m.to, static_cast<int>(had + 1));
        // The position 0 matters only to the title, which is checked separately. The other fields
        // serve as the expected values.
        const Record full = fullRecord(m.name, 0);
        const Record blank;
        EXPECT_EQ(got.title, TitleField(m.name, had));
        EXPECT_EQ(got.number, full.number);
        EXPECT_EQ(got.note, full.note);
        // A field that does not reach the destination must read as in a blank Record, not as some
        // leftover of the source.
        EXPECT_EQ(got.vote, m.vote ? full.vote : blank.vote);
        EXPECT_EQ(got.publisher, m.publisher ? full.publisher : blank.publisher);
        EXPECT_EQ(got.flag, m.flag ? full.flag : blank.flag);
    }
}

TEST_F(Transfer, TransferRecordHoldsOnlyWhatTheSourceLayoutHas)
{
    writeRecords(kDemo, {fullRecord("demo", 0)});
    ASSERT_TRUE(load());
    form->strip()->clickTab(kDemo);
    select(kDemo, 0);
    chooserClicks({buttonOf(kReview)});
    press("copybutt");
    Record expected = fullRecord("demo", 0);
    // The transfer's title is bare, without the position tag that titles in a file carry. The tag
    // is added only when the entry is appended, as its value depends on the destination.
    expected.title = fitField("demo", kTitleFieldWidth);  // no tag: 141 characters and 9 blanks
    expected.vote = 0;
    expected.publisher = Record().publisher;
    EXPECT_EQ(catalogue.transfer(), expected);
    // The Review entry: vote 0, blank publisher, the Demo flag.
    const Record r = recordAt(kReview, 1);
    EXPECT_EQ(r.vote, 0);
    EXPECT_EQ(r.publisher, Record().publisher);
    EXPECT_EQ(r.flag, -1);
}

// Covers two destinations whose size the catalogue does not know: Speciali has three records but a
// count of 0, and Demo has no file at all.
TEST_F(Transfer, DestinationFileMissingOrNeverCounted)
{
    writeCategory(kReview, {"r"});
    writeCategory(kSpeciali, {"x", "y", "z"});
    ASSERT_TRUE(load());
    EXPECT_EQ(catalogue.RecordCount(kSpeciali), 0);  // not counted since start
    select(kReview, 0);
    chooserClicks({buttonOf(kSpeciali)});
    press("copybutt");
    // The copy before this one leaves the selection in place, so the same entry can be copied
    // again without selecting it.
    chooserClicks({buttonOf(kDemo)});
    press("copybutt");
    ASSERT_EQ(recordsOnDisk(kSpeciali), 4);
    // Tag 3 shows that the records were counted before the append. Going by the earlier count of 0
    // would have put "r" at the front, over "x".
    EXPECT_EQ(recordAt(kSpeciali, 4).title, TitleField("r", 3));
    EXPECT_EQ(recordAt(kSpeciali, 3).title, TitleField("z", 2));
    ASSERT_EQ(recordsOnDisk(kDemo), 1);
    // The missing file is created by the copy, and its first record gets tag 0.
    EXPECT_EQ(recordAt(kDemo, 1).title, TitleField("r", 0));
    EXPECT_EQ(catalogue.slotCategory(1), kReview);
}

TEST_F(Transfer, BlankTitleOnlyAnnullaCloses)
{
    writeCategory(kReview, {"", "b"});
    ASSERT_TRUE(load());
    const QByteArray review = fileBytes(kReview);
    select(kReview, 0);
    // Three picks in a row, the entry's own category among them. None is accepted, so the chooser
    // is still open when the clicks run out.
    chooserClicks({buttonOf(kShareware), buttonOf(kReview), buttonOf(kSpeciali)});
    press("movebutt");
    EXPECT_TRUE(chooserStillOpen);
    // The title is empty, so only the blank before the question mark follows the line break.
    EXPECT_EQ(messages[0].text, QStringLiteral("Spostare\n\r ?"));
    EXPECT_FALSE(dir.dataExists("Share.dat"));
    EXPECT_EQ(fileBytes(kReview), review);

    // "Annulla" ends it; the move then removes nothing.
    chooserClicks({buttonOf(kShareware), kAnnulla});
    press("movebutt");
    EXPECT_FALSE(chooserStillOpen);
    EXPECT_EQ(fileBytes(kReview), review);
    EXPECT_EQ(catalogue.slotCategory(1), kReview);
}

TEST_F(Transfer, FailingDestinationIsReportedAndMoveKeepsItsSource)
{
    writeCategory(kReview, {"a", "b"});
    ASSERT_TRUE(load());
    // Filled after load, up to the record limit, so one more entry cannot be appended.
    writeFullCategory(kShareware, kMaxRecords);
    // A folder takes the place of the destination's file, so opening it as a file fails.
    ASSERT_TRUE(QDir().mkpath(dir.dataPath("Spec.dat")));  // cannot be opened
    const QByteArray review = fileBytes(kReview);
    struct Case {
        int dest;
        const char* says;
    };
    for (const Case& c : {Case{kShareware, "32767"}, Case{kSpeciali, "Speciali e varie"}}) {
        SCOPED_TRACE(c.says);
        messages.clear();
        select(kReview, 0);
        // The failed pick leaves the chooser open, so the second click is needed to end the
        // command. Message 0 is the question and message 1 the error.
        chooserClicks({buttonOf(c.dest), kAnnulla});
        press("movebutt");
        ASSERT_EQ(messages.size(), 2u);
        EXPECT_EQ(messages[1].icon, Modal::Icon::Critical);
        EXPECT_TRUE(messages[1].text.contains(c.says)) << messages[1].text.toStdString();
        EXPECT_EQ(fileBytes(kReview), review);
        EXPECT_EQ(listed(kReview), (QStringList{"a", "b"}));
        EXPECT_EQ(catalogue.slotCategory(1), kReview);
    }
    // The full file has kept its size, so the refused entry was not written even in part. The
    // multiplication is done in qint64, like the size it is compared with.
    EXPECT_EQ(fileBytes(kShareware).size(), qint64(kMaxRecords) * 1152);
    EXPECT_TRUE(listed(kShareware).isEmpty());

    // After a failure the user may still pick another category.
    select(kReview, 0);
    // Two picks in one opening of the chooser. The first fails on the full category, and the
    // second completes the move, so "a" leaves Review and becomes the first record of Preview.
    chooserClicks({buttonOf(kShareware), buttonOf(kPreview)});
    press("movebutt");
    EXPECT_EQ(listed(kReview), QStringList{"b"});
    EXPECT_EQ(recordAt(kPreview, 1).title, TitleField("a", 0));
}

// A move is one commit: when the source cannot be rewritten, the entry is
// not appended either, and the chooser stays for another pick or "Annulla".
TEST_F(Transfer, MoveWhoseSourceCannotBeRewrittenChangesNothing)
{
    writeCategory(kReview, {"a", "b"});
    ASSERT_TRUE(load());
    const QByteArray review = fileBytes(kReview);
    // The folder blocks Review's temporary file, so the source cannot be rewritten, while nothing
    // stands in the way of the destination. An append made on its own would therefore have
    // succeeded and left "a" in both places.
    ASSERT_TRUE(QDir().mkpath(dir.dataPath("~rev.dat")));
    select(kReview, 0);
    chooserClicks({buttonOf(kPreview), kAnnulla});
    press("movebutt");
    EXPECT_FALSE(chooserStillOpen);
    EXPECT_EQ(fileBytes(kReview), review);
    EXPECT_EQ(fileBytes(kPreview), QByteArray());
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].icon, Modal::Icon::Critical);
    EXPECT_TRUE(messages[1].text.startsWith("Impossibile spostare \"a\" nella sezione Preview: nulla è cambiato."))
        << messages[1].text.toStdString();
    EXPECT_EQ(listed(kReview), (QStringList{"a", "b"}));
    EXPECT_TRUE(listed(kPreview).isEmpty());
    EXPECT_EQ(catalogue.slotCategory(1), kReview);
}

// The disk does not confirm the move (the flush of the folder fails once its
// files are in place): the entry has moved, and the message says so.
TEST_F(Transfer, UnconfirmedMoveSaysTheEntryMoved)
{
    writeCategory(kReview, {"a", "b"});
    ASSERT_TRUE(load());
    // A first move, counted, gives the steps of the second.
    select(kReview, 0);
    chooserClicks({buttonOf(kPreview)});
    // Mode Off makes no step fail, but the steps are still recorded. They are read back after the
    // move to find where the flushes fall.
    faults.arm(FaultEnv::Mode::Off, 0);
    press("movebutt");
    const std::vector<const char*> steps = faults.steps();
    std::vector<long long> flushes;
    for (size_t i = 0; i < steps.size(); ++i)
        if (std::string(steps[i]) == "syncdir")
            flushes.push_back(static_cast<long long>(i) + 1);
    ASSERT_GE(flushes.size(), 3u);  // the record's folder, the renames', the record's removal

    messages.clear();
    select(kReview, 0);
    chooserClicks({buttonOf(kPreview)});
    // The last flush belongs to the record's removal, so the one before it is the flush that
    // follows the renames. By then both files are in place.
    const long long renamesFlushed = flushes[flushes.size() - 2];
    faults.arm(FaultEnv::Mode::FailOnce, renamesFlushed);
    press("movebutt");
    EXPECT_TRUE(faults.fired());
    const std::vector<const char*> now = faults.steps();
    ASSERT_GE(now.size(), static_cast<size_t>(renamesFlushed));
    // The second move must take the same steps as the first up to the fault. Otherwise the counted
    // number would hit some other step, and the test would prove nothing about this one.
    EXPECT_EQ(std::vector<const char*>(now.begin(), now.begin() + renamesFlushed),
              std::vector<const char*>(steps.begin(), steps.begin() + renamesFlushed));
    // With step n at index n - 1, the step before it is at n - 2. It must be a rename, which
    // confirms that the fault struck right after the files were put in place.
    EXPECT_STREQ(now[static_cast<size_t>(renamesFlushed) - 2], "rename");
    // Switched off before the files are read back.
    faults.arm(FaultEnv::Mode::Off, 0);
    EXPECT_EQ(recordsOnDisk(kReview), 0);
    ASSERT_EQ(recordsOnDisk(kPreview), 2);
    EXPECT_EQ(recordAt(kPreview, 2).title, TitleField("b", 1));
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].icon, Modal::Icon::Critical);
    EXPECT_TRUE(messages[1].text.startsWith(
        "\"b\" è stato spostato da Review a Preview, ma il disco non ha confermato il salvataggio."))
        << messages[1].text.toStdString();
    // The entry is in Preview only, so the message must not say that it is in both categories.
    EXPECT_FALSE(messages[1].text.contains("sia in")) << messages[1].text.toStdString();
    EXPECT_TRUE(listed(kReview).isEmpty());
    EXPECT_EQ(listed(kPreview), (QStringList{"a", "b"}));
}

TEST_F(Transfer, ChooserLayout)
{
    writeCategory(kReview, {"a"});
    ASSERT_TRUE(load());
    MoveForm* chooser = form->commands()->moveForm();
    EXPECT_EQ(chooser, form->commands()->moveForm());  // made once
    EXPECT_EQ(chooser->objectName(), QStringLiteral("MoveForm"));
    EXPECT_EQ(chooser->size(), QSize(px(6735), px(2895)));
    EXPECT_FALSE(chooser->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(chooser->windowFlags() & Qt::WindowSystemMenuHint);
    auto* label = chooser->findChild<QLabel*>("Label1");
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("Selezionare l'area di destinazione."));
    EXPECT_EQ(label->geometry(), twipRect(0, 60, 6735, 315));
    for (int i = 0; i <= 17; ++i) {
        SCOPED_TRACE(i);
        QPushButton* b = chooser->findChild<QPushButton*>(QStringLiteral("mcbutt(%1)").arg(i));
        ASSERT_EQ(b, chooser->mcbutt(i));
        // Button 0 is "Annulla", and button i stands for category i - 1, the inverse of buttonOf.
        const QString name = i == 0 ? QStringLiteral("Annulla") : category(i - 1).name();
        EXPECT_EQ(b->text(), QStringLiteral("       ") + name);
        EXPECT_TRUE(b->isEnabled());
        // The cancel button's picture is number 20, not 0, while every other picture shares its
        // button's number.
        auto* pict = chooser->findChild<QLabel*>(QStringLiteral("mcpict(%1)").arg(i == 0 ? 20 : i));
        ASSERT_TRUE(pict);
        EXPECT_FALSE(pict->pixmap().isNull());
        // mapTo turns the picture's corner into chooser coordinates, so the check holds whatever
        // widget is its parent. It must sit 120 twips in from the button's corner on both axes.
        EXPECT_EQ(pict->mapTo(chooser, QPoint(0, 0)), b->pos() + QPoint(px(120), px(120)));
    }
    EXPECT_EQ(chooser->mcbutt(1)->geometry(), twipRect(0, 480, 1695, 495));
    // Buttons 1 to 16 form four rows of four. Columns are 1680 twips apart and rows 480, both 15
    // less than the button's size, so neighbours overlap by that much. Button 16 is in the fourth
    // column and row: 3 * 1680 = 5040 and 480 + 3 * 480 = 1920.
    EXPECT_EQ(chooser->mcbutt(16)->geometry(), twipRect(5040, 1920, 1695, 495));
    EXPECT_EQ(chooser->mcbutt(17)->geometry(), twipRect(0, 2400, 3375, 495));
    // The two wide buttons fill the last row out to the chooser's edges: 3360 + 3375 = 6735 across
    // and 2400 + 495 = 2895 down.
    EXPECT_EQ(chooser->mcbutt(0)->geometry(), twipRect(3360, 2400, 3375, 495));

    // The same chooser serves every use, all its buttons offered each time.
    select(kReview, 0);
    QDialog* seen = nullptr;
    Modal::setDialogHandler([&](QDialog* d) {
        seen = d;
        for (int i = 0; i <= 17; ++i)
            EXPECT_TRUE(chooser->mcbutt(i)->isEnabled());
        chooser->mcbutt(kAnnulla)->click();
    });
    press("copybutt");
    EXPECT_EQ(seen, chooser);
}

}  // namespace
