#include "presentation/SplashForm.h"

#include "presentation/Artwork.h"
#include "presentation/FramedPicture.h"
#include "presentation/WindowSystem.h"

#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#ifdef DISCARIO_HAVE_MULTIMEDIA
#include <QSoundEffect>
#endif

namespace {

constexpr int SplashMilliseconds = 5000;

// Sizes and places at 15 twips to a pixel.
constexpr QSize FormSize(519, 238);            // 7785 x 3570
constexpr QRect Shape1Rect(480, 204, 37, 29);  // 7200,3060 555 x 435
constexpr QRect Image1Rect(484, 208, 29, 21);  // 7260,3120 435 x 315

// The entry of `dir` named `name` without regard to case; an exact match wins
// when a case-sensitive file system holds several.
QString findEntry(const QDir& dir, const QString& name, QDir::Filters filter)
{
    const QStringList entries = dir.entryList(filter | QDir::Hidden | QDir::NoDotAndDotDot);
    if (entries.contains(name))
        return name;
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

}  // namespace

SplashForm::SplashForm(std::function<void()> showMain, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint),
      showMain_(std::move(showMain)),
      TimerSplash(new QTimer(this)),
      Shape1(new QFrame(this)),
      Image1(new QLabel(this))
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(FormSize);

    TimerSplash->setObjectName(QStringLiteral("TimerSplash"));
    TimerSplash->setInterval(SplashMilliseconds);
    TimerSplash->setSingleShot(true);
    connect(TimerSplash, &QTimer::timeout, this, &SplashForm::leave);

    setUpFramedPicture(Shape1, Shape1Rect, Image1, Image1Rect, Artwork::splashImage());

    // A click anywhere on the splash leaves it, the pictures included.
    Shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    Image1->setAttribute(Qt::WA_TransparentForMouseEvents);
}

SplashForm::~SplashForm() = default;

QString SplashForm::findStartSound(const QString& baseDir)
{
    const QDir base(baseDir);
    const QString folder = findEntry(base, QStringLiteral("Data"), QDir::Dirs);
    if (folder.isEmpty())
        return {};
    const QDir data(base.filePath(folder));
    const QString file = findEntry(data, QStringLiteral("discario.wav"), QDir::Files);
    if (file.isEmpty())
        return {};
    return data.absoluteFilePath(file);
}

QString SplashForm::findStartSound(const QStringList& baseDirs)
{
    for (const QString& dir : baseDirs)
        if (QString path = findStartSound(dir); !path.isEmpty())
            return path;
    return {};
}

void SplashForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (shownOnce_)
        return;
    shownOnce_ = true;
    // Under Wayland the compositor places windows.
    const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (screen && !WindowSystem::isWayland())
        move(screen->availableGeometry().center() - rect().center());
    playStartSound();
    TimerSplash->start();
}

void SplashForm::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (rect().contains(event->position().toPoint()))
        leave();
}

void SplashForm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.drawPixmap(rect(), Artwork::splashBackground());
}

void SplashForm::leave()
{
    // The timer and a click can both arrive; only the first one counts.
    if (left_)
        return;
    left_ = true;
    hide();
    TimerSplash->stop();
    if (showMain_)
        showMain_();
}

void SplashForm::playStartSound()
{
    const QString path = findStartSound(soundFolders_.isEmpty() ? QStringList{QDir::currentPath()} : soundFolders_);
    if (path.isEmpty())
        return;
#ifdef DISCARIO_HAVE_MULTIMEDIA
    // QSoundEffect loads and plays on its own; a file it cannot decode simply
    // stays silent. It is kept for the life of the splash so that the sound
    // plays to its end after the splash hides.
    sound_ = new QSoundEffect(this);
    sound_->setSource(QUrl::fromLocalFile(path));
    sound_->play();
#endif
}
