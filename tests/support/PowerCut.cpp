/*
 * Replays a recorded run to work out what the disk could hold after a power cut, then checks that
 * the catalogue recovers. For every prefix of the trace, states() asks flushedBefore() which
 * changes are durable, pairs each number of surviving folder changes with each cut from
 * dataCuts(), and has build() replay the prefix under that choice. expectAllOrNothing() puts each
 * distinct result in a temporary folder, opens the catalogue there and compares its category files
 * with those before and after the run. Contents are followed by inode, not by name, so data stays
 * with a file across renames.
 */
#include "PowerCut.h"

#include "store/Catalogue.h"
#include "store/DataFolder.h"
#include "support/Said.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

namespace PowerCut {

namespace {

using Op = Trace::Op;
using Kind = Op::Kind;

constexpr qint64 kPage = 4096;
constexpr int kMostCuts = 8;  // 4 KiB boundaries tried per write, spread over it

// A path without a slash lies in ".", the key under which flushedBefore() looks for a sync of the
// root folder.
QString folderOf(const QString& rel)
{
    const qsizetype slash = rel.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : rel.left(slash);
}

// These change directory entries and need a later SyncDir to be durable; Write and Truncate change
// an inode's data and need a later Sync.
bool isFolderChange(Kind k)
{
    return k == Kind::Create || k == Kind::Rename || k == Kind::Remove || k == Kind::MakeDir || k == Kind::RemoveDir;
}

// Which data changes survive the cut.
struct DataCut {
    enum class Way { AllLost, AllKept, OneLost, OneKept, Head, Tail };
    explicit DataCut(Way w, int node = -1, size_t write = 0, qint64 at = 0)
        : way(w), inode(node), op(write), boundary(at)
    {
    }
    Way way;
    int inode;        // OneLost, OneKept, Head, Tail: whose data
    size_t op;        // Head, Tail: the write that is cut
    qint64 boundary;  // ... at this offset in the file

