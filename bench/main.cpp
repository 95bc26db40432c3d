// discario_bench: times the program's heavy operations on a full catalogue
// (17 categories of 32767 entries) and prints each next to a baseline measured
// in the same run on the same files. It asserts nothing: the figures are for
// people to read.
//
//   discario_bench [--runs N] [--scratch DIR] [--keep] [--only TEXT]...
//   discario_bench --memory-child DIR     (used by the benchmark itself)
//
// --only measures only the operations whose names hold TEXT (letter case
// aside; given several times, any of them), so a few rows can be timed
// quickly; the catalogue is generated all the same.
//
// Every operation runs through the program's own code paths on the real
// widgets (offscreen platform); where it fills a list, the list is painted
// before the clock stops. Each figure is the median of N runs (default 7),
// after one run that is not counted. Remove, move and add change the files;
// the files are written again between runs, outside the timed part.
#include "Baselines.h"
#include "BenchCatalogue.h"

#include "browse/CategoryList.h"
#include "browse/CategoryPanel.h"
#include "browse/FindCommand.h"
#include "browse/Form1.h"
#include "browse/SearchPanel.h"
#include "browse/TabStrip.h"
#include "browse/TitleListModel.h"
#include "dialogs/Modal.h"
#include "dialogs/MoveForm.h"
#include "dialogs/UpdateForm.h"
#include "edit/EditCommands.h"
#include "store/Catalogue.h"

#include <unistd.h>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

constexpr int kFull = kMaxRecords;

// The window's memory figure, by the name --only finds it.
const QString kWindowMemory = QStringLiteral("Peak memory (VmHWM), every tab visited");

// Which categories each operation works on; Review: start-up, remove.
constexpr int kMoveFrom = kPreview;
constexpr int kMoveTo = kHardware;
constexpr int kAddCat = kDemo;
constexpr int kModifyCat = kShareware;
constexpr int kTabCat = kTrailers;
constexpr int kFindCat = kPatch;
constexpr int kParkCat = kSpeciali;  // where the window waits between runs

double elapsedMs(const QElapsedTimer& clock)
{
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

long long statusKb(const char* field)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray key = QByteArray(field) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

QString loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = f.readAll().split(' ');
    return QString::fromLatin1(parts.mid(0, 3).join(' '));
}

