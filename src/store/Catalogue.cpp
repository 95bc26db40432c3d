#include "Catalogue.h"

#include "TitleMatcher.h"

#include <QDir>
#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr qint64 kBlockBytes = 4 << 20;  // reads and rewrites move this much at a time

const QString kDataDirName = QStringLiteral("zibaldon");

qint64 recordsPerBlock(int recordLength)
{
    return std::max<qint64>(1, kBlockBytes / recordLength);
}

// What a read-only catalogue holds for a category file that does not exist:
// an empty file that cannot be written.
class EmptyFile final : public File {
public:
    Status readAt(qint64, char*, qint64, qint64* got) override
    {
        *got = 0;
        return Status::ok();
    }
    Status writeAt(qint64, const char*, qint64) override { return refused(); }
    Status size(qint64* bytes) override
    {
        *bytes = 0;
        return Status::ok();
    }
    Status truncate(qint64) override { return refused(); }
    Status sync() override { return Status::ok(); }

private:
    static Status refused() { return Status::error(Status::Code::ReadOnly, QStringLiteral("Il file non esiste.")); }
};

}  // namespace

Catalogue::Catalogue(Env* env, QString baseDir) : env_(env), baseDir_(std::move(baseDir))
{
    dataDir_ = baseDir_ + QLatin1Char('/') + kDataDirName;
}

Catalogue::~Catalogue()
{
    CloseAllFiles();
}

Catalogue::Slot* Catalogue::slot(int n)
{
    auto it = slots_.find(n);
    return it != slots_.end() && it->second.file ? &it->second : nullptr;
}

int Catalogue::slotCategory(int n) const
{
    auto it = slots_.find(n);
    return it != slots_.end() && it->second.file ? it->second.cat : -1;
}

Status Catalogue::resolve(const QString& name, QString* path) const
{
    // File names compare without regard to letter case, as on the system the
    // catalogue comes from: "REVIEW.dat" is the Review file, never shadowed.
    QStringList names;
    Status s = env_->listDir(dataDir_, &names);
    if (!s.isOk())
        return s;
    *path = dataDir_ + QLatin1Char('/') + name;
    if (names.contains(name))
        return Status::ok();
    for (const QString& n : names)
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            *path = dataDir_ + QLatin1Char('/') + n;
    return Status::ok();
}

Status Catalogue::filePath(int cat, QString* path) const
{
    return resolve(QString::fromLatin1(category(cat).fileName), path);
}

Status Catalogue::startUp()
{
    QStringList names;
    Status s = env_->listDir(baseDir_, &names);
    if (!s.isOk())
        return s;
    QString found;
    for (const QString& n : names)
        if (n.compare(kDataDirName, Qt::CaseInsensitive) == 0 && (found.isEmpty() || n == kDataDirName))
            found = n;
    if (found.isEmpty() && readOnly_)
        return Status::error(Status::Code::NotFound,
                             QStringLiteral("La cartella dei dati \"%1\" non esiste: non c'è nessun catalogo da leggere.")
                                 .arg(dataDir_));
    if (found.isEmpty()) {
        s = env_->makeDir(baseDir_ + QLatin1Char('/') + kDataDirName);
        if (s.isOk())
            s = env_->syncDir(baseDir_);
        if (!s.isOk())
            return s;
        found = kDataDirName;
    }
    dataDir_ = baseDir_ + QLatin1Char('/') + found;
    if (env_->kind(dataDir_) != Env::Kind::Directory)
        return Status::error(Status::Code::Invalid,
                             QStringLiteral("\"%1\" non è una cartella.").arg(dataDir_));
    s = env_->lockDir(dataDir_, &lock_);
    if (!s.isOk())
        return s;
    s = OpenCategoryFile(0, kShownSlot);
    if (s.isOk())
        s = CountRecords(0, kShownSlot);
    return s;
}

