// Every editing command run with a file failure injected at each of its file
// operations in turn, once and from then on, and with the process killed
// there: every category file keeps its old or its new content (whole records,
// tags equal to positions), the list shows what is on disk, and a failure is
// always told to the user, never passed off as a success.
#include "EditFixture.h"

#include "browse/TabStrip.h"
#include "dialogs/UpdateForm.h"

#include "support/PowerCut.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <functional>

namespace {

class Rig;

struct CommandCase {
    const char* name;
    std::function<void(Rig&)> run;  // the command, with its dialogs answered
};

// One main window on its own catalogue, set up and torn down by the loop.
class Rig : public EditFixture {
public:
    void TestBody() override {}
    using EditFixture::chooserClicks;
    using EditFixture::fileBytes;
    using EditFixture::load;
    using EditFixture::press;
    using EditFixture::selectTitle;
    using EditFixture::SetUp;
    using EditFixture::TearDown;
    using FormFixture::dir;
    using FormFixture::faults;
    using FormFixture::form;
    using FormFixture::messages;

    // With `spanning`, entries with long notes, enough of them that the one
    // modified, and the ones appended to either category, span a 4 KiB
    // boundary of their file: a power cut may tear them.
    void prepareFiles(bool spanning)
    {
        if (!spanning) {
            writeCategory(kReview, {"alfa", "beta", "gamma"});
            writeCategory(kShareware, {"uno", "due"});
            return;
        }
        QList<Record> review, share;
        auto spanned = [](const QByteArray& title, long long position) {
            Record r = fullRecord(title, position);
            r.note = fitField(title.repeated(200), kNoteWidth);
            return r;
        };
        for (const char* title : {"alfa", "beta", "gamma", "delta", "epsilon", "zeta"})
            review << spanned(title, review.size());
        for (const char* title : {"uno", "due", "tre"})
            share << spanned(title, share.size());
        writeRecords(kReview, review);
        writeRecords(kShareware, share);
    }

    // Files laid out, window loaded, the entry dialog and (for copy and move)
    // the chooser answered by `clicks`. False when the window did not load.
    bool start(const char* command, std::vector<int> clicks, bool spanning = false)
    {
        SetUp();
        prepareFiles(spanning);
        if (!load())
            return false;
        form->updateForm();
        answerEntry("nuovo");
        if (std::string(command) == "copy" || std::string(command) == "move")
            chooserClicks(std::move(clicks));
        messages.clear();
        return true;
    }

    // Types a new entry into the dialog and presses O&K.
    void answerEntry(const char* title)
    {
        Modal::setDialogHandler([this, title](QDialog* d) {
            if (auto* f = qobject_cast<UpdateForm*>(d)) {
                const int k = form->state().CurrentFormKind;
                f->txtuptitle(k)->setText(QString::fromLatin1(title));
                f->txtupnumb(k)->setText(QStringLiteral("7"));
                f->txtupnote(k)->setPlainText(QStringLiteral("riga\nriga"));
                f->okupdatebutt()->click();
            }
        });
    }

    std::map<int, QByteArray> snapshot() const
    {
        std::map<int, QByteArray> files;
        for (int c : {kReview, kShareware})
            files[c] = fileBytes(c);
        return files;
    }

public:
    static bool tagsInStep(const QByteArray& bytes, int len)
    {
        for (qsizetype at = 0; at + len <= bytes.size(); at += len)
            if (bytes.mid(at + kTitleWidth, kTagWidth) != TagBuffer(at / len))
                return false;
        return true;
    }

