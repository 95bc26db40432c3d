// The built program on a real Wayland desktop: weston with its own shell,
// drawn into a virtual X server so that xdotool can give it a real pointer
// and keyboard (weston's headless output has no input devices). Screenshots
// come from weston itself, so they show what the compositor composed.
//
// Skipped when weston is not installed; `make test` installs it, with the
// virtual X server and xdotool.
#include "presentation/WindowRegion.h"
#include "support/OutlinePixels.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

constexpr int kScreenWidth = 900;
constexpr int kScreenHeight = 620;
constexpr QRgb kDesktop = 0xff2e6b3a;   // the desktop's plain colour
constexpr QSize kWindowSize(631, 463);  // the main window, outline included
constexpr QSize kSplashSize(519, 238);
constexpr int kWaitMs = 15000;  // for anything to appear on screen

// Whatever the program draws, the outline's bounds are where non-desktop
// pixels of a lone main window begin and end: (3, 3) to (629, 458).
constexpr QPoint kOutlineTopLeft(3, 3);
constexpr QSize kOutlineSize(627, 456);

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(3000)) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// The pointer is parked in the bottom-right corner; the few pixels of it
// that weston draws on the screen lie in this box.
constexpr QRect kParkedPointer(kScreenWidth - 32, kScreenHeight - 32, 32, 32);

// The smallest rectangle holding every pixel that is not the desktop's,
// the parked pointer aside.
QRect drawn(const QImage& shot)
{
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        for (int x = 0; x < shot.width(); ++x)
            if (line[x] != kDesktop && !kParkedPointer.contains(x, y))
                box |= QRect(x, y, 1, 1);
    }
    return box;
}

// The longest horizontal run of the caption bar's frame colour: the top
// line of a dialog that carries the bar is as wide as the dialog.
int longestFrameLine(const QImage& shot)
{
    constexpr QRgb kFrameLine = 0xff142a4a;
    int longest = 0;
    for (int y = 0; y < shot.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(shot.constScanLine(y));
        int run = 0;
        for (int x = 0; x < shot.width(); ++x) {
            run = line[x] == kFrameLine ? run + 1 : 0;
            longest = std::max(longest, run);
        }
    }
    return longest;
}

class WaylandDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        weston_ = QStandardPaths::findExecutable(QStringLiteral("weston"));
        if (weston_.isEmpty())
            GTEST_SKIP() << "weston is not installed";
        for (const char* tool : {"Xvfb", "xdotool", "weston-screenshooter"})
            ASSERT_FALSE(QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) << tool << " is missing";
        ASSERT_TRUE(tmp_.isValid());
        for (const char* folder : {"runtime", "shots", "catalogue"})
            ASSERT_TRUE(QDir(tmp_.path()).mkdir(QLatin1String(folder)));
        // Wayland sockets live in a folder only their user may enter.
        QFile::setPermissions(path("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        startX();
        startWeston();
    }

    void TearDown() override
    {
        stop(program_);
        if (HasFailure()) {
            QFile log(path("weston.log"));
            log.open(QIODevice::ReadOnly);
            std::fprintf(stderr, "The program's output:\n%s\nweston's log:\n%s\n",
                         program_.readAllStandardError().constData(), log.readAll().constData());
        }
        stop(weston_process_);
        stop(x_);
    }

    QString path(const char* name) const { return tmp_.filePath(QLatin1String(name)); }

    void startX()
    {
        // -displayfd: the server picks a free display and tells its number.
        x_.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("%1x%2x24").arg(kScreenWidth).arg(kScreenHeight), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp")});
        QElapsedTimer clock;
        clock.start();
        QByteArray number;
        while (!number.contains('\n') && clock.elapsed() < kWaitMs && x_.state() != QProcess::NotRunning) {
            x_.waitForReadyRead(200);
            number += x_.readAllStandardOutput();
        }
        ASSERT_TRUE(number.contains('\n')) << "Xvfb did not start";
        display_ = QStringLiteral(":") + QString::fromLatin1(number.trimmed());
    }

    void startWeston()
    {
        QFile ini(path("weston.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(
            "[core]\nidle-time=0\n"
            "[shell]\nbackground-color=0xff2e6b3a\npanel-position=none\nlocking=false\n"
            "[input-method]\npath=\n");
        ini.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        weston_process_.setProcessEnvironment(env);
        // Its log goes to a file, shown when the test fails.
        weston_process_.setProcessChannelMode(QProcess::MergedChannels);
        weston_process_.setStandardOutputFile(path("weston.log"));
        weston_process_.start(
            weston_, {QStringLiteral("--config=") + path("weston.ini"), QStringLiteral("--backend=x11-backend.so"),
                      QStringLiteral("--use-pixman"), QStringLiteral("--width=%1").arg(kScreenWidth),
                      QStringLiteral("--height=%1").arg(kScreenHeight), QStringLiteral("--socket=discario-test"),
                      // lets weston-screenshooter take the composed output
                      QStringLiteral("--debug")});
        // Up once its shell has painted the desktop (the pointer starts in the middle).
        const std::optional<QImage> desk = waitFor([](const QImage& shot) { return shot.pixel(10, 10) == kDesktop; });
        ASSERT_TRUE(desk) << "weston did not show its desktop";
    }

    void startProgram()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Only Wayland to talk to: no X server to fall back on.
        env.remove(QStringLiteral("DISPLAY"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("discario-test"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        // Nothing of the user's: the catalogue and any settings stay in here.
        env.insert(QStringLiteral("HOME"), path("catalogue"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("catalogue"));
        program_.setProcessEnvironment(env);
        program_.setWorkingDirectory(path("catalogue"));
        program_.start(QStringLiteral(DISCARIO_PROGRAM), {});
        ASSERT_TRUE(program_.waitForStarted(kWaitMs));
    }

    // weston's own picture of its output; a null image when it gives none.
    QImage screenshot()
    {
        QDir shots(path("shots"));
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        env.insert(QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("discario-test"));
        tool.setProcessEnvironment(env);
        tool.setWorkingDirectory(shots.path());
        tool.start(QStringLiteral("weston-screenshooter"), {});
        if (!tool.waitForFinished(kWaitMs))
            stop(tool);
        QImage shot;
        for (const QString& name : shots.entryList({QStringLiteral("*.png")}, QDir::Files)) {
            shot.load(shots.filePath(name));
            shots.remove(name);
        }
        return shot.isNull() ? shot : shot.convertToFormat(QImage::Format_RGB32);
    }

    // Screenshots until one satisfies `ready`; that one, or none in time.
    std::optional<QImage> waitFor(const std::function<bool(const QImage&)>& ready)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kWaitMs) {
            const QImage shot = screenshot();
            if (!shot.isNull() && ready(shot))
                return shot;
            QThread::msleep(100);
        }
        return std::nullopt;
    }

    // A screenshot once the pointer is out of the way and the main window
    // alone is on screen; the window's origin then.
    std::optional<QPoint> mainWindowPlace(QImage* shot = nullptr)
    {
        parkPointer();
        const std::optional<QImage> found = waitFor([](const QImage& s) { return drawn(s).size() == kOutlineSize; });
        if (!found)
            return std::nullopt;
        if (shot)
            *shot = *found;
        return drawn(*found).topLeft() - kOutlineTopLeft;
    }

    void xdotool(const QStringList& arguments)
    {
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display_);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral("xdotool"), arguments);
        if (!tool.waitForFinished(kWaitMs))
            stop(tool);
        // Time for weston and the program to answer.
        QThread::msleep(150);
    }

    void moveTo(QPoint at) { xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())}); }
    void click(QPoint at)
    {
        moveTo(at);
        xdotool({QStringLiteral("click"), QStringLiteral("1")});
    }
    // The bottom-right corner: the cursor is drawn off the screen there.
    void parkPointer() { moveTo({kScreenWidth - 1, kScreenHeight - 1}); }

    // Where the composed pixels differ from the outline at `origin`: every
    // pixel outside it must be the desktop's, and the table's pixels inside
    // must not.
    QStringList outlineFaults(const QImage& shot, QPoint origin)
    {
        QStringList faults;
        const QRegion outline = MakeRegion(1, 1, 0, 0);
        for (int y = 0; y < kWindowSize.height(); ++y)
            for (int x = 0; x < kWindowSize.width(); ++x) {
                const QPoint at = origin + QPoint(x, y);
                if (!outline.contains(QPoint(x, y)) && shot.rect().contains(at) && !kParkedPointer.contains(at) &&
                    shot.pixel(at) != kDesktop && faults.size() < 10)
                    faults << QStringLiteral("(%1, %2) outside is painted").arg(x).arg(y);
            }
        for (const PixelCase& c : kOutlinePixels) {
            const QPoint at = origin + c.pixel;
            if (c.inside && shot.rect().contains(at) && shot.pixel(at) == kDesktop)
                faults << QStringLiteral("%1 (%2, %3) shows the desktop")
                              .arg(QLatin1String(c.where))
                              .arg(c.pixel.x())
                              .arg(c.pixel.y());
        }
        return faults;
    }

    QTemporaryDir tmp_;
    QString weston_;
    QString display_;
    QProcess x_;
    QProcess weston_process_;
    QProcess program_;
};

