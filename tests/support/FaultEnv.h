#pragma once
// An Env that passes every call on to another one, counting them, and fails
// (or ends the process) at the N-th: how the tests prove that no failure and
// no crash at any step loses or tears a category file.
//
// Counted calls: open (createUnique and openStream too), read, write, size, truncate, sync, rename, remove,
// make folder, remove folder, flush folder, list folder, copy permissions. (kind(),
// canWrite(), canCreateIn(), resolveLinks(), fileIdentity() and lockDir() only ask.)
#include "store/Env.h"

#include <vector>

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

private:
    // The refusal of a write on a read-only medium; ok otherwise.
    Status writeAllowed(const QString& path) const;

    Env* base_;
    bool readOnlyMedium_ = false;
    Mode mode_ = Mode::Off;
    long long target_ = 0;
    long long calls_ = 0;
    bool fired_ = false;
    std::vector<const char*> steps_;
};
