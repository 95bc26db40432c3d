#pragma once
// An Env that passes every call on to another one, counting them, and fails
// (or ends the process) at the N-th: how the tests prove that no failure and
// no crash at any step loses or tears a category file. It also records the
// calls that change files under a folder, for PowerCut.h to build every
// state a power cut may leave.
//
// Counted calls: open (createUnique and openStream too), read, write, size, truncate, sync, write-back
// ("writeback"), rename, remove, make folder, remove folder, flush folder, list folder, copy permissions.
// (kind(), canWrite(), canCreateIn(), resolveLinks(), fileIdentity() and lockDir() only ask.)
//
// Calls may come from several threads (the store writes behind on a thread
// of its own): each is counted as it begins and recorded once made, in the
// order that happens; how two threads' calls interleave may differ from one
// run to the next.
#include "store/Env.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

// What a run did to the files under one folder, in order: each change as the
// disk sees it, files by inode (a number the recording gives each file), so a
// rename keeps a file's data and a new file under an old name is another one.
struct Trace {
    struct Op {
        // WriteBack: a write-back started early (File::startWriteBack), which
        // makes nothing safe: only a Sync does.
        enum class Kind { Create, Write, Truncate, Sync, Rename, Remove, MakeDir, RemoveDir, SyncDir, WriteBack };
        Kind kind;
        QString path;  // relative to the folder ("." for the folder itself)
        QString to;    // Rename: the new name
        int inode = -1;
        qint64 offset = 0;  // Write, WriteBack: where; Truncate: the new length
        qint64 length = 0;  // WriteBack: how many bytes
        QByteArray bytes;   // Write
    };
    QString root;  // the folder recorded, as given
    // Relative path: bytes, when the recording began; the files are inodes
    // 0, 1, ... in this order.
    std::map<QString, QByteArray> initialFiles;
    QStringList initialDirs;  // relative paths of the folders then
    std::vector<Op> ops;
};

class FaultFile;

class FaultEnv final : public Env {
public:
    enum class Mode {
        Off,       // count only
        FailOnce,  // the N-th call fails, the rest go through
        FailFrom,  // the N-th and every later call fail
        Crash,     // the process ends at once (_exit) at the N-th call
        Kill,      // the process gets SIGKILL at the N-th call
    };

    // `base` must outlive this object.
    explicit FaultEnv(Env* base) : base_(base) {}

    void arm(Mode mode, long long n)
    {
        mode_ = mode;
        target_ = n;
        calls_ = 0;
        steps_.clear();
    }
    long long calls() const { return calls_; }
    // What each counted call since arm() was ("open", "rename", ...), in order:
    // how a test finds the step at which a failure lands.
    const std::vector<const char*>& steps() const { return steps_; }
    // True once a failure has been injected since arm().
    bool fired() const { return fired_; }

    // Makes everything below look like a read-only medium: nothing can be
    // written, opened for writing, made, renamed or removed (Denied), as on a
    // CD or a share mounted read-only; reading goes on as before.
    void setReadOnlyMedium(bool readOnly) { readOnlyMedium_ = readOnly; }

    // Records from now on the changes made under `folder` (what it holds now
    // is the starting point; nothing under it may change but through this
    // Env meanwhile). trace() is what was recorded so far.
    void record(const QString& folder);
    const Trace& trace() const { return trace_; }

    // The exit status of a process ended by Mode::Crash.
    static constexpr int kCrashExitCode = 86;

    Status openFile(const QString& path, Open mode, std::unique_ptr<File>* result) override;
    Status createUnique(const QString& near, QString* made, std::unique_ptr<File>* result) override;
    Status openStream(const QString& path, std::unique_ptr<File>* result) override;
    Status rename(const QString& from, const QString& to) override;
    Status remove(const QString& path) override;
    Status makeDir(const QString& path) override;
    Status removeDir(const QString& path) override;
    Status syncDir(const QString& path) override;
    Status listDir(const QString& path, QStringList* names) override;
    Kind kind(const QString& path) override { return base_->kind(path); }
    bool canWrite(const QString& path) override { return !readOnlyMedium_ && base_->canWrite(path); }
    Status canCreateIn(const QString& folder) override;
    QString resolveLinks(const QString& path) override { return base_->resolveLinks(path); }
    Status fileIdentity(const QString& path, QString* id) override { return base_->fileIdentity(path, id); }
    Status copyPermissions(const QString& from, const QString& to) override;
    Status lockDir(const QString& path, std::unique_ptr<Lock>* lock) override { return base_->lockDir(path, lock); }

    // Counts one call; a failure Status when this call is to fail.
    Status step(const char* what);
    // A change to the data of a recorded file (inode >= 0), once made.
    void noteData(Trace::Op::Kind kind, int inode, qint64 offset, const QByteArray& bytes = {}, qint64 length = 0);
    // The files open through this Env, so a recording begun while one is
    // open knows which file it writes.
    void opened(FaultFile* file);
    void closed(FaultFile* file);

private:
    // The refusal of a write on a read-only medium; ok otherwise.
    Status writeAllowed(const QString& path) const;
    // The path relative to the recorded folder; null when outside it or when
    // nothing is recorded.
    QString recorded(const QString& path) const;
    // The inode a recorded path names now, a new one with `create` when it
    // names none (-1 then without).
    int inodeAt(const QString& rel, bool create);
    std::unique_ptr<File> wrap(std::unique_ptr<File> file, const QString& path, int inode);

    Env* base_;
    // Guards what follows against calls from several threads; held around
    // the counting and the recording, never around a call to base_.
    std::recursive_mutex mutex_;
    bool readOnlyMedium_ = false;
    Mode mode_ = Mode::Off;
    long long target_ = 0;
    long long calls_ = 0;
    bool fired_ = false;
    std::vector<const char*> steps_;
    Trace trace_;
    QString root_;  // the recorded folder, canonical; empty when not recording
    std::map<QString, int> names_;
    int inodes_ = 0;
    std::set<FaultFile*> open_;
};

// Runs `body` in a child process (a fork of this one) and waits for it. The
// child's exit code, or the signal that ended it, and what it handed back in
// *said (sent through a pipe). Every crash and kill test runs through here.
struct ChildResult {
    int code = -1;   // the exit code; -1 when a signal ended the child
    int signal = 0;  // the signal that ended it, 0 when it exited
    QByteArray said;
};
ChildResult inChild(const std::function<int(QByteArray* said)>& body);
