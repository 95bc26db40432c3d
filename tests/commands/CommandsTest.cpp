// The editing commands on their own: no main window, only a small fake of the
// window they serve, a real catalogue on a temporary folder and the real
// destination chooser. This program links the commands' library and what lies
// below it, nothing of the main window.
#include "support/testdir.h"

#include "dialogs/Modal.h"
#include "dialogs/MoveForm.h"
#include "edit/CommandWindow.h"
#include "edit/EditCommands.h"
#include "support/FaultEnv.h"

#include <gtest/gtest.h>
#include <QPushButton>
#include <functional>
#include <utility>
#include <vector>

namespace {

// Stands in for the main window and logs what the commands ask of it. A test sets `shown` and
// `selected` beforehand and reads `filled`, `added` and `failures` afterwards. The catalogue is
// borrowed, so it must outlive the fake.
class FakeWindow : public CommandWindow {
public:
    explicit FakeWindow(Catalogue* store) : store_(store) {}

    QWidget* dialogParent() override { return nullptr; }
    Catalogue& catalogue() override { return *store_; }
    Modulo1& state() override { return state_; }
    int shownCategory() const override { return shown; }
    QByteArray selectedTitle(int) const override { return selected; }
    // Answers ok without listing anything, so a test sees that a refill was asked for and of which
    // category.
    Status FillList(int cat) override
    {
        filled.push_back(cat);
        return Status::ok();
    }
    void addTitle(int cat, const QByteArray& titleField) override { added.emplace_back(cat, titleField); }
    // Keeps the text for the user and drops the Status, so the tests can compare wording only.
    void reportFailure(const QString& what, const Status&) override { failures << what; }

    int shown = kReview;
    QByteArray selected;
    std::vector<int> filled;
    std::vector<std::pair<int, QByteArray>> added;
    QStringList failures;

private:
    Catalogue* store_;
    Modulo1 state_;
};

// Builds the bytes of a category file holding these titles, both to set a file up and to state
// what it should hold afterwards.
QByteArray fileOf(int cat, const QList<QByteArray>& titles)
{
    QByteArray out;
    for (int i = 0; i < titles.size(); ++i) {
        Record r;
        // The position is part of the title field and counts from 0. Without "due", the expected
        // file {"uno", "tre"} therefore holds "tre" at position 1, no longer 2: a removal has to
        // renumber what follows it.
        r.title = TitleField(titles[i], i);
        r.number = 7;
        r.vote = 4;
        r.publisher = fitField("Casa", kPublisherWidth);
        r.note = fitField("nota " + titles[i], kNoteWidth);
        out += r.encoded(category(cat).layout);
    }
    return out;
}

class Commands : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Answers Yes to a question, so the confirmation in remove() goes through, and Ok to a
        // plain message. The texts are kept in order of appearance.
        Modal::setMessageHandler([this](const Modal::Message& m) {
            messages << m.text;
            return m.buttons == Modal::Buttons::YesNo ? Modal::Answer::Yes : Modal::Answer::Ok;
        });
    }
    // The handlers are static and capture the fixture, so they are emptied before it is destroyed.
    void TearDown() override
    {
        Modal::setMessageHandler({});
        Modal::setDialogHandler({});
    }

    // Starts the catalogue and shows category `cat` with its item `title` selected.
    void show(int cat, const QByteArray& title, long long position)
    {
        ASSERT_TRUE(store.startUp().isOk());
        ASSERT_TRUE(store.OpenCategoryFile(cat, Catalogue::kShownSlot).isOk());
        ASSERT_TRUE(store.CountRecords(cat, Catalogue::kShownSlot).isOk());
        window.shown = cat;
        // The position must be the title's place in the file, since it is part of the selected
        // field: "due" in {"uno", "due", "tre"} is 1.
        window.selected = TitleField(title, position);
    }
    QByteArray file(int cat) const { return dir.readData(QString::fromLatin1(category(cat).fileName)); }
    void write(int cat, const QList<QByteArray>& titles) const
    {
        dir.writeData(QString::fromLatin1(category(cat).fileName), fileOf(cat, titles));
    }
    // The chooser is answered by clicking mcbutt(i) for each i in turn while it
    // is open; `first` runs once it is on screen.
    void chooserClicks(std::vector<int> buttons, std::function<void()> first = {})
    {
        // `buttons` and `first` are captured by value, because the handler runs later, inside
        // move(), when the arguments of this call are gone.
        Modal::setDialogHandler([this, buttons, first](QDialog* d) {
            auto* chooser = qobject_cast<MoveForm*>(d);
            ASSERT_TRUE(chooser);
            chooser->show();
            if (first)
                first();
            for (int i : buttons)
                if (chooser->isVisible())
                    chooser->mcbutt(i)->click();
            // Read before hide(), after which it would be false whatever the command had done.
            chooserStayedOpen = chooser->isVisible();
            chooser->hide();
        });
    }

    // The order of these members matters: each object is given the address of one declared above
    // it, and destruction in reverse order keeps those addresses valid to the end.
    TestDir dir;
    FaultEnv faults{Env::standard()};
    Catalogue store{&faults};
    FakeWindow window{&store};
    EditCommands commands{&window};
    QStringList messages;
    bool chooserStayedOpen = false;
};