void out(const QString& line)
{
    std::printf("%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// ---- One line of the table -------------------------------------------------

struct Figure {
    QString operation;
    double ms = -1;  // median; negative when not measured
    QString why;     // why it was not measured
    QString baselineName;
    double baselineMs = -1;
    double target = 0;  // the ratio to stay at or under
    // A peak of memory: `ms` holds megabytes and `target` the most allowed.
    bool memory = false;
};

void printTable(const std::vector<Figure>& figures)
{
    out(QStringLiteral("%1 %2  %3 %4 %5 %6  %7")
            .arg(QStringLiteral("Operation"), -50)
            .arg(QStringLiteral("ms"), 9)
            .arg(QStringLiteral("Baseline"), -38)
            .arg(QStringLiteral("ms"), 9)
            .arg(QStringLiteral("ratio"), 7)
            .arg(QStringLiteral("target"), 7)
            .arg(QStringLiteral("met")));
    out(QString(130, QLatin1Char('-')));
    for (const Figure& f : figures) {
        if (f.ms < 0) {
            out(QStringLiteral("%1 not measured (%2)").arg(f.operation, -50).arg(f.why));
            continue;
        }
        if (f.memory) {
            out(QStringLiteral("%1 %2  %3 %4 %5 %6  %7")
                    .arg(f.operation, -50)
                    .arg(f.ms, 9, 'f', 1)
                    .arg(QStringLiteral("MB, peak resident (VmHWM)"), -38)
                    .arg(QString(), 9)
                    .arg(QString(), 7)
                    .arg(QStringLiteral("<=") + QString::number(f.target, 'f', 0), 7)
                    .arg(f.ms <= f.target ? QStringLiteral("yes")
                                          : QStringLiteral("NO (%1 MB over)").arg(f.ms - f.target, 0, 'f', 1)));
            continue;
        }
        const QString base = f.baselineMs < 0 ? QStringLiteral("?") : QString::number(f.baselineMs, 'f', 1);
        const double ratio = f.baselineMs > 0 ? f.ms / f.baselineMs : -1;
        out(QStringLiteral("%1 %2  %3 %4 %5 %6  %7")
                .arg(f.operation, -50)
                .arg(f.ms, 9, 'f', 1)
                .arg(f.baselineName, -38)
                .arg(base, 9)
                .arg(ratio < 0 ? QStringLiteral("?") : QString::number(ratio, 'f', 3), 7)
                .arg(QStringLiteral("<=") + QString::number(f.target, 'f', 1), 7)
                .arg(ratio < 0           ? QStringLiteral("?")
                     : ratio <= f.target ? QStringLiteral("yes")
                                         : QStringLiteral("NO (x%1 over)").arg(ratio / f.target, 0, 'f', 2)));
    }
}

// ---- The bench ---------------------------------------------------------------

class Bench {
public:
    Bench(QString scratch, int runs, QStringList only)
        : scratch_(std::move(scratch)), runs_(runs), only_(std::move(only))
    {
    }

    int run(const QString& self, bool keep);

private:
    QString dataPath(int cat) const
    {
        return scratch_ + QStringLiteral("/zibaldon/") + QLatin1String(category(cat).fileName);
    }
    QStringList allFiles() const
    {
        QStringList files;
        for (const Category& c : CategoryTable())
            files << dataPath(c.panelIndex);
        return files;
    }
    bool restore(int cat, int records = kFull) { return BenchCatalogue::writeCategory(cat, records, dataPath(cat)); }

    struct Medians {
        double ms = -1;
        double baselineMs = -1;
    };
    using Timed = std::function<double()>;  // milliseconds; negative when it did not happen
    using Step = std::function<void()>;

    // Whether the operation is one of those asked for (--only); all are
    // when none was named.
    bool wanted(const QString& operation) const;

    // Runs `timed` once uncounted, then runs_ times; `before` and `after` run
    // around every run, outside the clock. The baseline runs right after each
    // run of the operation, so both see the same load on the machine. Runs
    // nothing, and gives nothing, for an operation not asked for.
    std::optional<Medians> series(const QString& operation, const Step& before, const Timed& timed, const Step& after,
                                  const Timed& baseline);

    // The baselines.
    Timed grep(const char* text) const;
    Timed plainFill(int cat) const;
    Timed copyAndFill(int cat) const;

    void measureMemory(const QString& self);
    void measureReading();
    void measureForm();
    void measureStartUp();
    void measureExchange();
    void measureList();

    void add(QString operation, std::optional<Medians> m, const QString& why, QString baselineName, double target);
    // A row of peak memory: kB (negative when not measured), target in MB.
    void addMemory(QString operation, long long kb, const QString& why, double targetMb);

    QString scratch_;
    int runs_;
    QStringList only_;  // parts of the names of the operations to measure; empty: all
    std::vector<Figure> figures_;
    long long fullKb_ = -1;
    long long emptyKb_ = -1;
};

bool Bench::wanted(const QString& operation) const
{
    if (only_.isEmpty())
        return true;
    for (const QString& part : only_)
        if (operation.contains(part, Qt::CaseInsensitive))
            return true;
    return false;
}

std::optional<Bench::Medians> Bench::series(const QString& operation, const Step& before, const Timed& timed,
                                            const Step& after, const Timed& baseline)
{
    if (!wanted(operation))
        return std::nullopt;
    std::vector<double> times;
    std::vector<double> baselines;
    for (int i = 0; i <= runs_; ++i) {
        if (before)
            before();
        settle();
        const double ms = timed();
        if (after)
            after();
        settle();
        if (ms < 0)
            return std::nullopt;
        const double base = baseline ? baseline() : -1;
        settle();
        if (i > 0) {
            times.push_back(ms);
            if (base >= 0)
                baselines.push_back(base);
        }
    }
    Medians m;
    m.ms = median(times);
    m.baselineMs = baselines.size() == times.size() ? median(baselines) : -1;
    return m;
}

void Bench::add(QString operation, std::optional<Medians> m, const QString& why, QString baselineName, double target)
{
    if (!wanted(operation))
        return;
    Figure f;
    f.operation = std::move(operation);
    f.ms = m ? m->ms : -1;
    f.why = why;
    f.baselineName = std::move(baselineName);
    f.baselineMs = m ? m->baselineMs : -1;
    f.target = target;
    figures_.push_back(f);
}

void Bench::addMemory(QString operation, long long kb, const QString& why, double targetMb)
{
    if (!wanted(operation))
        return;
    Figure f;
    f.operation = std::move(operation);
    f.ms = kb < 0 ? -1 : double(kb) / 1024;
    f.why = why;
    f.target = targetMb;
    f.memory = true;
    figures_.push_back(f);
}

Bench::Timed Bench::grep(const char* text) const
{
    QStringList argv{QStringLiteral("grep"), QStringLiteral("-c"), QStringLiteral("-i"),
                     QStringLiteral("-F"),   QStringLiteral("-a"), QString::fromLatin1(text)};
    argv += allFiles();
    const QString output = scratch_ + QStringLiteral("/output.txt");
    return [argv, output] { return Baselines::runCommand(argv, output, {QStringLiteral("LC_ALL=C")}); };
}

Bench::Timed Bench::plainFill(int cat) const
{
    const QString path = dataPath(cat);
    return [path, cat] {
        int items = 0;
        const double ms = Baselines::plainFill(path, category(cat).recordLength, &items);
        return items == kFull ? ms : -1;
    };
}

Bench::Timed Bench::copyAndFill(int cat) const
{
    const QString path = dataPath(cat);
    const QString copy = scratch_ + QStringLiteral("/copy.dat");
    const QString output = scratch_ + QStringLiteral("/output.txt");
    const Timed fill = plainFill(cat);
    return [path, copy, output, fill] {
        const double cp = Baselines::runCommand({QStringLiteral("cp"), path, copy}, output);
        QFile::remove(copy);
        const double ms = fill();
        return cp < 0 || ms < 0 ? -1 : cp + ms;
    };
}

void Bench::measureMemory(const QString& self)
{
    if (!wanted(kWindowMemory))
        return;
    auto child = [&](const QString& folder) -> long long {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(self, {QStringLiteral("--memory-child"), folder});
        if (!p.waitForFinished(300000))
            return -1;
        const QByteArray text = p.readAllStandardOutput();
        const qsizetype at = text.indexOf("VmHWM ");
        return at < 0 ? -1 : text.mid(at + 6).split(' ').value(0).toLongLong();
    };
    const QString empty = scratch_ + QStringLiteral("/empty");
    QDir().mkpath(empty);
    emptyKb_ = child(empty);
    fullKb_ = child(scratch_);
    QDir(empty).removeRecursively();
}

// Reading every file once, for scale.
void Bench::measureReading()
{
    const QString name = QStringLiteral("Reading the 17 files once (cat to /dev/null)");
    const QStringList argv = QStringList{QStringLiteral("cat")} + allFiles();
    const std::optional<Medians> m = series(
        name, {}, [&] { return Baselines::runCommand(argv, QStringLiteral("/dev/null")); }, {}, {});
    if (m)
        out(QStringLiteral("%1: %2 ms").arg(name).arg(m->ms, 0, 'f', 1));
}

// The window as a user sees it, on the generated catalogue; every message box
// and dialog answered by the bench.
void Bench::measureForm()
{
    Modal::setMessageHandler([](const Modal::Message& m) {
        return m.buttons == Modal::Buttons::YesNo ? Modal::Answer::Yes : Modal::Answer::Ok;
    });
    Catalogue store(Env::standard(), scratch_);
    auto form = std::make_unique<Form1>(&store);
    if (!form->Load()) {
        out(QStringLiteral("The window could not load the catalogue: nothing measured."));
        return;
    }
    form->show();
    settle();

    auto list = [&](int cat) { return form->panel(cat)->list(); };
    auto paint = [&](int cat) { list(cat)->viewport()->repaint(); };
    auto rows = [&](int cat) { return form->panel(cat)->model()->rowCount(); };
    auto showCat = [&](int cat) {
        if (form->shownCategory() == cat)
            form->strip()->clickTab(cat == kParkCat ? kParkCat - 1 : kParkCat);
        form->strip()->clickTab(cat);
    };
    auto selectMiddle = [&](int cat) {
        TitleListModel* model = form->panel(cat)->model();
        const QModelIndex index = model->index(model->rowCount() / 2);
        list(cat)->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
        list(cat)->setCurrentIndex(index);
    };
    QElapsedTimer clock;

    // Search across all categories.
    SearchPanel* search = form->searchPanel();
    auto* searchText = form->findChild<QLineEdit*>(QStringLiteral("fndatxt1"));
    for (const bool hit : {true, false}) {
        const QString text = QString::fromLatin1(hit ? BenchCatalogue::kCommonWord : BenchCatalogue::kMissingWord);
        const QString name = hit ? QStringLiteral("Search all, \"%1\" (matches in every category)").arg(text)
                                 : QStringLiteral("Search all, \"%1\" (matches nothing)").arg(text);
        QString why = QStringLiteral("the search box fndatxt1 was not found");
        std::optional<Medians> ms;
        if (searchText) {
            searchText->setText(text);
            ms = series(
                name, {},
                [&]() -> double {
                    clock.start();
                    search->search();
                    const double t = elapsedMs(clock);
                    const QString report = search->report();
                    const bool ok = hit ? report.count(QStringLiteral("trovato/i")) == kCategoryCount
                                        : report == QStringLiteral("Nessun elemento trovato!");
                    return ok ? t : -1;
                },
                {}, grep(hit ? BenchCatalogue::kCommonWord : BenchCatalogue::kMissingWord));
            why = QStringLiteral("the report was not the expected one: \"%1\"").arg(search->report().left(60));
        }
        add(name, ms, why, QStringLiteral("grep -c -i -F -a, 17 files"), 0.3);
    }

    // Find in a full category: a common word, and the empty text (every title).
    showCat(kFindCat);
    for (const bool word : {true, false}) {
        const QString text = word ? QString::fromLatin1(BenchCatalogue::kCommonWord) : QString();
        const QString name = word ? QStringLiteral("Find \"%1\" in Patch (full)").arg(text)
                                  : QStringLiteral("Find \"\" in Patch (every title listed)");
        const std::optional<Medians> ms = series(
            name, [&] { form->panel(kFindCat)->findBox()->setText(text); },
            [&]() -> double {
                clock.start();
                form->finder()->find(kFindCat);
                paint(kFindCat);
                const double t = elapsedMs(clock);
                const int n = rows(kFindCat);
                return (word ? n > 0 && n < kFull : n == kFull) ? t : -1;
            },
            {}, plainFill(kFindCat));
        add(name, ms, QStringLiteral("the list did not hold what was found"), QStringLiteral("plain fill, Patch"), 0.2);
    }

    // Tab change to a full category.
    {
        const QString name = QStringLiteral("Tab change to Trailers (full), list painted");
        const std::optional<Medians> ms = series(
            name, [&] { form->strip()->clickTab(kParkCat); },
            [&]() -> double {
                clock.start();
                form->strip()->clickTab(kTabCat);
                paint(kTabCat);
                const double t = elapsedMs(clock);
                return rows(kTabCat) == kFull ? t : -1;
            },
            {}, plainFill(kTabCat));
        add(name, ms, QStringLiteral("the list was not filled"), QStringLiteral("plain fill, Trailers"), 0.2);
    }

    // Remove from a full category: compaction and the list refilled.
    {
        const QString name = QStringLiteral("Remove from Review (full), list refilled");
        const std::optional<Medians> ms = series(
            name,
            [&] {
                showCat(kReview);
                selectMiddle(kReview);
            },
            [&]() -> double {
                clock.start();
                form->commands()->remove();
                paint(kReview);
                const double t = elapsedMs(clock);
                return store.fileRecords(kReview) == kFull - 1 && rows(kReview) == kFull - 1 ? t : -1;
            },
            [&] {
                form->strip()->clickTab(kParkCat);
                restore(kReview);
            },
            copyAndFill(kReview));
        add(name, ms, QStringLiteral("the entry was not removed"), QStringLiteral("cp + plain fill, Review"), 3.0);
    }

    // Move between two full categories.
    {
        Modal::setDialogHandler([&](QDialog* dialog) {
            if (auto* chooser = qobject_cast<MoveForm*>(dialog))
                chooser->mcbutt(category(kMoveTo).tabNumber)->click();
        });
        const QString name = QStringLiteral("Move Preview (full) -> Hardware (32766)");
        const std::optional<Medians> ms = series(
            name,
            [&] {
                // The destination must have room for the entry: it starts one short.
                restore(kMoveTo, kFull - 1);
                showCat(kMoveFrom);
                selectMiddle(kMoveFrom);
            },
            [&]() -> double {
                clock.start();
                form->commands()->move();
                paint(kMoveFrom);
                const double t = elapsedMs(clock);
                const bool moved = store.fileRecords(kMoveFrom) == kFull - 1 &&
                                   QFileInfo(dataPath(kMoveTo)).size() ==
                                       qint64(kFull) * category(kMoveTo).recordLength;
                return moved && rows(kMoveFrom) == kFull - 1 ? t : -1;
            },
            [&] {
                form->strip()->clickTab(kParkCat);
                restore(kMoveFrom);
                restore(kMoveTo);
            },
            copyAndFill(kMoveFrom));
        Modal::setDialogHandler({});
        add(name, ms, QStringLiteral("the entry was not moved"), QStringLiteral("cp + plain fill, Preview"), 3.0);
    }

    // Add and modify: the clock starts when OK closes the entry dialog.
    auto entryDialog = [&](const QString& title) {
        Modal::setDialogHandler([&, title](QDialog* dialog) {
            auto* entry = qobject_cast<UpdateForm*>(dialog);
            if (!entry)
                return;
            const int k = category(form->shownCategory()).formKind;
            entry->txtuptitle(k)->setText(title);
            if (QLineEdit* number = entry->txtupnumb(k))
                number->setText(QStringLiteral("42"));
            if (QLineEdit* vote = entry->txtupvoto(k))
                vote->setText(QStringLiteral("87"));
            if (QLineEdit* house = entry->txtupcasa(k))
                house->setText(QStringLiteral("Studio Brezza"));
            if (QPlainTextEdit* note = entry->txtupnote(k))
                note->setPlainText(QStringLiteral("Aggiunto dal banco di prova.\nSeconda riga della nota."));
            clock.start();
            entry->okupdatebutt()->click();
        });
    };
    {
        // The category must have room for one more entry: it starts one short.
        entryDialog(QStringLiteral("Città del Drago Perduto - Edizione da collezione"));
        const QString name = QStringLiteral("Add to Demo (32766 -> 32767), after OK");
        const std::optional<Medians> ms = series(
            name,
            [&] {
                form->strip()->clickTab(kParkCat);
                restore(kAddCat, kFull - 1);
                showCat(kAddCat);
            },
            [&]() -> double {
                clock.invalidate();
                form->commands()->add();
                paint(kAddCat);
                if (!clock.isValid())
                    return -1;
                const double t = elapsedMs(clock);
                return store.fileRecords(kAddCat) == kFull && rows(kAddCat) == kFull ? t : -1;
            },
            [&] {
                form->strip()->clickTab(kParkCat);
                restore(kAddCat);
            },
            plainFill(kAddCat));
        add(name, ms, QStringLiteral("the entry was not stored"), QStringLiteral("plain fill, Demo"), 1.5);
    }
    {
        const QString changed = QStringLiteral("Ombra di Mezzanotte - Versione rivista");
        entryDialog(changed);
        const QString name = QStringLiteral("Modify in Shareware (full), after OK");
        const std::optional<Medians> ms = series(
            name,
            [&] {
                showCat(kModifyCat);
                selectMiddle(kModifyCat);
            },
            [&]() -> double {
                clock.invalidate();
                const QByteArray before = form->panel(kModifyCat)->selectedTitle();
                form->commands()->modify();
                paint(kModifyCat);
                if (!clock.isValid() || before.isEmpty())
                    return -1;
                const double t = elapsedMs(clock);
                Record stored;
                store.ReadRecord(Catalogue::kShownSlot, recordNumberOf(before), &stored);
                return DisplayTitle(stored.title) == changed && rows(kModifyCat) == kFull ? t : -1;
            },
            [&] {
                form->strip()->clickTab(kParkCat);
                restore(kModifyCat);
            },
            plainFill(kModifyCat));
        add(name, ms, QStringLiteral("the entry was not changed"), QStringLiteral("plain fill, Shareware"), 1.5);
        Modal::setDialogHandler({});
    }

    form.reset();
    settle();
}

void Bench::measureStartUp()
{
    const QString name = QStringLiteral("Start-up, Review full: Load to window painted");
    const std::optional<Medians> ms = series(
        name, {},
        [&]() -> double {
            Catalogue store(Env::standard(), scratch_);
            Form1 form(&store);
            QElapsedTimer clock;
            clock.start();
            if (!form.Load())
                return -1;
            form.show();
            form.repaint();
            const double t = elapsedMs(clock);
            return form.panel(kReview)->model()->rowCount() == kFull ? t : -1;
        },
        {}, plainFill(kReview));
    add(name, ms, QStringLiteral("the Review list was not filled"), QStringLiteral("plain fill, Review"), 1.5);
}

// The command-line companion's export and import, run as the built
// program, each followed by its baseline: the same bytes moved by plain
// tools. Export: `cat` of what it reads and `cp` + `sync` of what it writes.
// Import: `cp` + `sync` of the category files it writes (the command flushes
// what it writes, so the copy does too): into an empty catalogue, every
// entry; into a catalogue that lacks the last tenth of every category, that
// tenth (the duplicate check then looks up every row among the entries
// present) and, with --skip-duplicates, the whole export again, nine rows in
// ten left out as duplicates. Each import must give the generated files
// byte for byte, compared once outside the clock.
void Bench::measureExchange()
{
    const QString cli = QStringLiteral(DISCARIO_CLI);
    const QString csv = scratch_ + QStringLiteral("/export.csv");
    const QString tailCsv = scratch_ + QStringLiteral("/tail.csv");
    const QString copies = scratch_ + QStringLiteral("/copies");
    const QString target = scratch_ + QStringLiteral("/imported");
    const QString partial = scratch_ + QStringLiteral("/partial");
    const QString output = scratch_ + QStringLiteral("/output.txt");
    const QString devNull = QStringLiteral("/dev/null");
    auto copyAndSync = [&](const QStringList& files) -> double {
        QDir(copies).removeRecursively();
        QDir().mkpath(copies);
        QStringList copied;
        for (const QString& f : files)
            copied << copies + QLatin1Char('/') + QFileInfo(f).fileName();
        const double cp = Baselines::runCommand(QStringList{QStringLiteral("cp")} + files + QStringList{copies},
                                                output);
        const double sync = Baselines::runCommand(QStringList{QStringLiteral("sync")} + copied, output);
        QDir(copies).removeRecursively();
        return cp < 0 || sync < 0 ? -1 : cp + sync;
    };
    auto exportTo = [&](const QString& folder, const QString& file) {
        return Baselines::runCommand(
            {cli, QStringLiteral("export"), QStringLiteral("--catalogue"), folder, QStringLiteral("-o"), file}, output);
    };
    qint64 catalogueBytes = 0;
    for (const QString& f : allFiles())
        catalogueBytes += QFileInfo(f).size();

    const QString exportName = QStringLiteral("discario-cli export, CSV of 17 x %1").arg(kFull);
    const std::optional<Medians> exported = series(
        exportName, [&] { QFile::remove(csv); },
        [&]() -> double {
            const double ms = exportTo(scratch_, csv);
            return QFileInfo(csv).size() > kCategoryCount * kFull * 40 ? ms : -1;
        },
        {},
        [&]() -> double {
            const double cat = Baselines::runCommand(QStringList{QStringLiteral("cat")} + allFiles(), devNull);
            const double copy = copyAndSync({csv});
            return cat < 0 || copy < 0 ? -1 : cat + copy;
        });
    add(exportName, exported, QStringLiteral("the CSV file was not written"),
        QStringLiteral("cat 17 files + cp, sync of the CSV"), 1.5);
    const QString emptyName = QStringLiteral("discario-cli import into an empty catalogue");
    const QString memoryName = QStringLiteral("Peak memory of discario-cli import of 17 x %1").arg(kFull);
    const QString moreName = QStringLiteral("discario-cli import, 10% more rows into 90% full");
    const QString skipName = QStringLiteral("discario-cli import --skip-duplicates, all into 90%");
    if (!wanted(emptyName) && !wanted(memoryName) && !wanted(moreName) && !wanted(skipName)) {
        QFile::remove(csv);
        return;
    }
    if (!QFile::exists(csv))
        exportTo(scratch_, csv);
    out(QStringLiteral("CSV of the whole catalogue: %1 MB").arg(double(QFileInfo(csv).size()) / 1e6, 0, 'f', 0));

    auto importedPath = [&](int cat) {
        return target + QStringLiteral("/zibaldon/") + QLatin1String(category(cat).fileName);
    };
    auto importedBytes = [&] {
        qint64 bytes = 0;
        for (const Category& c : CategoryTable())
            bytes += QFileInfo(importedPath(c.panelIndex)).size();
        return bytes;
    };
    // The round trip: what the last run imported against the generated files.
    auto importedAll = [&] {
        for (const Category& c : CategoryTable()) {
            QFile a(dataPath(c.panelIndex)), b(importedPath(c.panelIndex));
            if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.readAll() != b.readAll())
                return false;
        }
        return true;
    };
    // One timed import of `file` into the catalogue at `target`.
    auto importing = [&](const QString& file, const QStringList& options, long long* peakKb = nullptr) -> Timed {
        return [&, file, options, peakKb]() -> double {
            if (!QFile::exists(file))
                return -1;
            long long kb = -1;
            const double ms = Baselines::runCommand(
                QStringList{cli, QStringLiteral("import"), file, QStringLiteral("--catalogue"), target} + options,
                output, {}, &kb);
            if (peakKb)
                *peakKb = std::max(*peakKb, kb);
            return importedBytes() == catalogueBytes ? ms : -1;
        };
    };
    const QString differ = QStringLiteral("the imported files differ from the generated ones");
    const QString rewritten = QStringLiteral("cp, sync of the 17 files it writes");

    long long peakKb = -1;
    const std::optional<Medians> imported = series(
        wanted(emptyName) ? emptyName : memoryName,
        [&] {
            // An empty catalogue: the data folder as the program's first start makes it.
            QDir(target).removeRecursively();
            QDir().mkpath(target + QStringLiteral("/zibaldon"));
        },
        importing(csv, {}, &peakKb), {},
        // Copying and flushing the bytes the import writes: what a user
        // restoring the same files from a copy would wait for.
        [&]() -> double { return copyAndSync(allFiles()); });
    const bool emptyOk = imported && importedAll();
    add(emptyName, emptyOk ? imported : std::nullopt, differ, rewritten, 1.5);
    addMemory(memoryName, emptyOk ? peakKb : -1, differ, 64);

    // A catalogue with all but the last tenth of every category, kept aside
    // untouched: each run imports into hard links to its files, which the
    // import replaces by renames and so never changes (and whose pages stay
    // clean in the cache, so no run pays for the previous one's writes). The CSV of the tenth
    // left out is the export of a catalogue of those records alone.
    if (wanted(moreName) || wanted(skipName)) {
        constexpr int kKept = kFull - kFull / 10;
        const QString tail = scratch_ + QStringLiteral("/tail");
        QDir().mkpath(partial + QStringLiteral("/zibaldon"));
        QDir().mkpath(tail + QStringLiteral("/zibaldon"));
        for (const Category& c : CategoryTable()) {
            const QString name = QStringLiteral("/zibaldon/") + QLatin1String(c.fileName);
            QFile full(dataPath(c.panelIndex)), head(partial + name), rest(tail + name);
            const qint64 split = qint64(kKept) * c.recordLength;
            if (full.open(QIODevice::ReadOnly) && head.open(QIODevice::WriteOnly) && rest.open(QIODevice::WriteOnly)) {
                head.write(full.read(split));
                rest.write(full.readAll());
            }
        }
        exportTo(tail, tailCsv);
        QDir(tail).removeRecursively();
        ::sync();
        auto linkPartial = [&] {
            QDir(target).removeRecursively();
            QDir().mkpath(target + QStringLiteral("/zibaldon"));
            for (const Category& c : CategoryTable()) {
                const QString name = QStringLiteral("/zibaldon/") + QLatin1String(c.fileName);
                // A copy where the file system has no hard links.
                if (::link(QFile::encodeName(partial + name).constData(),
                           QFile::encodeName(target + name).constData()) != 0)
                    QFile::copy(partial + name, target + name);
            }
        };
        const std::optional<Medians> more = series(moreName, linkPartial, importing(tailCsv, {}), {},
                                                   [&] { return copyAndSync(allFiles()); });
        add(moreName, more && importedAll() ? more : std::nullopt, differ, rewritten, 2.0);
        const std::optional<Medians> skipping = series(skipName, linkPartial,
                                                       importing(csv, {QStringLiteral("--skip-duplicates")}), {},
                                                       [&] { return copyAndSync(allFiles()); });
        add(skipName, skipping && importedAll() ? skipping : std::nullopt, differ, rewritten, 2.0);
    }
    QDir(target).removeRecursively();
    QDir(partial).removeRecursively();
    QFile::remove(csv);
    QFile::remove(tailCsv);
}

// list --text over the whole catalogue (title, publisher and note of every
// entry, compared at the collator's primary strength), each one process
// reading the same 17 files: two words of a few thousand entries against
// search of the same text (titles only, letter case aside), and a word
// most entries hold, whose time goes to sorting and writing what it found,
// against reading the files with `cat`.
void Bench::measureList()
{
    const QString cli = QStringLiteral(DISCARIO_CLI);
    const QString output = scratch_ + QStringLiteral("/output.txt");
    auto list = [&](const QString& needle, long long least) -> Timed {
        return [&, needle, least]() -> double {
            const double ms = Baselines::runCommand({cli, QStringLiteral("list"), QStringLiteral("--text"), needle,
                                                     QStringLiteral("--catalogue"), scratch_},
                                                    output);
            QFile listed(output);
            if (!listed.open(QIODevice::ReadOnly))
                return -1;
            return listed.readAll().count('\n') >= least ? ms : -1;
        };
    };
    for (const char* text : {"drago", "citt\u00E0"}) {
        const QString needle = QString::fromUtf8(text);
        const QString name = QStringLiteral("discario-cli list --text \"%1\", 17 x %2").arg(needle).arg(kFull);
        const std::optional<Medians> m = series(name, {}, list(needle, 100), {}, [&] {
            return Baselines::runCommand(
                {cli, QStringLiteral("search"), needle, QStringLiteral("--catalogue"), scratch_}, output);
        });
        add(name, m, QStringLiteral("nothing was listed"), QStringLiteral("discario-cli search \"%1\"").arg(needle),
            1.5);
    }
    constexpr long long kMany = 300000;
    const QString needle = QString::fromLatin1(BenchCatalogue::kFrequentWord);
    const QString name = QStringLiteral("discario-cli list --text \"%1\", %2+ matches").arg(needle).arg(kMany);
    const QStringList cat = QStringList{QStringLiteral("cat")} + allFiles();
    const std::optional<Medians> m = series(name, {}, list(needle, kMany), {},
                                            [&] { return Baselines::runCommand(cat, QStringLiteral("/dev/null")); });
    add(name, m, QStringLiteral("fewer entries were listed"), QStringLiteral("cat 17 files"), 2.0);
}

int Bench::run(const QString& self, bool keep)
{
    QElapsedTimer total;
    total.start();
    out(QStringLiteral("Discario benchmark, %1").arg(QDateTime::currentDateTime().toString(Qt::ISODate)));
    out(QStringLiteral("Load average at start: %1 (%2 cores)").arg(loadAverage()).arg(sysconf(_SC_NPROCESSORS_ONLN)));
    out(QStringLiteral("Catalogue: 17 categories x %1 entries in %2; median of %3 runs after one warm-up")
            .arg(kFull)
            .arg(scratch_)
            .arg(runs_));

    QDir(scratch_).removeRecursively();
    QElapsedTimer clock;
    clock.start();
    if (!BenchCatalogue::writeAll(scratch_, kFull)) {
        out(QStringLiteral("Cannot write the catalogue in %1").arg(scratch_));
        return 1;
    }
    ::sync();
    qint64 bytes = 0;
    for (const QString& f : allFiles())
        bytes += QFileInfo(f).size();
    out(QStringLiteral("Generated %1 MB in %2 s")
            .arg(double(bytes) / 1e6, 0, 'f', 0)
            .arg(elapsedMs(clock) / 1000, 0, 'f', 1));

    measureMemory(self);
    measureReading();
    measureForm();
    measureStartUp();
    measureExchange();
    measureList();

    out(QString());
    printTable(figures_);

    out(QString());
    if (wanted(kWindowMemory)) {
        const long long diffKb = fullKb_ >= 0 && emptyKb_ >= 0 ? fullKb_ - emptyKb_ : -1;
        auto mb = [](long long kb) {
            return kb < 0 ? QStringLiteral("?") : QString::number(double(kb) / 1024, 'f', 1);
        };
        out(QStringLiteral("%1: full catalogue %2 MB, empty catalogue %3 MB, difference %4 MB (target <= 64 MB: %5)")
                .arg(kWindowMemory, mb(fullKb_), mb(emptyKb_), mb(diffKb),
                     diffKb < 0            ? QStringLiteral("not measured")
                     : diffKb <= 64 * 1024 ? QStringLiteral("yes")
                                           : QStringLiteral("NO, %1 MB over").arg(mb(diffKb - 64 * 1024))));
    }
    out(QStringLiteral("Peak memory of this benchmark process: %1 MB")
            .arg(double(statusKb("VmHWM")) / 1024, 0, 'f', 1));
    out(QStringLiteral("Load average at end: %1; total time %2 s")
            .arg(loadAverage())
            .arg(elapsedMs(total) / 1000, 0, 'f', 0));

    if (!keep)
        QDir(scratch_).removeRecursively();
    return 0;
}

// The child of the memory figure: the window on `folder`, every tab visited,
// then the peak resident memory.
int memoryChild(const QString& folder)
{
    Modal::setMessageHandler([](const Modal::Message& m) {
        return m.buttons == Modal::Buttons::YesNo ? Modal::Answer::Yes : Modal::Answer::Ok;
    });
    {
        Catalogue store(Env::standard(), folder);
        Form1 form(&store);
        if (!form.Load())
            return 1;
        form.show();
        form.repaint();
        settle();
        for (int t = 1; t <= kCategoryCount; ++t) {
            const int cat = t % kCategoryCount;  // ends back on Review
            form.strip()->clickTab(cat);
            form.panel(cat)->list()->viewport()->repaint();
            settle();
        }
    }
    std::printf("VmHWM %lld kB\n", statusKb("VmHWM"));
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();

    const qsizetype child = args.indexOf(QStringLiteral("--memory-child"));
    if (child > 0 && child + 1 < args.size())
        return memoryChild(args[child + 1]);

    int runs = 7;
    QString scratch = QCoreApplication::applicationDirPath() + QStringLiteral("/scratch");
    bool keep = false;
    QStringList only;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--runs") && i + 1 < args.size())
            runs = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--scratch") && i + 1 < args.size())
            scratch = QDir(args[++i]).absolutePath();
        else if (args[i] == QLatin1String("--keep"))
            keep = true;
        else if (args[i] == QLatin1String("--only") && i + 1 < args.size())
            only << args[++i];
        else {
            std::fprintf(stderr, "usage: %s [--runs N] [--scratch DIR] [--keep] [--only TEXT]...\n", argv[0]);
            return 2;
        }
    }
    Bench bench(scratch, runs, only);
    return bench.run(QCoreApplication::applicationFilePath(), keep);
}
