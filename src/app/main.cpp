// Discario: the catalogue of a games magazine and its cover disc.
//
//   discario [FOLDER]      the catalogue is FOLDER/zibaldon, ./zibaldon without FOLDER
//   discario --help | --help-all | --version | --check-install
//
// The command line is read before anything needs a display: a wrong one is
// reported on stderr with exit status 2 before any window opens or anything
// is created, and the options that only answer work without a display.
#include "RunningCopy.h"
#include "browse/Form1.h"
#include "dialogs/Modal.h"
#include "dialogs/QtItalian.h"
#include "presentation/SplashForm.h"
#include "store/Catalogue.h"
#include "store/DataFolder.h"
#include "wording/Wording.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTranslator>

#ifdef DISCARIO_HAVE_QUIETKEY
#include "quietkey/ControlHost.h"
#include "quietkey/ControlRegistry.h"
#include "quietkey/IQuietkeyutt.h"
#include "quietkey/Quietkeyutton.h"
#endif

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

namespace {

// The command line is Italian like the rest of the program: this gives
// QCommandLineParser's own texts (headings, built-in options, errors) in
// Italian and leaves every other text alone.
class ParserTexts : public QTranslator {
public:
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char*, int) const override
    {
        static constexpr struct {
            const char* source;
            const char* italian;
        } texts[] = {
            {"Usage: %1", "Uso: %1"},
            {"[options]", "[opzioni]"},
            {"Options:", "Opzioni:"},
            {"Arguments:", "Argomenti:"},
            {"Displays help on commandline options.", "Mostra questo aiuto ed esce."},
            {"Displays help including Qt specific options.", "Mostra l'aiuto con le opzioni di Qt ed esce."},
            {"Displays version information.", "Mostra la versione ed esce."},
            {"Unknown option '%1'.", "Opzione sconosciuta: '%1'."},
            {"Unknown options: %1.", "Opzioni sconosciute: %1."},
            {"Missing value after '%1'.", "Manca il valore dopo '%1'."},
            {"Unexpected value after '%1'.", "Valore inatteso dopo '%1'."},
        };
        if (qstrcmp(context, "QCommandLineParser") != 0)
            return {};
        for (const auto& text : texts)
            if (qstrcmp(sourceText, text.source) == 0)
                return QString::fromUtf8(text.italian);
        return {};
    }
};

// QCommandLineParser words its errors in English, and before Qt starts there
// is no application object to translate them: the faults our options can
// have are told here from what the parser and the arguments show.
QString parserFault(const QCommandLineParser& parser, const QStringList& arguments)
{
    const QStringList unknown = parser.unknownOptionNames();
    if (unknown.size() == 1)
        return QStringLiteral("Opzione sconosciuta: '%1'.").arg(unknown.first());
    if (unknown.size() > 1)
        return QStringLiteral("Opzioni sconosciute: %1.").arg(unknown.join(QStringLiteral(", ")));
    // None of the options takes a value.
    for (const QString& arg : arguments.mid(1))
        if (arg.startsWith(QLatin1Char('-')) && arg.contains(QLatin1Char('=')))
            return QStringLiteral("Valore inatteso dopo '%1'.").arg(arg.section(QLatin1Char('='), 0, 0));
    return parser.errorText();
}

// Qt's own options, which QGuiApplication, QApplication and the X11 platform
// take out of the command line, with one dash or two. One with a value takes
// the next argument; -style and -stylesheet also take it after '='.
enum class QtValue { None, Next, NextOrEquals };
constexpr struct {
    const char* name;
    QtValue value;
} kQtOptions[] = {
    {"platform", QtValue::Next},
    {"platformpluginpath", QtValue::Next},
    {"platformtheme", QtValue::Next},
    {"plugin", QtValue::Next},
    {"qwindowgeometry", QtValue::Next},
    {"geometry", QtValue::Next},
    {"qwindowtitle", QtValue::Next},
    {"title", QtValue::Next},
    {"qwindowicon", QtValue::Next},
    {"icon", QtValue::Next},
    {"session", QtValue::Next},
    {"display", QtValue::Next},
    {"name", QtValue::Next},
    {"style", QtValue::NextOrEquals},
    {"stylesheet", QtValue::NextOrEquals},
    {"reverse", QtValue::None},
    {"widgetcount", QtValue::None},
    {"testability", QtValue::None},
    {"nograb", QtValue::None},
    {"dograb", QtValue::None},
    {"sync", QtValue::None},
};

