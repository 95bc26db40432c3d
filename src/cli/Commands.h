#pragma once
// The five commands of discario-cli, callable without a process: tests run
// them on a FaultEnv and read what they print. Each returns the exit code.
//
// Exit codes: 0 done (check: the catalogue is sound); 1 the input or the
// catalogue has problems, listed (import: bad rows, nothing written; check:
// something is wrong); 2 usage, file or lock failure.
#include "Io.h"
#include "store/Catalogue.h"
#include "store/Env.h"

#include <QString>

namespace Cli {

enum ExitCode { kExitOk = 0, kExitProblems = 1, kExitFailure = 2 };

struct Context {
    Env* env = Env::standard();
    Sink* out = nullptr;          // standard output
    Sink* err = nullptr;          // standard error
    ByteSource* input = nullptr;  // standard input ("-" as the file to import)
};

// "discario-cli: <message>" on standard error.
void fail(const Context& ctx, const QString& message);
// A failed Status as the companion words it.
QString said(const Status& status);

// Starts `cat` on `folder` (read-only or not); a failure is one a user can
// act on (FolderMissing, NotAFolder, CatalogueBusy...), for said() to word.
// A recovery the open found is told on standard error.
Status openCatalogue(const Context& ctx, const QString& folder, Catalogue* cat);

// Opens `cat` on `folder` read-only, for a command that only reads; a
// failure is told on standard error and the result is false.
bool openReadOnly(const Context& ctx, const QString& folder, Catalogue* cat);

// Whether `folder` holds a data folder (any letter case). True when the
// folder cannot be listed: opening the catalogue then says what is wrong.
bool hasDataFolder(const Context& ctx, const QString& folder);

enum class Format { Csv, Html };

struct ExportOptions {
    QString folder = QStringLiteral(".");
    Format format = Format::Csv;
    int category = -1;  // -1: every category
    QString output;     // empty: standard output
};
int exportCatalogue(const Context& ctx, const ExportOptions& options);

struct ImportOptions {
    QString folder = QStringLiteral(".");
    QString file;  // "-": standard input
    bool dryRun = false;
    char separator = 0;           // ',', ';' or '\t'; 0: the one the header row uses
    bool windows1252 = false;     // the file's text is Windows-1252 instead of UTF-8
    bool skipDuplicates = false;  // rows identical to a present entry are left out
};
int importRows(const Context& ctx, const ImportOptions& options);

struct CheckOptions {
    QString folder = QStringLiteral(".");
    bool fixTags = false;
};
int checkCatalogue(const Context& ctx, const CheckOptions& options);

int search(const Context& ctx, const QString& folder, const QString& text);

struct ListOptions {
    QString folder = QStringLiteral(".");
    int category = -1;        // -1: every category
    int numberFrom = -32768;  // the entries whose number lies in this range
    int numberTo = 32767;
    bool anyText = true;  // false: only entries whose title, publisher or note hold `text`
    QString text;
    bool csv = false;  // the export's CSV rows instead of plain lines
};
// Entries in list order (categories in tab order, each sorted as its list),
// the text compared as the collator does at primary strength: letter case
// and accents aside.
int listEntries(const Context& ctx, const ListOptions& options);

// Parses the command line (without the program's name) and runs a command.
int run(const Context& ctx, const QStringList& arguments);

}  // namespace Cli
