#include "RewriteEngine.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr qint64 kBlockBytes = 1 << 20;  // rewrites move this much at a time
// The writer's buffers: one being written, one being filled, one to spare.
constexpr int kBuffers = 3;

qint64 recordsPerBlock(int recordLength)
{
    return std::max<qint64>(1, kBlockBytes / recordLength);
}

}  // namespace

Status RewriteEngine::begin(int cat, const QString& target, const QString& temp, const Options& options)
{
    if (staged_.count(cat))
        return Status::failure(Status::Code::Invalid, Status::Kind::AlreadyStaged, {.category = cat});
    const int len = category(cat).recordLength;
    std::unique_ptr<File> src;
    qint64 bytes = 0;
    Status s = CategoryFiles::openIfPresent(env_, target, &src);
    if (s.isOk() && src)
        s = src->size(&bytes);
    Staged st;
    st.keepTail = options.keepPartialTail;
    if (s.isOk())
        s = FileReplacement::at(env_, target, temp, &st.file);
    if (!s.isOk())
        return s;
    const long long total = bytes / len;
    if (src)
        s = copyRecords(cat, src.get(), total, options, &st);
    const qint64 tail = bytes - total * len;
    if (s.isOk() && options.keepPartialTail && tail > 0) {
        QByteArray rest(tail, Qt::Uninitialized);
        qint64 got = 0;
        s = src->readAt(total * len, rest.data(), tail, &got);
        if (s.isOk())
            s = st.file->writeAndStartFlush(rest.constData(), got);
    }
    if (!s.isOk())
        return s;  // the temporary file goes with st
    staged_.emplace(cat, std::move(st));
    return Status::ok();
}

Status RewriteEngine::copyRecords(int cat, File* src, long long total, const Options& options, Staged* st)
{
    const int len = category(cat).recordLength;
    const qint64 per = recordsPerBlock(len);
    const bool changes = options.dropRecord >= 0 || options.renumberTags;
    if (!changes && !options.keepPartialTail && total * len > kBlockBytes)
        return copyBehind(cat, src, total, options, st);
    // Not cleared first: every byte written was read from the file. A
    // second buffer only where records change on the way.
    const auto size = static_cast<size_t>(std::min<qint64>(per, std::max<long long>(total, 1)) * len);
    const auto in = std::make_unique_for_overwrite<char[]>(size);
    const auto out = std::make_unique_for_overwrite<char[]>(changes ? size : 0);
    long long pos = 0;
    for (long long first = 0; first < total; first += per) {
        const qint64 want = std::min<qint64>(per, total - first);
        qint64 got = 0;
        Status s = src->readAt(first * len, in.get(), want * len, &got);
        if (!s.isOk())
            return s;
        if (got != want * len)
            return Status::failure(Status::Code::Corrupt, Status::Kind::FileShrank);
        if (options.copied)
            options.copied(first, in.get(), want);
        if (!changes) {
            s = st->file->writeAndStartFlush(in.get(), got);
            if (!s.isOk())
                return s;
            pos += want;
            continue;
        }
        qint64 kept = 0;
        for (qint64 i = 0; i < want; ++i) {
            if (first + i == options.dropRecord)
                continue;
            char* rec = out.get() + kept * len;
            std::memcpy(rec, in.get() + i * len, static_cast<size_t>(len));
            if (options.renumberTags)
                writeTag(rec + kTitleWidth, pos + kept);
            ++kept;
        }
        s = st->file->writeAndStartFlush(out.get(), kept * len);
        if (!s.isOk())
            return s;
        pos += kept;
    }
    st->records = pos;
    return Status::ok();
}

