#pragma once
// Result of every store operation that can fail. The store never throws,
// never shows anything and never words a failure: a Status says what went
// wrong (its kind) and where (its subjects), and the wording module
// (src/wording) says it in the user's language.
//
// An ok Status holds no subjects and allocates nothing; a failure keeps its
// subjects (and what it stands on) in one shared block that never changes,
// so copying it is cheap.
#include <QString>

#include <memory>
#include <vector>

class Status {
public:
    // Coarse, for callers that decide by it.
    // Denied: the system refused access (no permission, a read-only medium).
    // ReadOnly: the store refused a write to a catalogue or file it opened read-only.
    // Unconfirmed: the write is made (every file replaced, or the rest to be
    // replaced by the next start-up, as its commit record promises), but a
    // later step failed, so the disk has not confirmed it will survive a
    // power cut. Never to be reported as a failed write.
    enum class Code {
        Ok,
        NotFound,
        IOError,
        DiskFull,
        Corrupt,
        TooLarge,
        Busy,
        Invalid,
        ReadOnly,
        Denied,
        Unconfirmed
    };

    // What went wrong: the one list every failure is told from. Beside each,
    // the subjects it sets and its code.
    enum class Kind {
        None,  // ok
        // ---- Files and the system
        System,        // op, path, error (errno); code from the errno: DiskFull, NotFound, Denied or IOError
        Stream,        // op (Read or Write), number (the descriptor), error: standard input, output or error; IOError
        NotAFile,      // path, node (Unknown when the system did not say): a folder, pipe, device...; Invalid
        LinkLoop,      // path: symbolic links that go round; Invalid
        DanglingLink,  // path: a symbolic link to nothing (an unmounted disk?); Invalid
        FileMissing,   // path (may be empty): NotFound, or ReadOnly for a write to a category file not there
        OutputIsAFolder,  // path: an output file the user named is a folder; Invalid
        ReadOnce,         // standard input asked for a second reading; Invalid
        // ---- Where the catalogue lives
        FolderMissing,          // path: the folder the user named; NotFound
        NotAFolder,             // path: the folder the user named; Invalid
        CannotMakeCatalogue,    // path (the folder), error: no data folder may be made there; Denied
        DataFolderNotAFolder,   // path: the data folder's name is taken by something else; Invalid
        NoCatalogue,            // path: no data folder, the catalogue opened read-only; NotFound
        DataFolderGone,         // path: the data folder went while the catalogue was open; NotFound
        DataFolderNotWritable,  // the recovery could not act; Denied
        CatalogueBusy,          // path: the data folder another process holds; Busy
        CatalogueReadOnly,      // ReadOnly
        CategoryReadOnly,       // category: its file may only be read; ReadOnly
        NoFileOpen,             // the slot holds no file; IOError
        CategoryNotOpen,        // the category's file is not in slot 1; IOError
        // ---- Entries
        EntryGone,          // number (the record, 0 when not known); NotFound
        EntryToRemoveGone,  // NotFound
        SelectionGone,      // the entry a list item stands for is no more in its file; NotFound
        CategoryFull,       // category, count (the entries it holds), number (what it would hold); TooLarge
        // ---- Rewrites, commits and their recovery
        AlreadyStaged,      // category; Invalid
        NotStaged,          // category: records offered to a rewrite not begun, or not whole; Invalid
        FileShrank,         // Corrupt
        NotConfirmed,       // cause: the flush that failed; Unconfirmed
        PartlyReplaced,     // done, pending (categories), cause; Unconfirmed
        LeftForNextOpen,    // cause; the cause's code
        CommitUnsettled,    // a commit of this run left its record; Invalid
        RecoveryUnsettled,  // cause: why the recovery at the open did not settle; Invalid
        RecordMismatch,     // path (the commit record's name); Corrupt
    };
    // Every kind lies below this; a new kind goes before RecordMismatch or moves it.
    static constexpr int kKindCount = static_cast<int>(Kind::RecordMismatch) + 1;
    // The system call of a System or Stream failure.
    enum class Op {
        None,
        Read,
        Write,
        Measure,
        Truncate,
        Flush,
        Open,
        Create,
        CreateBeside,
        Rename,
        Remove,
        MakeFolder,
        RemoveFolder,
        OpenFolder,
        FlushFolder,
        ListFolder,
        Examine,
        ReadPermissions,
        SetPermissions,
        LockFolder
    };
    // What a path that is no regular file is.
    enum class Node { Unknown, Folder, Fifo, Socket, CharDevice, BlockDevice, Other };

    // The subjects of a failure; a kind sets those listed beside it.
    struct Subjects {
        int category = -1;  // a panel index
        QString path{};
        long long count = 0;
        long long number = 0;
        int error = 0;  // errno
        Op op = Op::None;
        Node node = Node::Unknown;
        std::vector<int> done{};     // PartlyReplaced: categories replaced
        std::vector<int> pending{};  // PartlyReplaced: categories the next open is to replace
    };

    Status() = default;
    static Status ok() { return {}; }
    static Status failure(Code code, Kind kind);
    static Status failure(Code code, Kind kind, Subjects subjects);
    // A failure that stands on another one, its cause.
    static Status failure(Code code, Kind kind, Subjects subjects, const Status& cause);
    // A system call that failed with `error` (errno), its code chosen by it.
    static Status system(Op op, const QString& path, int error);

    bool isOk() const { return code_ == Code::Ok; }
    Code code() const { return code_; }
    Kind kind() const { return kind_; }

    const Subjects& subjects() const;
    int category() const { return subjects().category; }
    const QString& path() const { return subjects().path; }
    long long count() const { return subjects().count; }
    long long number() const { return subjects().number; }
    int error() const { return subjects().error; }
    Op op() const { return subjects().op; }
    Node node() const { return subjects().node; }
    // What a failure that stands on another one stands on; null for the others.
    const Status* cause() const;

private:
    struct Detail;
    Code code_ = Code::Ok;
    Kind kind_ = Kind::None;
    std::shared_ptr<const Detail> detail_;
};

struct Status::Detail {
    Subjects subjects;
    Status cause;
};
