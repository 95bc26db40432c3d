// What a folder named to hold the catalogue is fit for, and which entry of it
// is the data folder.
#include "support/testdir.h"

#include "store/DataFolder.h"
#include "support/FaultEnv.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <functional>

namespace {

using Problem = DataFolder::Check::Problem;

// Each case lays out one state of the folder and checks it twice, with toMake false and then true.
// The two answers differ only for the empty folder on a read-only medium: nothing is wrong with it
// until a data folder has to be made there.
TEST(DataFolder, CheckTellsWhatKeepsAFolderFromHoldingACatalogue)
{
    const struct {
        const char* name;
        std::function<void(const QString&)> lay;  // makes what "place" is
        bool readOnlyMedium;
        Problem plain, toMake;  // check() without and with toMake
    } cases[] = {
        {"missing", [](const QString&) {}, false, Problem::Missing, Problem::Missing},
        {"a file",
         [](const QString& p) {
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         false, Problem::NotAFolder, Problem::NotAFolder},
        {"a link that leads nowhere", [](const QString& p) { ASSERT_TRUE(QFile::link("nowhere", p)); }, false,
         Problem::NotAFolder, Problem::NotAFolder},
        {"an empty folder", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, false, Problem::None,
         Problem::None},
        {"an empty folder nothing can be made in", [](const QString& p) { ASSERT_TRUE(QDir().mkdir(p)); }, true,
         Problem::None, Problem::CannotMake},
        {"a data folder where nothing can be made",
         [](const QString& p) { ASSERT_TRUE(QDir().mkpath(p + "/Zibaldon")); }, true, Problem::None, Problem::None},
        {"a file with the data folder's name",
         [](const QString& p) {
             // An entry of the right name is enough for check(), even a plain file: nothing has to
             // be made, so the read-only medium gives no problem either.
             ASSERT_TRUE(QDir().mkdir(p));
             QFile f(p + "/zibaldon");
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         },
         true, Problem::None, Problem::None},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestDir dir;
        const QString place = dir.path() + "/place";
        // Laid out through Qt directly, not through env, so the read-only medium set below holds
        // for check() alone and does not stop the layout.
        c.lay(place);
        FaultEnv env(Env::standard());
        env.setReadOnlyMedium(c.readOnlyMedium);
        const DataFolder::Check plain = DataFolder::check(&env, place, false);
        EXPECT_EQ(plain.problem, c.plain);
        EXPECT_EQ(plain.folder, place);
        const DataFolder::Check toMake = DataFolder::check(&env, place, true);
        EXPECT_EQ(toMake.problem, c.toMake);
        // The problem as a failure about the folder, for both programs to word.
        const Status::Kind kinds[] = {Status::Kind::None, Status::Kind::FolderMissing, Status::Kind::NotAFolder,
                                      Status::Kind::CannotMakeCatalogue};
        // The table is indexed by the number of the Problem, so its order must follow that enum:
        // None, Missing, NotAFolder, CannotMake. A value added or moved there needs the same
        // change here.
        EXPECT_EQ(plain.status.kind(), kinds[static_cast<int>(c.plain)]);
        EXPECT_EQ(toMake.status.kind(), kinds[static_cast<int>(c.toMake)]);
        if (c.toMake != Problem::None) {
            EXPECT_EQ(toMake.status.path(), place);
        }
        if (c.toMake == Problem::CannotMake) {
            EXPECT_EQ(toMake.status.code(), Status::Code::Denied);
            EXPECT_EQ(toMake.status.error(), EROFS);  // the system's reason, as errno
        }
    }
}

TEST(DataFolder, FindTakesTheNameInAnyLetterCaseTheExactOneFirst)
{
    // The whole name must match: "zibaldone" is a letter too long and "zibaldo" a letter too
    // short. "ZIBALDON" is taken when alone, but gives way to "zibaldon" when both are there.
    const struct {
        QStringList entries;
        const char* found;
    } cases[] = {
        {{}, ""},
        {{"zibaldone", "zibaldo"}, ""},
        {{"ZIBALDON"}, "ZIBALDON"},
        {{"ZIBALDON", "zibaldon", "Zibaldon"}, "zibaldon"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.join(' ').toStdString());
        TestDir dir;
        // The last case needs a file system that tells letter case apart, or its three folders
        // could not lie side by side.
        for (const QString& e : c.entries)
            ASSERT_TRUE(QDir(dir.path()).mkdir(e));
        // Not empty at the start, so the cases without a match show that find() clears the name.
        QString name = "left over";
        ASSERT_TRUE(DataFolder::find(Env::standard(), dir.path(), &name).isOk());
        EXPECT_EQ(name, QString::fromLatin1(c.found));
    }
    QString name;
    // A folder that cannot be found is a failure, while one that merely lacks the entry gives Ok
    // and an empty name.
    EXPECT_EQ(DataFolder::find(Env::standard(), "no-such-folder", &name).code(), Status::Code::NotFound);
}

}  // namespace