Status Catalogue::openPath(int n, int cat, const QString& path, Env::Open mode)
{
    CloseFile(n);
    std::unique_ptr<File> file;
    Status s = env_->openFile(path, mode, &file);
    if (!s.isOk())
        return s;
    Slot& sl = slots_[n];
    sl.cat = cat;
    sl.file = std::move(file);
    return Status::ok();
}

Status Catalogue::OpenCategoryFile(int cat, int n)
{
    if (env_->kind(dataDir_) != Env::Kind::Directory) {
        CloseFile(n);
        return Status::error(Status::Code::NotFound,
                             QStringLiteral("La cartella dei dati \"%1\" non esiste più.").arg(dataDir_));
    }
    QString path;
    Status s = filePath(cat, &path);
    if (!s.isOk()) {
        CloseFile(n);
        return s;
    }
    if (!readOnly_)
        return openPath(n, cat, path, Env::Open::ReadWriteCreate);
    s = openPath(n, cat, path, Env::Open::ReadOnly);
    if (s.code() == Status::Code::NotFound && env_->kind(path) == Env::Kind::Missing) {
        Slot& sl = slots_[n];
        sl.cat = cat;
        sl.file = std::make_unique<EmptyFile>();
        return Status::ok();
    }
    return s;
}

Status Catalogue::refuseWrite() const
{
    return Status::error(Status::Code::ReadOnly, QStringLiteral("Il catalogo è aperto in sola lettura."));
}

Status Catalogue::CountRecords(int cat, int n)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    qint64 bytes = 0;
    Status s = sl->file->size(&bytes);
    if (!s.isOk())
        return s;
    fileRecords_[cat] = bytes / category(cat).recordLength;
    recordCount_[cat] = static_cast<qint16>(std::min<long long>(fileRecords_[cat], kMaxRecords));
    return Status::ok();
}

Status Catalogue::ReadRecord(int n, long long record, Record* out)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    const Category& c = category(sl->cat);
    QByteArray bytes(c.recordLength, Qt::Uninitialized);
    qint64 got = 0;
    Status s = record >= 1 ? sl->file->readAt((record - 1) * c.recordLength, bytes.data(), c.recordLength, &got)
                           : Status::ok();
    if (!s.isOk())
        return s;
    if (got != c.recordLength)
        return Status::error(Status::Code::NotFound,
                             QStringLiteral("L'elemento %1 non è più nel file.").arg(record));
    *out = Record::decode(c.layout, bytes.constData());
    return Status::ok();
}

Status Catalogue::WriteRecord(int n, long long record, const Record& rec)
{
    if (readOnly_)
        return refuseWrite();
    Slot* sl = slot(n);
    if (!sl || record < 1)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    const Category& c = category(sl->cat);
    const qint64 offset = (record - 1) * c.recordLength;
    const QByteArray bytes = rec.encoded(c.layout);

    // Keep what is there, so a failed write can be undone.
    QByteArray old(c.recordLength, Qt::Uninitialized);
    qint64 got = 0;
    Status s = sl->file->readAt(offset, old.data(), c.recordLength, &got);
    if (!s.isOk())
        return s;
    old.truncate(got);

    s = sl->file->writeAt(offset, bytes.constData(), bytes.size());
    if (s.isOk())
        s = sl->file->sync();
    if (!s.isOk()) {
        if (got == c.recordLength)
            (void)sl->file->writeAt(offset, old.constData(), old.size());
        else
            (void)sl->file->truncate(offset);
        (void)sl->file->sync();
    }
    return s;
}

