// export: the catalogue as CSV (file order) or as one printable HTML page
// (list order). Reads through a read-only catalogue: no catalogue file is
// ever created or changed.
#include "Commands.h"
#include "Exchange.h"
#include "Workers.h"

#include "store/Codepage.h"
#include "store/Record.h"
#include "store/TitleOrder.h"
#include "wording/Wording.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <thread>
#include <vector>

namespace Cli {

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

// Collects output and hands it to the sink in large pieces.
class Writer {
public:
    explicit Writer(Sink* sink) : sink_(sink) { buffer_.reserve(2 * kFlushBytes); }
    QByteArray& buffer() { return buffer_; }
    Sink* sink() const { return sink_; }
    Status flushIfFull() { return buffer_.size() >= kFlushBytes ? flush() : Status::ok(); }
    Status flush()
    {
        Status s = sink_->write(buffer_);
        buffer_.resize(0);  // its memory kept: fresh pages for every megabyte cost more than the copy
        return s;
    }

private:
    Sink* sink_;
    QByteArray buffer_;
};

// The rows are made by two threads a piece at a time, each piece about a
// megabyte of one category's records: a thread takes the next piece not
// taken, makes its rows into a buffer of its own and, when its turn comes,
// writes them itself, while they are still in its cache. The first failure,
// of a category's opening or reading or of a write, ends the export after
// what came before it.
Status writeCsv(Catalogue& cat, const std::vector<int>& cats, Writer& w)
{
    w.buffer() += Exchange::headerRow();
    Status s = w.flush();
    if (!s.isOk())
        return s;
    constexpr qint64 kPieceBytes = 1 << 20;
    struct Piece {
        int cat = 0;
        long long from = 0;
        long long to = 0;
        Status opened;  // of its category, on its first piece
    };
    std::vector<Piece> pieces;
    for (const int c : cats) {
        const Status opened = cat.openAndCount(c, Catalogue::kCategorySlots + c);
        const long long records = opened.isOk() ? cat.fileRecords(c) : 0;
        const long long per = std::max<long long>(1, kPieceBytes / category(c).recordLength);
        pieces.push_back({c, 0, std::min(per, records), opened});
        for (long long from = per; from < records; from += per)
            pieces.push_back({c, from, std::min(from + per, records), Status::ok()});
    }

    std::mutex mutex;
    std::condition_variable turnCame;
    size_t taken = 0;  // pieces taken by a thread
    size_t turn = 0;   // the piece whose rows go next
    bool stop = false;
    Status failure;
    auto work = [&] {
        QByteArray rows;
        for (;;) {
            size_t p = 0;
            {
                const std::lock_guard lock(mutex);
                if (stop || taken == pieces.size())
                    return;
                p = taken++;
            }
            const Piece& piece = pieces[p];
            rows.resize(0);
            Status made = piece.opened;
            if (made.isOk())
                made = cat.scanRecordBlocks(
                    Catalogue::kCategorySlots + piece.cat, piece.to,
                    [&](long long, const char* records, qint64 count) {
                        const int len = category(piece.cat).recordLength;
                        for (qint64 i = 0; i < count; ++i)
                            Exchange::appendRow(rows, piece.cat, records + i * len);
                    },
                    piece.from);
            std::unique_lock lock(mutex);
            turnCame.wait(lock, [&] { return stop || turn == p; });
            if (stop)
                return;
            // The only thread whose turn it is: the others wait, or make
            // their own rows meanwhile.
            lock.unlock();
            for (qsizetype at = 0; made.isOk() && at < rows.size(); at += kFlushBytes)
                made = w.sink()->write(rows.constData() + at, std::min(kFlushBytes, rows.size() - at));
            lock.lock();
            ++turn;
            if (!made.isOk()) {
                failure = made;
                stop = true;
            }
            turnCame.notify_all();
        }
    };
    std::vector<std::thread> others;
    for (int t = 1; t < Workers::forCores(2); ++t)
        others.emplace_back(work);
    work();
    for (std::thread& t : others)
        t.join();
    for (const int c : cats)
        cat.CloseFile(Catalogue::kCategorySlots + c);
    return failure;
}

// ---- HTML ----

void appendEscaped(QByteArray& out, const char* bytes, qsizetype n)
{
    n = trimmedLength(bytes, n);
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        switch (b) {
        case '&': out += "&amp;"; continue;
        case '<': out += "&lt;"; continue;
        case '>': out += "&gt;"; continue;
        case '"': out += "&quot;"; continue;
        case '\'': out += "&#39;"; continue;
        case '\r':
            if (i + 1 < n && bytes[i + 1] == '\n')
                ++i;
            out += "<br>";
            continue;
        case '\n': out += "<br>"; continue;
        case '\t': out += ' '; continue;
        default: break;
        }
        char16_t u = Codepage::toUnicode(b);
        if (u < 0x20)
            u = static_cast<char16_t>(0x2400 + u);  // control pictures: visible, valid in a page
        else if (u == 0x7F)
            u = 0x2421;
        else if (Codepage::isUndefined(b))
            u = 0xFFFD;
        out += QString(QChar(u)).toUtf8();
    }
}