Status RewriteEngine::copyBehind(int cat, File* src, long long total, const Options& options, Staged* st)
{
    // Each block read straight into a writer's buffer, which writes it
    // while the next is read.
    const int len = category(cat).recordLength;
    const qint64 per = recordsPerBlock(len);
    if (!behind_)
        behind_ = std::make_unique<WriteBehind>(kBuffers, kBlockBytes);
    Status s = behind_->failure();
    for (long long first = 0; s.isOk() && first < total; first += per) {
        const qint64 want = std::min<qint64>(per, total - first);
        char* const buffer = behind_->take();
        qint64 got = 0;
        s = src->readAt(first * len, buffer, want * len, &got);
        if (s.isOk() && got != want * len)
            s = Status::failure(Status::Code::Corrupt, Status::Kind::FileShrank);
        if (!s.isOk()) {
            behind_->putBack(buffer);
            break;
        }
        if (options.copied)
            options.copied(first, buffer, want);
        behind_->write(st->file.get(), buffer, got);
        s = behind_->failure();
    }
    if (!s.isOk()) {
        // The temporary file goes with the caller's `st`: nothing may be
        // writing it then.
        (void)behind_->finish();
        return s;
    }
    st->records = total;
    return Status::ok();
}

long long RewriteEngine::stagedRecords(int cat) const
{
    auto it = staged_.find(cat);
    return it == staged_.end() ? 0 : it->second.records + it->second.pending.size() / category(cat).recordLength;
}

Status RewriteEngine::stageRecords(int cat, const QByteArray& records)
{
    const int len = category(cat).recordLength;
    Staged* st = nullptr;
    Status s = stagedWithRoom(cat, records.size() % len == 0 ? records.size() / len : -1, &st);
    if (!s.isOk())
        return s;
    if (!st->pending.isEmpty()) {
        st->pending += records;
        return writePending(cat, *st, false);
    }
    // Nothing waits before them: handed over as they are.
    s = put(*st, records.constData(), records.size());
    if (s.isOk())
        st->records += records.size() / len;
    return s;
}

Status RewriteEngine::finishStaging(int cat)
{
    Staged* st = nullptr;
    Status s = stagedWithRoom(cat, 0, &st);
    if (s.isOk())
        s = writePending(cat, *st, true);
    if (!s.isOk())
        return s;
    st->finished = true;
    if (behind_) {
        behind_->flush(st->file.get());
        st->flushed = true;
    }
    return Status::ok();
}

Status RewriteEngine::put(Staged& st, const char* data, qint64 n)
{
    if (!behind_ && straight_ + n <= kBlockBytes) {
        straight_ += n;
        return st.file->writeAndStartFlush(data, n);
    }
    if (!behind_)
        behind_ = std::make_unique<WriteBehind>(kBuffers, kBlockBytes);
    Status s = behind_->failure();
    for (qint64 at = 0; s.isOk() && at < n; at += kBlockBytes) {
        const qint64 part = std::min(kBlockBytes, n - at);
        char* const buffer = behind_->take();
        std::memcpy(buffer, data + at, static_cast<size_t>(part));
        behind_->write(st.file.get(), buffer, part);
    }
    return s;
}

Status RewriteEngine::stageRecord(int cat, const Record& record)
{
    Staged* st = nullptr;
    Status s = stagedWithRoom(cat, 1, &st);
    if (!s.isOk())
        return s;
    const qsizetype at = st->pending.size();
    st->pending.resize(at + category(cat).recordLength);
    record.encode(category(cat).layout, st->pending.data() + at);
    return writePending(cat, *st, false);
}

Status RewriteEngine::stagedWithRoom(int cat, qsizetype records, Staged** staged)
{
    auto it = staged_.find(cat);
    if (it == staged_.end() || it->second.finished || (it->second.keepTail && records > 0) || records < 0)
        return Status::failure(Status::Code::Invalid, Status::Kind::NotStaged, {.category = cat});
    const long long before = stagedRecords(cat);
    if (before + records > kMaxRecords)
        return Status::failure(Status::Code::TooLarge, Status::Kind::CategoryFull,
                               {.category = cat, .count = before, .number = before + records});
    *staged = &it->second;
    return Status::ok();
}

Status RewriteEngine::writePending(int cat, Staged& st, bool all)
{
    if (st.pending.isEmpty() || (!all && st.pending.size() < kBlockBytes))
        return Status::ok();
    Status s = put(st, st.pending.constData(), st.pending.size());
    if (s.isOk()) {
        st.records += st.pending.size() / category(cat).recordLength;
        st.pending.truncate(0);
    }
    return s;
}

