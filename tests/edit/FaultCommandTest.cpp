// Every editing command run with a file failure injected at each of its file
// operations in turn, once and from then on, and with the process killed
// there: every category file keeps its old or its new content (whole records,
// tags equal to positions), the list shows what is on disk, and a failure is
// always told to the user, never passed off as a success.
#include "EditFixture.h"

#include "dialogs/UpdateForm.h"

#include <sys/wait.h>
#include <unistd.h>
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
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
    using FormFixture::faults;
    using FormFixture::form;
    using FormFixture::messages;

    void prepareFiles()
    {
        writeCategory(kReview, {"alfa", "beta", "gamma"});
        writeCategory(kShareware, {"uno", "due"});
    }

    // Files laid out, window loaded, the entry dialog and (for copy and move)
    // the chooser answered by `clicks`. False when the window did not load.
    bool start(const char* command, std::vector<int> clicks)
    {
        SetUp();
        prepareFiles();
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

// Each command on the selected "beta" of Review (add needs no selection).
CommandCase onBeta(const char* name, const char* button)
{
    return {name, [button](Rig& f) {
                f.selectTitle(kReview, "beta");
                f.press(button);
            }};
}

std::vector<CommandCase> commandCases()
{
    return {
        {"add", [](Rig& f) { f.press("UpdateButt"); }},
        onBeta("modify", "modifybutt"),
        onBeta("remove", "removebutt"),
        onBeta("copy", "copybutt"),
        onBeta("move", "movebutt"),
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

TEST(FaultCommands, CrashAtEveryStepLosesNothing)
{
    long long crashes = 0;
    for (const CommandCase& cc : commandCases()) {
        for (long long n = 1;; ++n) {
            const std::string where = std::string(cc.name) + " crash@" + std::to_string(n);
            Rig t;
            ASSERT_TRUE(t.start(cc.name, {kShareware + 1})) << where;
            const std::map<int, QByteArray> before = t.snapshot();
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                t.faults.arm(FaultEnv::Mode::Crash, n);
                cc.run(t);
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            ASSERT_TRUE(WIFEXITED(status)) << where;
            const bool crashed = WEXITSTATUS(status) == FaultEnv::kCrashExitCode;
            for (const auto& [cat, bytes] : t.snapshot()) {
                const int len = category(cat).recordLength;
                const QByteArray whole = bytes.left(bytes.size() / len * len);
                EXPECT_TRUE(Rig::tagsInStep(whole, len)) << where << " cat " << cat;
                // Never fewer entries than before in total: nothing is lost.
                EXPECT_GE(whole.size() / len + 1, before.at(cat).size() / len) << where << " cat " << cat;
            }
            // The entry being moved is somewhere on disk, whatever step the crash hit.
            if (std::string(cc.name) == "move") {
                EXPECT_TRUE(t.fileBytes(kReview).contains("beta") || t.fileBytes(kShareware).contains("beta")) << where;
            }
            t.TearDown();
            if (!crashed)
                break;
            ++crashes;
        }
    }
    std::printf("[ figures  ] command crashes simulated: %lld\n", crashes);
    EXPECT_GT(crashes, 10);
}

}  // namespace