    bool keeps(const Op& o, size_t i) const
    {
        // Head and Tail refuse just the write being cut, so that build() can apply part of it.
        // Every other unflushed data change counts as kept, whichever file it belongs to.
        switch (way) {
        case Way::AllLost: return false;
        case Way::AllKept: return true;
        case Way::OneLost: return o.inode != inode;
        case Way::OneKept: return o.inode == inode;
        case Way::Head:
        case Way::Tail: return i != op;
        }
        return false;
    }
    std::string describe() const
    {
        switch (way) {
        case Way::AllLost: return "all unflushed data lost";
        case Way::AllKept: return "all unflushed data kept";
        case Way::OneLost: return "inode " + std::to_string(inode) + "'s unflushed data lost";
        case Way::OneKept: return "only inode " + std::to_string(inode) + "'s unflushed data kept";
        case Way::Head:
        case Way::Tail:
            return "write #" + std::to_string(op) + (way == Way::Head ? " kept up to " : " kept from ") +
                   std::to_string(boundary);
        }
        return {};
    }
};

void writeInto(QByteArray& content, qint64 offset, const QByteArray& bytes)
{
    // Growing first keeps the copy in bounds and fills any gap with zeros: 4 bytes written at
    // offset 20 of a 10-byte file give 24 bytes, with 10 to 19 zero.
    if (content.size() < offset + bytes.size())
        content.resize(offset + bytes.size(), '\0');
    std::copy(bytes.begin(), bytes.end(), content.begin() + offset);
}

// The disk after the first `calls` changes of the trace, with the first
// `foldersKept` unflushed folder changes kept and the data cut as `cut` says.
Files build(const Trace& t, size_t calls, const std::vector<bool>& flushed, const std::vector<size_t>& unflushedFolder,
            size_t foldersKept, const DataCut& cut)
{
    std::map<QString, int> names;
    std::map<int, QByteArray> content;
    std::set<QString> folders(t.initialDirs.begin(), t.initialDirs.end());
    // Initial files get inodes 0, 1, 2 and so on in path order. The trace must number them the
    // same way, or its writes would land in another file's content.
    int inode = 0;
    for (const auto& [rel, bytes] : t.initialFiles) {
        names[rel] = inode;
        content[inode++] = bytes;
    }
    // Folder changes survive as a prefix: with unflushed changes 2, 5 and 9 and foldersKept 2,
    // changes 2 and 5 are kept and 9 is lost.
    const std::set<size_t> keptFolder(unflushedFolder.begin(),
                                      unflushedFolder.begin() + static_cast<std::ptrdiff_t>(foldersKept));
    for (size_t i = 0; i < calls; ++i) {
        const Op& o = t.ops[i];
        const bool applies = flushed[i] || (isFolderChange(o.kind) ? keptFolder.count(i) > 0 : cut.keeps(o, i));
        // The inode's content exists even if its directory entry is lost, since data and names
        // survive separately. Without a name it does not reach the result.
        if (o.kind == Kind::Create)
            content.try_emplace(o.inode);
        // The write being cut has applies false, yet must reach the switch to be applied in part.
        if (!applies &&
            !(o.kind == Kind::Write && (cut.way == DataCut::Way::Head || cut.way == DataCut::Way::Tail) && i == cut.op))
            continue;
        switch (o.kind) {
        case Kind::Create: names[o.path] = o.inode; break;
        case Kind::Rename:
            // The inode moves to the new name with its data and replaces what that name held. If
            // the old name is absent, the target is left alone.
            if (const auto it = names.find(o.path); it != names.end()) {
                const int moved = it->second;
                names.erase(it);
                names[o.to] = moved;
            }
            break;
        case Kind::Remove: names.erase(o.path); break;
        case Kind::MakeDir: folders.insert(o.path); break;
        case Kind::RemoveDir: folders.erase(o.path); break;
        case Kind::Truncate: content[o.inode].resize(o.offset, '\0'); break;
        case Kind::Write:
            if (applies) {
                writeInto(content[o.inode], o.offset, o.bytes);
            } else if (cut.way == DataCut::Way::Head) {
                // Take 10000 bytes written at offset 100 and cut at 4096: Head writes the first
                // 3996 bytes, Tail the last 6004 from offset 4096. The other part keeps what the
                // file held there, or zeros if Tail had to grow it.
                writeInto(content[o.inode], o.offset, o.bytes.left(cut.boundary - o.offset));
            } else {
                writeInto(content[o.inode], cut.boundary, o.bytes.mid(cut.boundary - o.offset));
            }
            break;
        case Kind::Sync:
        case Kind::SyncDir:
        case Kind::WriteBack: break;
        }
    }
    Files files;
    for (const QString& f : folders)
        if (f != QLatin1String("."))
            files[f + QLatin1Char('/')] = QByteArray();
    for (const auto& [name, node] : names)
        files[name] = content[node];
    return files;
}

// Which of the first `calls` changes a flush made safe before the cut.
std::vector<bool> flushedBefore(const Trace& t, size_t calls)
{
    std::vector<bool> flushed(calls, false);
    std::map<int, size_t> lastSync;
    std::map<QString, size_t> lastFolderSync;
    for (size_t i = 0; i < calls; ++i) {
        if (t.ops[i].kind == Kind::Sync)
            lastSync[t.ops[i].inode] = i;
        if (t.ops[i].kind == Kind::SyncDir)
            lastFolderSync[t.ops[i].path] = i;
    }
    auto folderSyncedAfter = [&](const QString& rel, size_t i) {
        const auto it = lastFolderSync.find(folderOf(rel));
        return it != lastFolderSync.end() && it->second > i;
    };
    for (size_t i = 0; i < calls; ++i) {
        const Op& o = t.ops[i];
        if (o.kind == Kind::Write || o.kind == Kind::Truncate) {
            const auto it = lastSync.find(o.inode);
            flushed[i] = it != lastSync.end() && it->second > i;
        } else if (isFolderChange(o.kind)) {
            // A rename touches two directories, so both must be synced after it; when they are the
            // same folder, one sync does.
            flushed[i] = folderSyncedAfter(o.path, i) && (o.kind != Kind::Rename || folderSyncedAfter(o.to, i));
        } else {
            // Syncs and write-backs change no content, so they are never listed as losable. A
            // WriteBack makes no write durable: only Sync is looked up above.
            flushed[i] = true;
        }
    }
    return flushed;
}

std::vector<DataCut> dataCuts(const Trace& t, const std::vector<bool>& flushed)
{
    std::map<int, size_t> lastWrite;  // inode: its last unflushed write
    std::set<int> unflushed;
    for (size_t i = 0; i < flushed.size(); ++i) {
        const Op& o = t.ops[i];
        if (flushed[i] || (o.kind != Kind::Write && o.kind != Kind::Truncate))
            continue;
        unflushed.insert(o.inode);
        if (o.kind == Kind::Write)
            lastWrite[o.inode] = i;
    }
    std::vector<DataCut> cuts{DataCut(DataCut::Way::AllLost)};
    // With nothing unflushed, every way of cutting gives the same disk, so one is enough.
    if (unflushed.empty())
        return cuts;
    cuts.emplace_back(DataCut::Way::AllKept);
    // For a single file, OneLost would equal AllLost and OneKept would equal AllKept.
    if (unflushed.size() > 1)
        for (const int inode : unflushed) {
            cuts.emplace_back(DataCut::Way::OneLost, inode);
            cuts.emplace_back(DataCut::Way::OneKept, inode);
        }
    for (const auto& [inode, i] : lastWrite) {
        const Op& w = t.ops[i];
        std::vector<qint64> boundaries;
        // Starts at the first page boundary strictly after the write's offset, so both parts of a
        // cut are non-empty: offset 100 with 10000 bytes gives 4096 and 8192, and a write within
        // one page gives none.
        for (qint64 b = (w.offset / kPage + 1) * kPage; b < w.offset + w.bytes.size(); b += kPage)
            boundaries.push_back(b);
        // Rounds the division up so that at most kMostCuts boundaries are used: 20 boundaries give
        // step 3 and the 7 indices 0, 3, ... 18.
        const size_t step = std::max<size_t>(1, (boundaries.size() + kMostCuts - 1) / kMostCuts);
        for (size_t k = 0; k < boundaries.size(); k += step)
            for (const auto way : {DataCut::Way::Head, DataCut::Way::Tail})
                cuts.emplace_back(way, inode, i, boundaries[k]);
    }
    return cuts;
}

std::string describe(const Trace& t, size_t calls)
{
    // Indexed by the numeric value of Op::Kind, so the order must follow that enum.
    static const char* const kNames[] = {"create", "write", "truncate", "sync",    "rename",
                                         "remove", "mkdir", "rmdir",    "syncdir", "writeback"};
    if (calls == 0)
        return "before any change";
    const Op& o = t.ops[calls - 1];
    std::string text = "after change " + std::to_string(calls) + " of " + std::to_string(t.ops.size()) + " (" +
                       kNames[static_cast<int>(o.kind)];
    if (!o.path.isEmpty())
        text += " " + o.path.toStdString();
    if (o.kind == Kind::Rename)
        text += " -> " + o.to.toStdString();
    if (o.inode >= 0)
        text += " inode " + std::to_string(o.inode);
    return text + ")";
}

}  // namespace

std::vector<State> states(const Trace& trace)
{
    std::vector<State> out;
    std::set<Files> seen;
    for (size_t calls = 0; calls <= trace.ops.size(); ++calls) {
        const std::vector<bool> flushed = flushedBefore(trace, calls);
        std::vector<size_t> unflushedFolder;
        for (size_t i = 0; i < calls; ++i)
            if (!flushed[i] && isFolderChange(trace.ops[i].kind))
                unflushedFolder.push_back(i);
        for (size_t kept = 0; kept <= unflushedFolder.size(); ++kept)
            for (const DataCut& cut : dataCuts(trace, flushed)) {
                Files files = build(trace, calls, flushed, unflushedFolder, kept, cut);
                // Many cuts lead to the same files; the first one found supplies the description.
                // The set holds its own copy, so the files can still be moved into the state
                // below.
                if (!seen.insert(files).second)
                    continue;
                out.push_back({calls,
                               describe(trace, calls) + ", " + std::to_string(kept) + " of " +
                                   std::to_string(unflushedFolder.size()) + " unflushed folder changes kept, " +
                                   cut.describe(),
                               std::move(files)});
            }
    }
    return out;
}

Files durableEnd(const Trace& trace)
{
    const size_t calls = trace.ops.size();
    // With no folder change kept and all unflushed data lost, only flushed changes are applied.
    return build(trace, calls, flushedBefore(trace, calls), {}, 0, DataCut(DataCut::Way::AllLost));
}

void materialise(const Files& files, const QString& root)
{
    for (const auto& [rel, bytes] : files) {
        const QString path = root + QLatin1Char('/') + rel;
        if (rel.endsWith(QLatin1Char('/'))) {
            QDir().mkpath(path);
            continue;
        }
        // A file's entry can be durable while the making of its folder is not, so the parent may
        // have no entry of its own in the map.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
}

Files read(const QString& root)
{
    Files files;
    // Hidden and system entries are included so that leftover files with such names are seen too.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Skips the root and the slash after it, so root must not end in a slash.
        const QString rel = path.mid(root.size() + 1);
        if (QFileInfo(path).isDir()) {
            files[rel + QLatin1Char('/')] = QByteArray();
        } else {
            QFile f(path);
            files[rel] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }
    }
    return files;
}

namespace {

const QString kData = QLatin1String(DataFolder::kName) + QLatin1Char('/');

// The category files' bytes, a missing file as an empty one.
std::vector<QByteArray> categories(const Files& files)
{
    std::vector<QByteArray> out;
    for (const Category& c : CategoryTable()) {
        const auto it = files.find(kData + QLatin1String(c.fileName));
        out.push_back(it == files.end() ? QByteArray() : it->second);
    }
    return out;
}

std::string differences(const std::vector<QByteArray>& now, const std::vector<QByteArray>& old,
                        const std::vector<QByteArray>& fresh)
{
    std::string text;
    for (const Category& c : CategoryTable()) {
        // categories() fills the vectors in table order, so each category must stand in the table
        // at its own panelIndex for this index to fit.
        const size_t i = static_cast<size_t>(c.panelIndex);
        // Files that the run left alone and that still hold their old bytes are omitted. TORN
        // means the bytes match neither side.
        if (old[i] != fresh[i] || now[i] != old[i])
            text += std::string(" ") + c.fileName +
                    (now[i] == old[i]     ? " old"
                     : now[i] == fresh[i] ? " new"
                                          : " TORN") +
                    " (" + std::to_string(now[i].size()) + " bytes)";
    }
    return text;
}

// Opens the catalogue in `root` as the program's start does.
Recovery openIn(Env* env, const QString& root, Status* status)
{
    Catalogue cat(env, root);
    *status = cat.startUp();
    return cat.recovery();
}

}  // namespace

int expectAllOrNothing(const Trace& trace, const Files& after, bool reported, const std::string& what)
{
    const std::vector<QByteArray> old = categories(trace.initialFiles), fresh = categories(after);
    // If both sides were equal, every untouched state would pass as old and new at once and the
    // checks below would prove little.
    EXPECT_NE(old, fresh) << what << ": the run changed nothing";
    if (reported) {
        const Files end = durableEnd(trace);
        EXPECT_EQ(categories(end), fresh) << what << ": a write reported done was not all flushed";
        QTemporaryDir dir;
        materialise(end, dir.path());
        Status s;
        EXPECT_FALSE(openIn(Env::standard(), dir.path(), &s).found()) << what << ": a reported write left work";
    }
    int checked = 0;
    for (const State& st : states(trace)) {
        const std::string where = what + ", " + st.how;
        QTemporaryDir dir;
        materialise(st.files, dir.path());
        // The first open is recorded from the cut state onwards, so that its own unflushed changes
        // can be dropped further down.
        FaultEnv recording(Env::standard());
        recording.record(dir.path());
        Status s;
        const Recovery first = openIn(&recording, dir.path(), &s);
        // Counted before the status check, so states whose open fails are in the returned number
        // too.
        ++checked;
        if (!s.isOk()) {
            ADD_FAILURE() << where << ": the next open failed: " << said(s);
            continue;
        }
        const Files now = read(dir.path());
        const std::vector<QByteArray> cats = categories(now);
        // Whole sets are compared: one file old and another new matches neither side and fails,
        // even if each file is intact by itself.
        const bool isOld = cats == old, isNew = cats == fresh;
        EXPECT_TRUE(isOld || isNew) << where << ":" << differences(cats, old, fresh) << "\n" << said(first);
        EXPECT_FALSE(first.unresolved()) << where << ": " << said(first);
        if (first.outcome == Recovery::Outcome::Completed) {
            EXPECT_TRUE(isNew) << where << ": said completed";
        }
        if (first.outcome == Recovery::Outcome::Undone) {
            EXPECT_TRUE(isOld && !isNew) << where << ": said undone";
        }
        for (const auto& [rel, bytes] : now) {
            if (!rel.startsWith(kData) || rel == kData)
                continue;
            const QString name = rel.mid(kData.size());
            EXPECT_TRUE(std::any_of(CategoryTable().begin(), CategoryTable().end(),
                                    [&](const Category& c) { return name == QLatin1String(c.fileName); }))
                << where << ": " << name.toStdString() << " left in the data folder";
        }
        // Said once: what the first open did is on the disk.
        QTemporaryDir again;
        // Keeps just what the first open flushed, as if the power failed again right after it. A
        // recovery that skipped a sync would show up here as work found again or as different
        // category files.
        const Files settled = durableEnd(recording.trace());
        materialise(settled, again.path());
        const Recovery second = openIn(Env::standard(), again.path(), &s);
        EXPECT_FALSE(second.found()) << where << ": found again: " << said(second);
        EXPECT_EQ(categories(read(again.path())), cats) << where << ": the first open's changes were not flushed";
    }
    return checked;
}

}  // namespace PowerCut
