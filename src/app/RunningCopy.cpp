#include "RunningCopy.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <QWidget>

// Off unless asked for (QT_LOGGING_RULES="discario.copies.info=true").
Q_LOGGING_CATEGORY(lcCopies, "discario.copies", QtWarningMsg)

namespace {

// A copy that holds the catalogue answers at once; one that is stuck is not
// waited for long.
constexpr int kAnswerMs = 2000;

// The same catalogue reached by other paths (a link, "." and its full name)
// gets the same socket.
QString socketFor(const QString& dataDir)
{
    const QFileInfo info(dataDir);
    const QString base = QFileInfo(info.absolutePath()).canonicalFilePath();
    const QString identity = (base.isEmpty() ? info.absolutePath() : base) + QLatin1Char('/') + info.fileName();
    const QByteArray hash = QCryptographicHash::hash(identity.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    // Without a runtime folder of its own the user has no place that only
    // they can reach: no socket then.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return {};
    return runtime + QStringLiteral("/discario-") + QString::fromLatin1(hash);
}

}  // namespace

RunningCopy::RunningCopy(const QString& dataDir, QObject* parent)
    : QObject(parent), dataDir_(QFileInfo(dataDir).absoluteFilePath()), socket_(socketFor(dataDir))
{
}

RunningCopy::Other RunningCopy::findOther()
{
    // A catalogue not made yet is made, and locked, by the main window. A
    // folder that cannot be locked at all is the main window's to report.
    if (!QFileInfo(dataDir_).isDir())
        return Other::None;
    const Status s = Env::standard()->lockDir(dataDir_, &lock_);
    if (s.code() != Status::Code::Busy)
        return Other::None;
    if (socket_.isEmpty())
        return Other::Busy;
    QLocalSocket call;
    call.connectToServer(socket_);
    if (!call.waitForConnected(kAnswerMs))
        return Other::Busy;
    // The holder answers with one byte once its windows are up front.
    if (!call.waitForReadyRead(kAnswerMs))
        return Other::Busy;
    return Other::BroughtToFront;
}

void RunningCopy::releaseCatalogue()
{
    lock_.reset();
}

bool RunningCopy::answerLaterCopies()
{
    if (server_)
        return true;
    if (socket_.isEmpty())
        return false;
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // No copy holds the catalogue (findOther said so), so a socket left by
    // one that ended without cleaning up is stale.
    QLocalServer::removeServer(socket_);
    if (!server_->listen(socket_)) {
        qCInfo(lcCopies) << "no socket" << socket_ << server_->errorString();
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* call = server_->nextPendingConnection()) {
            connect(call, &QLocalSocket::disconnected, call, &QObject::deleteLater);
            bringWindowsToFront();
            qCInfo(lcCopies) << "brought to the front for another copy";
            emit calledToFront();
            call->write("1", 1);
            call->flush();
            call->disconnectFromServer();
        }
    });
    return true;
}

void RunningCopy::bringWindowsToFront()
{
    QWidget* last = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || window->windowType() == Qt::Popup || window->windowType() == Qt::ToolTip)
            continue;
        if (window->isMinimized())
            window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->raise();
        last = window;
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        modal->raise();
        last = modal;
    }
    if (last)
        last->activateWindow();
}