void RewriteEngine::addWrite(int cat, const QString& target, File* file, qint64 offset, const QByteArray& bytes)
{
    InPlace w;
    w.cat = cat;
    w.file = file;
    w.offset = offset;
    w.bytes = bytes;
    w.target = target;
    // At the start of the file, the write may be what makes it: the file
    // that holds nothing yet may be lost to a power cut with its folder
    // entry, and the next open makes it again to redo the write.
    w.make = offset == 0;
    writes_.push_back(std::move(w));
}

void RewriteEngine::abandon()
{
    behind_.reset();  // before the files it writes go
    straight_ = 0;
    staged_.clear();  // each temporary file removed with its replacement
    writes_.clear();
}

Status RewriteEngine::commit(const Journal::Operation& op, Changes* changes)
{
    *changes = Changes();
    Status s;
    // Every temporary file complete and on the disk before anything else,
    // each flushed after its last write (by the writer, when it writes).
    for (auto& [cat, st] : staged_) {
        s = writePending(cat, st, true);
        if (s.isOk() && !st.flushed && behind_)
            behind_->flush(st.file.get());
        else if (s.isOk() && !st.flushed)
            s = st.file->flush();
        if (!s.isOk())
            break;
    }
    if (behind_) {
        const Status written = behind_->finish();
        behind_.reset();
        if (s.isOk())
            s = written;
    }
    straight_ = 0;
    if (!s.isOk()) {
        abandon();
        return s;
    }
    const bool journaled = staged_.size() > 1 || !writes_.empty();
    if (journaled)
        s = writeRecord(op);
    if (s.isOk())
        s = applyWrites();
    std::vector<FileReplacement*> files;
    for (auto& [cat, st] : staged_)
        files.push_back(st.file.get());
    size_t renamed = 0;
    if (s.isOk())
        s = renameFrom(files, &renamed);
    if (!s.isOk() && renamed == 0 && putBackWrites())
        return undo(journaled, s);
    if (!s.isOk()) {
        // Some categories are new already: the rest must follow.
        Status again = applyWrites();
        if (again.isOk())
            again = renameFrom(files, &renamed);
        if (again.isOk())
            s = Status::ok();
    }

    std::vector<int> done, notYet;
    QStringList folders;
    for (const InPlace& w : writes_) {
        (w.done ? done : notYet).push_back(w.cat);
        if (w.done)
            changes->written.push_back(w.cat);
    }
    size_t i = 0;
    for (auto& [cat, st] : staged_) {
        (i < renamed ? done : notYet).push_back(cat);
        if (i++ < renamed) {
            changes->replaced.emplace_back(cat, st.records);
            folders << st.file->target();
        } else {
            st.file->leave();  // for the next open to rename
        }
    }
    staged_.clear();
    writes_.clear();
    if (!notYet.empty() && done.empty())
        return leftForNextOpen(s);  // nothing changed yet, but the record must stay
    if (!notYet.empty()) {
        left_ = Left::Unfinished;
        return Status::failure(Status::Code::Unconfirmed, Status::Kind::PartlyReplaced,
                               {.done = std::move(done), .pending = std::move(notYet)}, s);
    }
    // The record goes last of all, once every change is on the disk, and its
    // removal is flushed too: a power cut must not bring it back.
    Status flushed = FileReplacement::flushFolders(env_, folders);
    if (flushed.isOk() && journaled)
        flushed = removeRecord();
    if (!flushed.isOk() && journaled)
        left_ = Left::Done;
    if (!flushed.isOk())
        s = Status::failure(Status::Code::Unconfirmed, Status::Kind::NotConfirmed, {}, flushed);
    return s;
}