// The arguments without Qt's own options (everything after "--" is ours);
// an option that lacks its value is an error.
std::optional<QStringList> withoutQtOptions(const QStringList& arguments, QString* error)
{
    QStringList ours = arguments.mid(0, 1);
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--")) {
            ours += arguments.mid(i);
            break;
        }
        const QString bare = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1);
        const auto qt = std::find_if(std::begin(kQtOptions), std::end(kQtOptions), [&](const auto& o) {
            const QLatin1String name(o.name);
            return bare == name || (o.value == QtValue::NextOrEquals && bare.startsWith(name + QLatin1Char('=')));
        });
        if (!arg.startsWith(QLatin1Char('-')) || qt == std::end(kQtOptions)) {
            ours.append(arg);
        } else if (qt->value != QtValue::None && bare == QLatin1String(qt->name) && ++i == arguments.size()) {
            *error = QStringLiteral("Manca il valore dopo '%1'.").arg(arg);
            return std::nullopt;
        }
    }
    return ours;
}

const QCommandLineOption CheckInstall(
    QStringLiteral("check-install"),
    QStringLiteral("Dice dove si trovano il suono di avvio e la libreria dei pulsanti Quietkey, prova a crearne uno "
                   "ed esce: 0 se c'è tutto."));

void describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        QStringLiteral("L'indice di ZEFIRO PLAY: il catalogo della rivista e del suo CD.\n"
                       "Il catalogo è la cartella \"zibaldon\" nella CARTELLA data, o nella cartella corrente."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(CheckInstall);
    parser.addPositionalArgument(QStringLiteral("CARTELLA"),
                                 QStringLiteral("La cartella che contiene (o conterrà) \"zibaldon\"."),
                                 QStringLiteral("[CARTELLA]"));
}

int wrongCommandLine(const QString& why)
{
    std::fprintf(stderr, "discario: %s\nUso: discario [opzioni] [CARTELLA]\nPer l'aiuto: discario --help\n",
                 qPrintable(why));
    return 2;
}

// Why the catalogue cannot live in `folder`; empty when it can. The program
// opens the data folder there, or makes it.
QString folderProblem(const QString& folder)
{
    return Wording::failure(DataFolder::check(Env::standard(), folder, true).status, Wording::Program::Window);
}

struct Request {
    QString folder = QStringLiteral(".");  // holds, or will hold, "zibaldon"
    bool checkInstall = false;
};

// Takes the request out of a parsed command line; the exit status when the
// folder argument is wrong.
std::optional<int> takeRequest(const QCommandLineParser& parser, Request* request)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1)
        return wrongCommandLine(QStringLiteral("una sola cartella, non %1.").arg(positional.size()));
    if (!positional.isEmpty()) {
        if (const QString problem = folderProblem(positional.first()); !problem.isEmpty())
            return wrongCommandLine(problem);
        request->folder = positional.first();
    }
    request->checkInstall = parser.isSet(CheckInstall);
    return std::nullopt;
}

// Reads the command line before Qt starts, so that nothing in it needs a
// display and a wrong folder is turned down before anything at all is made.
// Qt's own options (-platform...) are left for QApplication. --help and
// --version answer here; --help-all and --check-install are answered on
// Qt's offscreen platform, since they show nothing.
std::optional<int> readBeforeQt(int& argc, char** argv, Request* request)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QString error;
    const std::optional<QStringList> ours = withoutQtOptions(arguments, &error);
    if (!ours)
        return wrongCommandLine(error);
    QCommandLineParser probe;
    describe(probe);
    if (!probe.parse(*ours))
        return wrongCommandLine(parserFault(probe, *ours));
    const bool helpAll = probe.isSet(QStringLiteral("help-all"));
    if (helpAll || probe.isSet(QStringLiteral("help")) || probe.isSet(QStringLiteral("version"))) {
        // Qt's options are listed by the widget application, which is
        // there even without a display on the offscreen platform.
        int bare = 1;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::unique_ptr<QCoreApplication> app = helpAll ? std::make_unique<QApplication>(bare, argv)
                                                        : std::make_unique<QCoreApplication>(bare, argv);
        // The built-in options take their descriptions when they are added.
        ParserTexts texts;
        QCoreApplication::installTranslator(&texts);
        QCommandLineParser parser;
        describe(parser);
        parser.process(*ours);  // prints and exits
    }
    return takeRequest(probe, request);
}