Status Catalogue::AppendRecord(int cat, const Record& rec)
{
    if (readOnly_)
        return refuseWrite();
    Slot* sl = slot(kShownSlot);
    if (!sl || sl->cat != cat)
        return Status::ioError(QStringLiteral("Il file della sezione non è aperto."));
    if (fileRecords_[cat] >= kMaxRecords)
        return Status::error(Status::Code::TooLarge,
                             QStringLiteral("La sezione %1 contiene già %2 elementi, il massimo possibile.")
                                 .arg(category(cat).name())
                                 .arg(fileRecords_[cat]));
    const Category& c = category(cat);
    const qint64 offset = fileRecords_[cat] * c.recordLength;
    const QByteArray bytes = rec.encoded(c.layout);
    Status s = sl->file->writeAt(offset, bytes.constData(), bytes.size());
    if (s.isOk())
        s = sl->file->sync();
    if (!s.isOk()) {
        // Leave no partial record behind.
        (void)sl->file->truncate(offset);
        (void)sl->file->sync();
        return s;
    }
    ++fileRecords_[cat];
    recordCount_[cat] = static_cast<qint16>(std::min<long long>(fileRecords_[cat], kMaxRecords));
    return Status::ok();
}

void Catalogue::CloseFile(int n)
{
    slots_.erase(n);
}

void Catalogue::CloseAllFiles()
{
    slots_.clear();
}

Status Catalogue::scanTitles(int n, long long count, const TitleVisitor& fn)
{
    Slot* sl = slot(n);
    if (!sl)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    const int len = category(sl->cat).recordLength;
    const qint64 per = recordsPerBlock(len);
    std::vector<char> block(static_cast<size_t>(std::min<qint64>(per, std::max<long long>(count, 1)) * len));
    for (long long first = 0; first < count; first += per) {
        const qint64 want = std::min<qint64>(per, count - first);
        qint64 got = 0;
        Status s = sl->file->readAt(first * len, block.data(), want * len, &got);
        if (!s.isOk())
            return s;
        const qint64 whole = got / len;
        for (qint64 i = 0; i < whole; ++i)
            fn(first + i, block.data() + i * len);
        if (whole < want)
            break;  // the file is shorter than counted
    }
    return Status::ok();
}

Status Catalogue::locate(int n, const QByteArray& titleField, long long* recordNumber)
{
    const int cat = slotCategory(n);
    if (cat < 0)
        return Status::ioError(QStringLiteral("Nessun file aperto."));
    const QByteArray key = fitField(titleField, kTitleFieldWidth);
    const long long hint = recordNumberOf(key);
    Record r;
    if (hint >= 1 && hint <= fileRecords_[cat] && ReadRecord(n, hint, &r).isOk() && r.title == key) {
        *recordNumber = hint;
        return Status::ok();
    }
    long long found = 0;
    Status s = scanTitles(n, fileRecords_[cat], [&](long long i, const char* title) {
        if (found == 0 && std::memcmp(title, key.constData(), kTitleFieldWidth) == 0)
            found = i + 1;
    });
    if (!s.isOk())
        return s;
    if (found == 0)
        return Status::error(Status::Code::NotFound, QStringLiteral("L'elemento non è più nel file."));
    *recordNumber = found;
    return Status::ok();
}

Status Catalogue::countMatches(int cat, const QString& needle, int* matches)
{
    *matches = 0;
    Status s = OpenCategoryFile(cat, kSearchSlot);
    if (s.isOk())
        s = CountRecords(cat, kSearchSlot);
    if (s.isOk()) {
        const TitleMatcher matcher(needle);
        int found = 0;
        if (!matcher.impossible())
            s = scanTitles(kSearchSlot, fileRecords_[cat], [&](long long, const char* title) {
                if (matcher.matches(title))
                    ++found;
            });
        *matches = found;
    }
    CloseFile(kSearchSlot);
    return s;
}