QByteArray escaped(const QString& text)
{
    const QByteArray latin = Codepage::encode(text);
    QByteArray out;
    appendEscaped(out, latin.constData(), latin.size());
    return out;
}

// Entries are one block each, not rows of a table: printed, a browser lays
// a table of a full category out in gigabytes and gives up, while the same
// entries as plain blocks print. Every text wraps, anywhere if it must, so a
// long text without blanks (a path) stays on the paper.
const char* const kStyle =
    "body{font-family:\"DejaVu Sans\",Arial,sans-serif;font-size:10pt;margin:1.5em;color:#000;background:#fff}"
    "h1{font-size:16pt}h2{font-size:13pt;margin-top:2em;border-bottom:1px solid #888}"
    "table{border-collapse:collapse}th,td{border:1px solid #aaa;padding:2px 5px;text-align:left;vertical-align:top}"
    "th{background:#e8e8e8}td.n{text-align:right}"
    ".e{border-bottom:1px solid #ccc;padding:2px 0;overflow-wrap:anywhere}"
    "a{color:inherit}"
    "@media print{body{margin:0}h2{break-after:avoid}.e{break-inside:avoid}a{text-decoration:none}}";

Status writeHtml(Catalogue& cat, const std::vector<int>& cats, Writer& w)
{
    // Counts first, for the summary at the top.
    std::vector<long long> counts;
    long long total = 0;
    for (const int c : cats) {
        Status s = cat.openAndCount(c, Catalogue::kShownSlot);
        if (!s.isOk())
            return s;
        counts.push_back(cat.fileRecords(c));
        total += cat.fileRecords(c);
    }
    QByteArray& out = w.buffer();
    out +=
        "<!DOCTYPE html>\n<html lang=\"it\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<title>Catalogo Discario</title>\n<style>";
    out += kStyle;
    out +=
        "</style>\n</head>\n<body>\n<h1>Catalogo Discario</h1>\n"
        "<table class=\"riepilogo\">\n<thead><tr><th>" +
        escaped(Exchange::columnLabel(Exchange::kCategory)) + "</th><th>Elementi</th></tr></thead>\n<tbody>\n";
    // An empty category has a row here and nothing below, so no link.
    for (size_t i = 0; i < cats.size(); ++i) {
        const QByteArray name = escaped(category(cats[i]).name());
        out += "<tr><td>" +
               (counts[i] > 0 ? "<a href=\"#s" + QByteArray::number(cats[i] + 1) + "\">" + name + "</a>" : name) +
               "</td><td class=\"n\">" + QByteArray::number(counts[i]) + "</td></tr>\n";
    }
    out += "</tbody>\n<tfoot><tr><th>Totale</th><td class=\"n\">" + QByteArray::number(total) +
           "</td></tr></tfoot>\n</table>\n";

    // The categories follow one another as the page flows: a printed page
    // holds as many as fit, and an empty one takes no room at all.
    for (size_t i = 0; i < cats.size(); ++i) {
        if (counts[i] == 0)
            continue;
        const int c = cats[i];
        const Category& k = category(c);
        const LayoutInfo& li = k.info();
        Status s = cat.openAndCount(c, Catalogue::kShownSlot);
        if (!s.isOk())
            return s;
        // The records in the order of the program's list: by TitleField.
        const long long n = cat.fileRecords(c);
        QByteArray all;
        all.reserve(n * k.recordLength);
        s = cat.scanRecords(Catalogue::kShownSlot, n,
                            [&](long long, const char* record) { all.append(record, k.recordLength); });
        if (!s.isOk())
            return s;
        const long long got = all.size() / k.recordLength;
        std::vector<long long> order(static_cast<size_t>(got));
        std::iota(order.begin(), order.end(), 0);
        const TitleOrder& titleOrder = TitleOrder::instance();
        const char* base = all.constData();
        std::stable_sort(order.begin(), order.end(), [&](long long a, long long b) {
            return titleOrder.less(base + a * k.recordLength, base + b * k.recordLength);
        });

        out += "<section id=\"s" + QByteArray::number(c + 1) + "\">\n<h2>" + escaped(k.name()) + " (" +
               QByteArray::number(got) + ")</h2>\n";
        // An entry: the title, then "Numero ZQK 12, Voto 8, publisher, flag
        // caption" (the flag only when set, the publisher only when there is
        // one), then the note on the next line. No element more than that:
        // each one costs a browser's print.
        const QByteArray numberLabel = escaped(QString::fromUtf8(k.numberLabel)) + ' ';
        const QByteArray voteLabel = escaped(Exchange::columnLabel(Exchange::kVote)) + ' ';
        const QByteArray flagCaption = escaped(Exchange::columnLabel(Exchange::kFlag, k.layout));
        for (const long long r : order) {
            const char* rec = base + r * k.recordLength;
            out += "<div class=\"e\"><b>";
            appendEscaped(out, rec, kTitleWidth);
            out += "</b> \xE2\x80\x94 " + numberLabel + QByteArray::number(readInt16(rec + li.number));
            if (li.hasVote())
                out += ", " + voteLabel + QByteArray::number(readInt16(rec + li.vote));
            if (li.hasPublisher() && trimmedLength(rec + li.publisher, kPublisherWidth) > 0) {
                out += ", ";
                appendEscaped(out, rec + li.publisher, kPublisherWidth);
            }
            if (li.hasFlag() && flagIsTrue(readInt16(rec + li.flag)))
                out += ", " + flagCaption;
            if (trimmedLength(rec + li.note, kNoteWidth) > 0) {
                out += "<br>";
                appendEscaped(out, rec + li.note, kNoteWidth);
            }
            out += "</div>\n";
            s = w.flushIfFull();
            if (!s.isOk())
                return s;
        }
        out += "</section>\n";
    }
    out += "</body>\n</html>\n";
    return w.flush();
}