Status RewriteEngine::writeRecord(const Journal::Operation& op)
{
    Journal::Commit record;
    record.operation = op;
    QStringList folders{files_->journalPath()};
    for (const auto& [cat, st] : staged_) {
        Journal::Entry e;
        e.cat = cat;
        e.bytes = st.file->size();
        e.checksum = st.file->checksum();
        e.temp = files_->recordName(st.file->temp());
        e.target = files_->recordName(st.file->target());
        record.entries.push_back(e);
        folders << st.file->temp();
    }
    for (const InPlace& w : writes_)
        record.writes.push_back({.cat = w.cat,
                                 .offset = w.offset,
                                 .make = w.make,
                                 .target = files_->recordName(w.target),
                                 .bytes = w.bytes});
    const QByteArray bytes = Journal::encode(record);
    std::unique_ptr<File> file;
    Status s = env_->openFile(files_->journalPath(), Env::Open::ReadWriteTruncate, &file);
    if (s.isOk())
        s = file->writeAt(0, bytes.constData(), bytes.size());
    if (s.isOk())
        s = file->sync();
    // The names of the record and of the temporary files on the disk too,
    // and of a category file an earlier open made.
    if (s.isOk())
        s = FileReplacement::flushFolders(env_, folders);
    return s;
}

Status RewriteEngine::applyWrites()
{
    for (InPlace& w : writes_) {
        if (w.done)
            continue;
        Status s;
        if (!w.applied) {
            qint64 got = 0;
            w.old.resize(w.bytes.size());
            s = w.file->size(&w.oldSize);
            if (s.isOk())
                s = w.file->readAt(w.offset, w.old.data(), w.old.size(), &got);
            if (!s.isOk())
                return s;
            w.old.truncate(got);
            w.applied = true;
        }
        s = w.file->writeAt(w.offset, w.bytes.constData(), w.bytes.size());
        if (s.isOk())
            s = w.file->sync();
        if (!s.isOk())
            return s;
        w.done = true;
    }
    return Status::ok();
}

bool RewriteEngine::putBackWrites()
{
    bool all = true;
    for (auto w = writes_.rbegin(); w != writes_.rend(); ++w) {
        if (!w->applied)
            continue;
        Status s = w->old.isEmpty() ? Status::ok() : w->file->writeAt(w->offset, w->old.constData(), w->old.size());
        if (s.isOk() && w->oldSize < w->offset + w->bytes.size())
            s = w->file->truncate(w->oldSize);
        if (s.isOk())
            s = w->file->sync();
        if (s.isOk())
            w->applied = w->done = false;
        all = all && s.isOk();
    }
    return all;
}

Status RewriteEngine::undo(bool journaled, const Status& why)
{
    // Reported as failed, so no open may complete it: the record goes first
    // and must be gone for good; then the temporary files. Should the record
    // stay, removing the temporary files makes it name nothing whole, which
    // an open undoes; but a write in place it names would be made again.
    const Status gone = journaled ? removeRecord() : Status::ok();
    bool tempsGone = true;
    for (auto& [cat, st] : staged_)
        tempsGone = st.file->discard().isOk() && tempsGone;
    const bool redone = !writes_.empty();
    staged_.clear();
    writes_.clear();
    if (gone.isOk() || (tempsGone && !redone))
        return why;
    return leftForNextOpen(why);
}

Status RewriteEngine::leftForNextOpen(const Status& why)
{
    left_ = Left::Unfinished;
    return Status::failure(why.code(), Status::Kind::LeftForNextOpen, {}, why);
}

Status RewriteEngine::renameFrom(std::vector<FileReplacement*>& files, size_t* done)
{
    // Back to back, nothing in between.
    for (size_t i = *done; i < files.size(); ++i) {
        Status s = files[i]->swapIn();
        if (!s.isOk())
            return s;
        ++*done;
    }
    return Status::ok();
}

Status RewriteEngine::removeRecord()
{
    Status s = env_->remove(files_->journalPath());
    if (s.isOk())
        s = env_->syncDir(files_->dataDir());
    return s;
}

Status RewriteEngine::settleLeftRecord()
{
    if (left_ == Left::Done && removeRecord().isOk())
        left_ = Left::None;
    if (left_ == Left::None)
        return Status::ok();
    return Status::failure(Status::Code::Invalid, Status::Kind::CommitUnsettled);
}
