#include "presentation/Banner.h"

#include "presentation/Artwork.h"

#include <QIcon>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace {
constexpr int FrameInterval = 50;   // ms, frames 1..15
constexpr int RestInterval = 1000;  // ms, frame 0
}  // namespace

Banner::Banner(QLabel* pict1, QWidget* window, QObject* parent)
    : QObject(parent), pict1_(pict1), window_(window), time_(new QTimer(this))
{
    time_->setObjectName(QStringLiteral("time"));
    time_->setInterval(FrameInterval);
    connect(time_, &QTimer::timeout, this, &Banner::tick);
    time_->start();
}

void Banner::tick()
{
    const int n = frame_;
    // Setting the interval restarts the timer, so the new interval counts
    // from this tick.
    time_->setInterval(n == 0 ? RestInterval : FrameInterval);
    if (pict1_)
        pict1_->setPixmap(Artwork::bannerCell(n));
    if (window_)
        window_->setWindowIcon(QIcon(Artwork::windowIcon(n)));
    frame_ = static_cast<qint16>(n == Artwork::BannerFrames - 1 ? 0 : n + 1);
}