    // No item is listed that is not on disk; with `all`, every record is listed.
    bool listMatchesFile(int cat, bool all) const
    {
        const QByteArray bytes = fileBytes(cat);
        const int len = category(cat).recordLength;
        QList<QByteArray> onDisk, listed;
        for (qsizetype at = 0; at + len <= bytes.size(); at += len)
            onDisk << bytes.mid(at, kTitleFieldWidth);
        for (int i = 0; i < model(cat)->rowCount(); ++i)
            listed << model(cat)->titleField(i);
        std::sort(onDisk.begin(), onDisk.end());
        std::sort(listed.begin(), listed.end());
        if (all)
            return onDisk == listed;
        return std::includes(onDisk.begin(), onDisk.end(), listed.begin(), listed.end());
    }
};

// Each command on the selected entry of Review (add needs no selection).
CommandCase on(const char* title, const char* name, const char* button)
{
    return {name, [button, title](Rig& f) {
                f.selectTitle(kReview, title);
                f.press(button);
            }};
}

std::vector<CommandCase> commandCases(const char* title = "beta")
{
    return {
        {"add", [](Rig& f) { f.press("UpdateButt"); }},
        on(title, "modify", "modifybutt"),
        on(title, "remove", "removebutt"),
        on(title, "copy", "copybutt"),
        on(title, "move", "movebutt"),
    };
}

TEST(FaultCommands, FailureAtEveryStepIsToldAndLosesNothing)
{
    long long tried = 0;
    for (const CommandCase& cc : commandCases()) {
        // A clean run: how many file operations the command makes, and its result.
        long long calls = 0;
        std::map<int, QByteArray> after;
        {
            Rig clean;
            ASSERT_TRUE(clean.start(cc.name, {kShareware + 1}));
            const long long before = clean.faults.calls();
            cc.run(clean);
            calls = clean.faults.calls() - before;
            after = clean.snapshot();
            EXPECT_TRUE(clean.messages.empty() ||
                        std::all_of(clean.messages.begin(), clean.messages.end(),
                                    [](const Modal::Message& m) { return m.icon == Modal::Icon::Question; }))
                << cc.name;
            clean.TearDown();
        }
        for (FaultEnv::Mode mode : {FaultEnv::Mode::FailOnce, FaultEnv::Mode::FailFrom}) {
            for (long long n = 1; n <= calls; ++n, ++tried) {
                const std::string where = std::string(cc.name) +
                                          (mode == FaultEnv::Mode::FailOnce ? " once@" : " from@") + std::to_string(n);
                Rig t;
                ASSERT_TRUE(t.start(cc.name, {kShareware + 1, 0})) << where;  // if the append fails, Annulla
                const std::map<int, QByteArray> before = t.snapshot();
                t.faults.arm(mode, n);
                cc.run(t);
                t.faults.arm(FaultEnv::Mode::Off, 0);

                const std::map<int, QByteArray> now = t.snapshot();
                bool changed = false, complete = true;
                for (const auto& [cat, bytes] : now) {
                    const int len = category(cat).recordLength;
                    const QByteArray whole = bytes.left(bytes.size() / len * len);
                    EXPECT_TRUE(whole == before.at(cat) || whole == after.at(cat)) << where << " cat " << cat;
                    EXPECT_TRUE(Rig::tagsInStep(whole, len)) << where << " cat " << cat;
                    changed = changed || whole != before.at(cat);
                    complete = complete && whole == after.at(cat);
                }
                const bool told = std::any_of(t.messages.begin(), t.messages.end(),
                                              [](const Modal::Message& m) { return m.icon == Modal::Icon::Critical; });
                // A failure the user was not told about must have been recovered from completely.
                if (t.faults.fired() && !told) {
                    EXPECT_TRUE(complete) << where;
                }
                // Nothing half done passes for done: a move that is in both places is told.
                if (changed && !complete) {
                    EXPECT_TRUE(told) << where;
                }
                // A read that failed may leave the list short, and the user was told.
                EXPECT_TRUE(t.listMatchesFile(t.form->shownCategory(), !told)) << where;
                t.TearDown();
            }
        }
    }
    std::printf("[ figures  ] command failure points tried: %lld\n", tried);
    EXPECT_GT(tried, 30);
}

TEST(FaultCommands, CrashAtEveryStepIsAllOrNothingAtTheNextStart)
{
    long long crashes = 0;
    for (const CommandCase& cc : commandCases()) {
        std::map<int, QByteArray> after;
        {
            Rig clean;
            ASSERT_TRUE(clean.start(cc.name, {kShareware + 1}));
            cc.run(clean);
            after = clean.snapshot();
            clean.TearDown();
        }
        for (long long n = 1;; ++n) {
            const std::string where = std::string(cc.name) + " crash@" + std::to_string(n);
            Rig t;
            ASSERT_TRUE(t.start(cc.name, {kShareware + 1})) << where;
            const std::map<int, QByteArray> before = t.snapshot();
            const ChildResult child = inChild([&](QByteArray*) {
                t.faults.arm(FaultEnv::Mode::Crash, n);
                cc.run(t);
                return 0;
            });
            ASSERT_EQ(child.signal, 0) << where;
            const bool crashed = child.code == FaultEnv::kCrashExitCode;
            // The next start, in a copy of the folder: this window keeps its lock.
            QTemporaryDir copy;
            PowerCut::materialise(PowerCut::read(t.dir.path()), copy.path());
            {
                Catalogue next(Env::standard(), copy.path());
                ASSERT_TRUE(next.startUp().isOk()) << where;
                EXPECT_FALSE(next.recovery().unresolved()) << where;
            }
            const PowerCut::Files now = PowerCut::read(copy.path());
            bool isOld = true, isNew = true;
            for (const auto& [cat, old] : before) {
                const auto it = now.find(QStringLiteral("zibaldon/") + QLatin1String(category(cat).fileName));
                const QByteArray bytes = it == now.end() ? QByteArray() : it->second;
                isOld = isOld && bytes == old;
                isNew = isNew && bytes == after.at(cat);
            }
            // A moved entry is in one category, never in both or in none.
            EXPECT_TRUE(isOld || isNew) << where;
            t.TearDown();
            if (!crashed)
                break;
            ++crashes;
        }
    }
    std::printf("[ figures  ] command crashes simulated: %lld\n", crashes);
    EXPECT_GT(crashes, 10);
}

// A power cut at any instant of each command, the catalogue opened next in
// a fresh folder (other inodes): every category old or every one new, never
// an entry half written, never a moved entry in both categories or in none.
TEST(FaultCommands, PowerCutAtEveryStepIsAllOrNothing)
{
    int states = 0;
    std::vector<CommandCase> cases = commandCases("delta");
    // Shown for the first time, a category without a file gets an empty one:
    // an entry added to it must not vanish with its file.
    cases.push_back({"add to a new file", [](Rig& f) {
                         f.form->strip()->clickTab(kDemo);
                         f.press("UpdateButt");
                     }});
    for (const CommandCase& cc : cases) {
        Rig t;
        ASSERT_TRUE(t.start(cc.name, {kShareware + 1}, true)) << cc.name;
        t.faults.record(t.dir.path());
        cc.run(t);
        for (const Modal::Message& m : t.messages)
            EXPECT_EQ(m.icon, Modal::Icon::Question) << cc.name << ": " << m.text.toStdString();
        states += PowerCut::expectAllOrNothing(t.faults.trace(), PowerCut::read(t.dir.path()), true, cc.name);
        t.TearDown();
    }
    std::printf("[ figures  ] power-cut states checked: %d\n", states);
    EXPECT_GT(states, 30);
}

}  // namespace
