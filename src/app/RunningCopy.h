#pragma once
// One copy of the program per catalogue. A copy started on a catalogue that
// another process holds finds out before it shows anything: when the holder
// is a copy of the same user, that copy is asked to bring its window to the
// front and the new one ends; otherwise the new one says where the catalogue
// is and ends.
//
// Whether the catalogue is held is the store's folder lock; a copy of the same
// user is reached through a local socket in the user's runtime folder, named
// after the catalogue's folder, so nothing is written in the catalogue folder
// and no other user can reach it.
#include "store/Env.h"

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

class RunningCopy : public QObject {
    Q_OBJECT
public:
    // `dataDir`: the catalogue's folder, whether or not it exists yet.
    explicit RunningCopy(const QString& dataDir, QObject* parent = nullptr);

    enum class Other {
        None,            // nobody holds the catalogue: now this copy does
        BroughtToFront,  // a copy of this user holds it and was asked to come to the front
        Busy,            // another process holds it (another user's copy, discario-cli)
    };
    // With None, the catalogue is held from here on, through the splash,
    // until releaseCatalogue().
    Other findOther();

    // Lets go of the catalogue just before the main window takes it for good.
    void releaseCatalogue();

    // From now on, a later copy on the same catalogue brings this copy's
    // windows to the front. False when the socket cannot be made (the
    // program goes on without it).
    bool answerLaterCopies();

    // The catalogue's folder as absolute path, for messages.
    QString dataDir() const { return dataDir_; }

    // Raises every window of the program that is shown, the active modal
    // dialog last, and gives it the focus.
    static void bringWindowsToFront();

signals:
    void calledToFront();

private:
    QString dataDir_;
    QString socket_;
    QLocalServer* server_ = nullptr;
    std::unique_ptr<Env::Lock> lock_;
};