// The folders the start sound is looked for under: the current one, then the
// data folder of the installed program, found from the program's own folder.
QStringList soundFolders()
{
    return {QDir::currentPath(),
            QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/" DISCARIO_DATA_FROM_BIN))};
}

// Tells on stdout where the program finds its pieces; 0 when it finds them all.
int checkInstall()
{
    bool complete = true;
    const QStringList folders = soundFolders();
    const QString sound = SplashForm::findStartSound(folders);
    if (sound.isEmpty()) {
        complete = false;
        std::printf("Suono di avvio: non trovato (Data/discario.wav in %s)\n",
                    qPrintable(folders.join(QStringLiteral(", "))));
    } else {
        std::printf("Suono di avvio: %s\n", qPrintable(sound));
    }
#ifdef DISCARIO_HAVE_QUIETKEY
    QWidget host;
    QString error;
    QString registry;
    const QString library = quietkey::ControlRegistry::serverPath(Quietkeyutton::ClassId, &registry);
    if (quietkey::ControlHost::createControl(Quietkeyutton::ClassId, &host, nullptr, {}, &error)) {
        std::printf("Pulsanti %s: %s (dal registro %s)\n", Quietkeyutton::ProgId, qPrintable(library),
                    qPrintable(registry));
    } else {
        complete = false;
        std::printf("Pulsanti %s: %s\n", Quietkeyutton::ProgId, qPrintable(error));
    }
#else
    complete = false;
    std::printf("Pulsanti Quietkey: il programma è stato compilato senza la libreria Quietkey.\n");
#endif
    return complete ? 0 : 1;
}

// The catalogue's data folder in `folder`, as an absolute path: the one
// there, or the one that will be made.
QString catalogueFolder(const QString& folder)
{
    QString name;
    if (!DataFolder::find(Env::standard(), folder, &name).isOk() || name.isEmpty())
        name = QLatin1String(DataFolder::kName);
    return QDir(folder).absoluteFilePath(name);
}

// Tells that another process holds the catalogue: on stderr for a terminal,
// in a message box for the desktop.
int catalogueBusy(const QString& dataDir)
{
    const QString text = Wording::failure(
        Status::failure(Status::Code::Busy, Status::Kind::CatalogueBusy, {.path = dataDir}), Wording::Program::Window);
    std::fprintf(stderr, "discario: %s\n", qPrintable(text));
    Modal::message(nullptr, Modal::Icon::Critical, Modal::kTitle, text);
    return 1;
}

// Whether Qt has a display to open: one named in the environment or on the
// command line, or a platform chosen there. Without one, Qt's start ends the
// process with an abort; the program says so in its own words instead.
bool haveDisplay(int argc, char** argv)
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        if (!qEnvironmentVariableIsEmpty(name))
            return true;
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"-platform", "--platform", "-display", "--display"})
            if (qstrcmp(argv[i], option) == 0)
                return true;
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Discario"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DISCARIO_VERSION));
    Request request;
    if (const std::optional<int> status = readBeforeQt(argc, argv, &request))
        return *status;
    if (request.checkInstall) {
        // It shows nothing, whatever platform the command line names.
        int bare = 1;
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(bare, argv);
        return checkInstall();
    }

    if (!haveDisplay(argc, argv)) {
        std::fprintf(stderr,
                     "discario: nessuno schermo su cui aprire la finestra (DISPLAY e WAYLAND_DISPLAY "
                     "non sono impostate).\nPer l'aiuto: discario --help\n");
        return 1;
    }
    QApplication app(argc, argv);  // takes Qt's own options out of argv
    QGuiApplication::setDesktopFileName(QStringLiteral(DISCARIO_APP_ID));
    installQtItalian();  // message boxes say "Sì" and "No" like the rest of the program

    // A second copy on the same catalogue stops before the splash.
    RunningCopy copy(catalogueFolder(request.folder));
    switch (copy.findOther()) {
    case RunningCopy::Other::BroughtToFront: return 0;
    case RunningCopy::Other::Busy: return catalogueBusy(copy.dataDir());
    case RunningCopy::Other::None: copy.answerLaterCopies(); break;
    }

    // The data folder "zibaldon" is found in the request's folder, the
    // current directory unless the command line names another.
    Catalogue catalogue(Env::standard(), request.folder);
    std::unique_ptr<Form1> form;
    bool loaded = true;
    SplashForm splash([&] {
        form = std::make_unique<Form1>(&catalogue);
        copy.releaseCatalogue();
        loaded = form->Load();
        if (loaded)
            form->show();
        else
            QApplication::quit();
    });
    splash.setSoundFolders(soundFolders());
    splash.show();
    const int rc = app.exec();
    return loaded ? rc : 1;
}
