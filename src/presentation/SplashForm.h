#pragma once
// The start-up window: a frameless picture that plays the start sound and,
// after five seconds or at the first click, hides itself and hands over to
// the main window. It is only hidden afterwards, never shown again.
#include <QStringList>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QSoundEffect;
class QTimer;

class SplashForm : public QWidget {
    Q_OBJECT
public:
    // `showMain` is called once, when the splash gives way.
    explicit SplashForm(std::function<void()> showMain, QWidget* parent = nullptr);
    ~SplashForm() override;

    QTimer* timerSplash() const { return TimerSplash; }

    // The start sound "Data/discario.wav" under `baseDir`, the folder and the
    // file matched without regard to letter case; empty when there is none.
    static QString findStartSound(const QString& baseDir);
    // The first sound found under `baseDirs`, in order; empty when there is none.
    static QString findStartSound(const QStringList& baseDirs);

    // The folders the start sound is looked for under, in order; the current
    // directory alone unless set. Set before the splash is shown.
    void setSoundFolders(const QStringList& folders) { soundFolders_ = folders; }

protected:
    void showEvent(QShowEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void leave();
    void playStartSound();

    std::function<void()> showMain_;
    QStringList soundFolders_;
    QTimer* TimerSplash;
    QFrame* Shape1;
    QLabel* Image1;
    QSoundEffect* sound_ = nullptr;
    bool shownOnce_ = false;
    bool left_ = false;
};
