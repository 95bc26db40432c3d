/*
 * Checks the splash window's look, its ways out and the search for its start sound. A splash takes
 * a callback, starts its timer when shown, and runs the callback when the timer fires or a click
 * arrives. The tests count the callback's runs, and they fire the timer or send clicks directly,
 * so no test waits five seconds. The sound search is tested apart from the window, on temporary
 * folders whose files need only the right name.
 */
#include "presentation/SplashForm.h"

#include "support/testdir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>

namespace {

// Sends a left press and release straight to the widget. sendEvent() returns after the handlers
// have run, so the caller can check the effects on the next line. The button is listed as held in
// the press but no longer in the release, as in a real click.
void click(QWidget& widget, QPoint at)
{
    const QPointF local(at);
    const QPointF global = widget.mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&widget, &press);
    QApplication::sendEvent(&widget, &release);
}

void fireTimer(QTimer* timer)
{
    // This emits the signal even when the timer is stopped, which lets a test imitate a timeout
    // arriving after the splash has left. A failing ASSERT here ends only this helper, not the
    // calling test.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
}

TEST(SplashForm, IsAFramelessFixedWindow)
{
    SplashForm splash([] {});
    EXPECT_EQ(splash.objectName(), QStringLiteral("SplashForm"));
    EXPECT_EQ(splash.size(), QSize(519, 238));
    EXPECT_TRUE(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(splash.windowType(), Qt::SplashScreen);
    QTimer* timer = splash.findChild<QTimer*>(QStringLiteral("TimerSplash"));
    // The name lookup and the accessor must give the same object. The ASSERT also stops the test
    // before a null timer would be used below.
    ASSERT_EQ(timer, splash.timerSplash());
    EXPECT_EQ(timer->interval(), 5000);
    EXPECT_TRUE(timer->isSingleShot());
    EXPECT_FALSE(timer->isActive());
    EXPECT_NE(splash.findChild<QWidget*>(QStringLiteral("Image1")), nullptr);
    EXPECT_NE(splash.findChild<QWidget*>(QStringLiteral("Shape1")), nullptr);
}

// Timer first or click first: either way the splash hides, the timer stops and
// the main window is shown exactly once, whatever comes afterwards.
TEST(SplashForm, LeavesOnceByTimerOrClick)
{
    TestDir cwd;  // no Data folder: the splash shows silently
    for (const bool timerFirst : {true, false}) {
        SCOPED_TRACE(timerFirst ? "timer first" : "click first");
        int shown = 0;
        SplashForm splash([&shown] { ++shown; });
        splash.show();
        ASSERT_TRUE(splash.isVisible());
        ASSERT_TRUE(splash.timerSplash()->isActive());

        if (timerFirst)
            fireTimer(splash.timerSplash());
        else
            click(splash, QPoint(100, 100));
        EXPECT_EQ(shown, 1);
        EXPECT_FALSE(splash.isVisible());
        EXPECT_FALSE(splash.timerSplash()->isActive());

        // The splash is already hidden and its timer stopped, yet both ways out are tried again. A
        // second run of the callback would raise the count to 2.
        fireTimer(splash.timerSplash());
        click(splash, QPoint(10, 10));
        EXPECT_EQ(shown, 1);
    }
}

TEST(SplashForm, ClickOnThePictureAlsoLeaves)
{
    int shown = 0;
    SplashForm splash([&shown] { ++shown; });
    splash.show();
    QWidget* image = splash.findChild<QWidget*>(QStringLiteral("Image1"));
    ASSERT_NE(image, nullptr);
    // childAt() passes over children that are transparent to the mouse. Null at the picture's
    // centre thus means that a real click there reaches the form itself, which is why the click
    // below is sent to the splash and not to the image.
    EXPECT_EQ(splash.childAt(image->geometry().center()), nullptr);
    click(splash, image->geometry().center());
    EXPECT_EQ(shown, 1);
}

void touch(const QString& path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not really a wave file");
}

TEST(SplashForm, FindsTheStartSoundWhateverTheCase)
{
    // The spelling varies in both the folder and the file name. The expected result is the path as
    // spelled on disk, so returning a fixed spelling would fail on a case-sensitive file system.
    const struct {
        const char* folder;
        const char* file;
    } cases[] = {{"Data", "discario.wav"}, {"DATA", "Discario.WAV"}, {"data", "DISCARIO.wav"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        QTemporaryDir base;
        ASSERT_TRUE(QDir(base.path()).mkdir(QString::fromLatin1(c.folder)));
        const QString expected = QDir(base.path())
                                     .filePath(QString::fromLatin1(c.folder) + '/' + QString::fromLatin1(c.file));
        touch(expected);
        EXPECT_EQ(SplashForm::findStartSound(base.path()), QFileInfo(expected).absoluteFilePath());
    }
}

// The current folder first, then the installed program's data folder.
TEST(SplashForm, StartSoundComesFromTheFirstFolderThatHasIt)
{
    QTemporaryDir none, second, third;
    for (const QTemporaryDir* dir : {&second, &third}) {
        ASSERT_TRUE(QDir(dir->path()).mkdir(QStringLiteral("Data")));
        touch(dir->filePath(QStringLiteral("Data/discario.wav")));
    }
    // The first folder has no Data folder and is passed over. The second and third both have the
    // sound, and the next check swaps them, which shows that the order of the list decides.
    EXPECT_EQ(SplashForm::findStartSound(QStringList{none.path(), second.path(), third.path()}),
              QFileInfo(second.filePath(QStringLiteral("Data/discario.wav"))).absoluteFilePath());
    EXPECT_EQ(SplashForm::findStartSound(QStringList{third.path(), second.path()}),
              QFileInfo(third.filePath(QStringLiteral("Data/discario.wav"))).absoluteFilePath());
    EXPECT_TRUE(SplashForm::findStartSound(QStringList{none.path()}).isEmpty());
    EXPECT_TRUE(SplashForm::findStartSound(QStringList{}).isEmpty());
}

TEST(SplashForm, MissingStartSoundIsEmpty)
{
    QTemporaryDir base;
    const QDir dir(base.path());
    EXPECT_TRUE(SplashForm::findStartSound(base.path()).isEmpty());  // no folder

    ASSERT_TRUE(dir.mkdir(QStringLiteral("Data")));
    touch(dir.filePath(QStringLiteral("Data/other.wav")));
    EXPECT_TRUE(SplashForm::findStartSound(base.path()).isEmpty());  // no file

    // The name now matches exactly, but it belongs to a folder, so a check for mere existence
    // would wrongly accept it.
    ASSERT_TRUE(dir.mkdir(QStringLiteral("Data/discario.wav")));
    EXPECT_TRUE(SplashForm::findStartSound(base.path()).isEmpty());  // a folder of that name

    QTemporaryDir other;
    touch(QDir(other.path()).filePath(QStringLiteral("data")));
    EXPECT_TRUE(SplashForm::findStartSound(other.path()).isEmpty());  // "data" is a file
}

TEST(SplashForm, UnplayableSoundStaysSilent)
{
    TestDir cwd;
    ASSERT_TRUE(QDir(cwd.path()).mkdir(QStringLiteral("data")));
    // The search accepts this file by its name, but its bytes are plain text. Playback cannot
    // work, and the splash must still start its timer and leave through it.
    touch(QDir(cwd.path()).filePath(QStringLiteral("data/DISCARIO.WAV")));
    int shown = 0;
    SplashForm splash([&shown] { ++shown; });
    splash.show();
    EXPECT_TRUE(splash.timerSplash()->isActive());
    fireTimer(splash.timerSplash());
    EXPECT_EQ(shown, 1);
}

}  // namespace