// One run, as a user goes: the splash, the main window cut to its outline,
// dragged with the right button, the About box and back, a message box,
// the close box.
TEST_F(WaylandDesktop, OutlineRightButtonDragAboutAndCleanExit)
{
    startProgram();
    parkPointer();
    const std::optional<QImage> splash = waitFor([](const QImage& s) { return drawn(s).size() == kSplashSize; });
    ASSERT_TRUE(splash) << "no splash";
    click(drawn(*splash).center());

    QImage shot;
    const std::optional<QPoint> origin = mainWindowPlace(&shot);
    ASSERT_TRUE(origin) << "the main window is not cut to its outline";
    EXPECT_EQ(outlineFaults(shot, *origin), QStringList());

    // Right button down on the title strip, up 80 and 50 pixels further,
    // towards the middle of the screen.
    const QPoint travel(origin->x() + kWindowSize.width() / 2 < kScreenWidth / 2 ? 80 : -80,
                        origin->y() + kWindowSize.height() / 2 < kScreenHeight / 2 ? 50 : -50);
    const QPoint grab = *origin + QPoint(200, 11);
    moveTo(grab);
    xdotool({QStringLiteral("mousedown"), QStringLiteral("3")});
    QThread::msleep(300);
    moveTo(grab + travel / 2);
    moveTo(grab + travel);
    xdotool({QStringLiteral("mouseup"), QStringLiteral("3")});
    const std::optional<QPoint> dragged = mainWindowPlace(&shot);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(*dragged, *origin + travel) << "the right-button drag did not move the window";
    EXPECT_EQ(outlineFaults(shot, *dragged), QStringList());

    // "A&bout ...", then "Ritorna" by Enter: the main window stays where it was.
    click(*dragged + QPoint(507, 436));
    const std::optional<QImage> about = waitFor([&](const QImage& s) { return drawn(s).size() != kOutlineSize; });
    ASSERT_TRUE(about) << "no About box";
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    const std::optional<QPoint> back = mainWindowPlace();
    ASSERT_TRUE(back) << "the About box did not close";
    EXPECT_EQ(*back, *dragged) << "the main window moved after the About box";

    // "&Copia" with no title selected: a message box with the program's own
    // caption bar, framed by its line, not Qt's title bar with a maximise
    // button; Enter closes it.
    click(*back + QPoint(287, 447));
    const std::optional<QImage> message = waitFor([](const QImage& s) { return longestFrameLine(s) >= 200; });
    EXPECT_TRUE(message) << "the message box has no caption bar of the program's own";
    xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    ASSERT_TRUE(mainWindowPlace()) << "the message box did not close";

    // The title strip's close box ends the program, cleanly.
    click(*back + QPoint(620, 12));
    ASSERT_TRUE(program_.waitForFinished(kWaitMs)) << "the program did not end";
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(program_.readAllStandardError());
    EXPECT_FALSE(errors.contains(QLatin1String("error"), Qt::CaseInsensitive)) << errors.toStdString();
}

}  // namespace