Status Catalogue::rewriteWithout(int cat, const QByteArray& titleField, long long recordNumber,
                                 File* src, File* dst, long long* written)
{
    const int len = category(cat).recordLength;
    qint64 bytes = 0;
    Status s = src->size(&bytes);
    if (!s.isOk())
        return s;
    const long long total = bytes / len;

    // Which record goes: the one named, if it still holds that title; else the
    // first that does. Two records with the same TitleField lose only one.
    long long drop = -1;
    auto sameTitle = [&](const char* rec) {
        return std::memcmp(rec, titleField.constData(), kTitleFieldWidth) == 0;
    };
    if (recordNumber >= 1 && recordNumber <= total) {
        QByteArray rec(kTitleFieldWidth, Qt::Uninitialized);
        qint64 got = 0;
        s = src->readAt((recordNumber - 1) * len, rec.data(), kTitleFieldWidth, &got);
        if (!s.isOk())
            return s;
        if (got == kTitleFieldWidth && sameTitle(rec.constData()))
            drop = recordNumber - 1;
    }

    const qint64 per = recordsPerBlock(len);
    std::vector<char> in(static_cast<size_t>(per * len));
    std::vector<char> out(static_cast<size_t>(per * len));
    if (drop < 0) {
        for (long long first = 0; first < total && drop < 0; first += per) {
            const qint64 want = std::min<qint64>(per, total - first);
            qint64 got = 0;
            s = src->readAt(first * len, in.data(), want * len, &got);
            if (!s.isOk())
                return s;
            for (qint64 i = 0; i < got / len && drop < 0; ++i)
                if (sameTitle(in.data() + i * len))
                    drop = first + i;
        }
        if (drop < 0)
            return Status::error(Status::Code::NotFound,
                                 QStringLiteral("L'elemento da rimuovere non è più nel file."));
    }

    long long pos = 0;
    for (long long first = 0; first < total; first += per) {
        const qint64 want = std::min<qint64>(per, total - first);
        qint64 got = 0;
        s = src->readAt(first * len, in.data(), want * len, &got);
        if (!s.isOk())
            return s;
        if (got != want * len)
            return Status::error(Status::Code::Corrupt, QStringLiteral("Il file si è accorciato durante la lettura."));
        qint64 kept = 0;
        for (qint64 i = 0; i < want; ++i) {
            if (first + i == drop)
                continue;
            char* rec = out.data() + kept * len;
            std::memcpy(rec, in.data() + i * len, static_cast<size_t>(len));
            const QByteArray tag = TagBuffer(pos + kept);
            std::memcpy(rec + kTitleWidth, tag.constData(), kTagWidth);
            ++kept;
        }
        s = dst->writeAt(pos * len, out.data(), kept * len);
        if (!s.isOk())
            return s;
        pos += kept;
    }
    *written = pos;
    return dst->sync();
}

Status Catalogue::CompactCategory(int cat, const QByteArray& titleField, long long recordNumber)
{
    if (readOnly_)
        return refuseWrite();
    Slot* shown = slot(kShownSlot);
    if (!shown || shown->cat != cat)
        return Status::ioError(QStringLiteral("Il file della sezione non è aperto."));
    const Category& c = category(cat);
    QString target, temp;
    Status s = filePath(cat, &target);
    if (s.isOk())
        s = resolve(QString::fromLatin1(c.tempFileName), &temp);
    if (!s.isOk())
        return s;

    // The temporary file starts empty, whatever an interrupted run left there.
    s = openPath(kTempSlot, cat, temp, Env::Open::ReadWriteTruncate);
    long long written = 0;
    if (s.isOk())
        s = rewriteWithout(cat, fitField(titleField, kTitleFieldWidth), recordNumber,
                           shown->file.get(), slot(kTempSlot)->file.get(), &written);
    CloseAllFiles();
    if (s.isOk())
        s = env_->rename(temp, target);  // the one step that replaces the category
    if (!s.isOk()) {
        (void)env_->remove(temp);
        const Status reopen = OpenCategoryFile(cat, kShownSlot);
        if (reopen.isOk())
            (void)CountRecords(cat, kShownSlot);
        return s;
    }
    const Status flushed = env_->syncDir(dataDir_);
    s = OpenCategoryFile(cat, kShownSlot);
    if (s.isOk())
        s = CountRecords(cat, kShownSlot);
    return s.isOk() ? flushed : s;
}