// True when writing `path` would land inside the data folder: the file's own
// symbolic links followed to their end, then the links and ".." of its
// folders, as the system would follow them.
bool insideDataFolder(Env* env, const QString& path, const QString& dataDir)
{
    const QString target = env->resolveLinks(QFileInfo(path).absoluteFilePath());
    const QString folder = QFileInfo(QFileInfo(target).absolutePath()).canonicalFilePath();
    const QString data = QFileInfo(dataDir).canonicalFilePath();
    return !folder.isEmpty() && !data.isEmpty() &&
           (folder == data || folder.startsWith(data + QLatin1Char('/')) ||
            QFileInfo(target).canonicalFilePath() == data);
}

}  // namespace

int exportCatalogue(const Context& ctx, const ExportOptions& options)
{
    Catalogue cat(ctx.env, options.folder);
    if (!openReadOnly(ctx, options.folder, &cat))
        return kExitFailure;
    if (!options.output.isEmpty() && insideDataFolder(ctx.env, options.output, cat.dataDir())) {
        fail(ctx, QStringLiteral("\"%1\" è nella cartella del catalogo: l'esportazione non scrive mai lì.")
                      .arg(options.output));
        return kExitFailure;
    }
    Status s;
    std::unique_ptr<AtomicFileSink> file;
    if (!options.output.isEmpty()) {
        s = AtomicFileSink::open(ctx.env, options.output, &file);
        if (!s.isOk()) {
            fail(ctx, said(s));
            return kExitFailure;
        }
        // What an export to the same file left when it was killed or cut short.
        QStringList removed;
        const QStringList leftovers = file->temp().isEmpty() ? QStringList()
                                                             : FileReplacement::leftovers(ctx.env, options.output);
        for (const QString& leftover : leftovers)
            if (leftover != file->temp() && ctx.env->remove(leftover).isOk())
                removed << leftover;
        if (!removed.isEmpty())
            print(ctx.err, QStringLiteral("Rimossi i file lasciati da un'esportazione interrotta: %1.\n")
                               .arg(removed.join(QStringLiteral(", "))));
    }
    Sink* sink = file ? static_cast<Sink*>(file.get()) : ctx.out;
    std::vector<int> cats;
    for (const Category& c : CategoryTable())
        if (options.category < 0 || options.category == c.panelIndex)
            cats.push_back(c.panelIndex);

    Writer w(sink);
    s = options.format == Format::Csv ? writeCsv(cat, cats, w) : writeHtml(cat, cats, w);
    if (s.isOk())
        s = sink->finish();
    if (s.code() == Status::Code::Unconfirmed) {
        fail(ctx, Wording::doneButUnconfirmed(
                      QStringLiteral("Il file \"%1\" è stato scritto per intero").arg(options.output)) +
                      QStringLiteral(": ") + said(s));
        return kExitFailure;
    }
    if (!s.isOk()) {
        fail(ctx, QStringLiteral("Esportazione non riuscita: %1%2")
                      .arg(said(s), file ? QStringLiteral(" Il file \"%1\" non è stato scritto.").arg(options.output)
                                         : QString()));
        return kExitFailure;
    }
    return kExitOk;
}

}  // namespace Cli