TEST_F(Commands, RemoveRewritesTheShownCategoryAndAsksForItsListAgain)
{
    write(kPatch, {"uno", "due", "tre"});
    show(kPatch, "due", 1);
    commands.remove();
    EXPECT_EQ(messages, QStringList{"Rimuovere\n\rdue ?"});
    EXPECT_EQ(file(kPatch), fileOf(kPatch, {"uno", "tre"}));
    EXPECT_EQ(window.filled, std::vector<int>{kPatch});
    EXPECT_TRUE(window.failures.isEmpty());
    EXPECT_EQ(store.slotCategory(Catalogue::kShownSlot), kPatch);

    // With nothing selected the command stops at its message.
    window.selected.clear();
    messages.clear();
    commands.remove();
    EXPECT_EQ(messages, QStringList{"Selezionare prima un titolo!"});
    EXPECT_EQ(file(kPatch), fileOf(kPatch, {"uno", "tre"}));
}

TEST_F(Commands, MoveAppendsToTheChosenCategoryAndRemovesTheSourceAsOne)
{
    write(kReview, {"alfa", "beta"});
    write(kHardware, {"h"});
    show(kReview, "alfa", 0);
    // The chooser's button for a category has the category's index plus one.
    chooserClicks({kHardware + 1});
    commands.move();

    const QByteArray hardware = file(kHardware);
    ASSERT_EQ(hardware.size(), 2 * category(kHardware).recordLength);
    // The first record is the "h" that was there already; skipping one record length reaches the
    // moved one. It was at position 0 in the source and takes position 1 here.
    const Record moved = Record::decode(Layout::Hardware, hardware.constData() + category(kHardware).recordLength);
    EXPECT_EQ(moved.title, TitleField("alfa", 1));
    EXPECT_EQ(moved.vote, 4);  // a field both layouts have travels
    EXPECT_EQ(file(kReview), fileOf(kReview, {"beta"}));
    ASSERT_EQ(window.added.size(), 1u);
    EXPECT_EQ(window.added[0], (std::pair<int, QByteArray>(kHardware, TitleField("alfa", 1))));
    EXPECT_EQ(window.filled, std::vector<int>{kReview});
    EXPECT_EQ(store.slotCategory(Catalogue::kShownSlot), kReview);
    EXPECT_TRUE(window.failures.isEmpty());
}

TEST_F(Commands, AFailedMoveKeepsTheChooserOpenAndTheSource)
{
    write(kReview, {"alfa", "beta"});
    write(kHardware, {"h"});
    show(kReview, "alfa", 0);
    // Taken before the first attempt, so the comparison at the end covers both the failed move and
    // the cancelled one.
    const QByteArray review = file(kReview), hardware = file(kHardware);
    // The destination's file cannot even be found.
    chooserClicks({kHardware + 1}, [this] { faults.arm(FaultEnv::Mode::FailOnce, 1); });
    commands.move();
    EXPECT_TRUE(chooserStayedOpen);
    ASSERT_EQ(window.failures.size(), 1);
    EXPECT_TRUE(
        window.failures[0].startsWith("Impossibile spostare \"alfa\" nella sezione Hardware: nulla è cambiato."))
        << window.failures[0].toStdString();

    // The user cancels: nothing has moved, nothing is listed.
    window.failures.clear();
    // Replaces the earlier handler, so no fault is armed again. The selection is unchanged, and
    // this attempt ends by the user's choice.
    chooserClicks({MoveForm::kCancel});
    commands.move();
    EXPECT_FALSE(chooserStayedOpen);
    EXPECT_EQ(file(kReview), review);
    EXPECT_EQ(file(kHardware), hardware);
    EXPECT_TRUE(window.added.empty());
    EXPECT_TRUE(window.filled.empty());
    // The transfer record must be back to a blank one, with nothing left in it of the title that
    // did not move.
    EXPECT_TRUE(store.transfer() == Record());
    EXPECT_EQ(store.slotCategory(Catalogue::kShownSlot), kReview);
    EXPECT_TRUE(window.failures.isEmpty());
}

}  // namespace
