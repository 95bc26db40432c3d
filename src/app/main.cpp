// Discario: the catalogue of a games magazine and its cover disc.
//
//   discario [FOLDER]      the catalogue is FOLDER/zibaldon, ./zibaldon without FOLDER
//   discario --help | --version | --check-install
//
// A wrong command line is reported on stderr with exit status 2 before any
// window opens or anything is created.
#include "browse/Form1.h"
#include "dialogs/QtItalian.h"
#include "presentation/SplashForm.h"
#include "store/Catalogue.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QTranslator>

#ifdef DISCARIO_HAVE_QUIETKEY
#include "quietkey/ControlHost.h"
#include "quietkey/ControlRegistry.h"
#include "quietkey/IQuietkeyutt.h"
#include "quietkey/Quietkeyutton.h"
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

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
    std::fprintf(stderr, "discario: %s\nPer l'aiuto: discario --help\n", qPrintable(why));
    return 2;
}

// Why the catalogue cannot live in `folder`; empty when it can. An existing
// "zibaldon" (any letter case) is the program's to open, whatever its
// permissions; otherwise the program must be able to make it.
QString folderProblem(const QString& folder)
{
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("la cartella \"%1\" non esiste.").arg(folder);
    if (!info.isDir())
        return QStringLiteral("\"%1\" non è una cartella.").arg(folder);
    const QDir dir(folder);
    const QStringList catalogue = dir.entryList({QStringLiteral("zibaldon")},
                                                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!catalogue.isEmpty())
        return {};
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("nella cartella \"%1\" non si può creare il catalogo \"zibaldon\": %2.")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

struct Request {
    QString folder = QStringLiteral("."); // holds, or will hold, "zibaldon"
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

// Reads the command line before Qt starts, so that --help and --version need
// no display and a wrong folder is turned down before anything at all is made.
// A command line this cannot parse may hold Qt's own options (-platform...):
// it is read again, and judged, once QApplication has taken those out.
std::optional<int> readBeforeQt(int& argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser probe;
    describe(probe);
    if (!probe.parse(arguments))
        return std::nullopt;
    if (probe.isSet(QStringLiteral("help")) || probe.isSet(QStringLiteral("version"))) {
        QCoreApplication app(argc, argv);
        // The built-in options take their descriptions when they are added.
        ParserTexts texts;
        QCoreApplication::installTranslator(&texts);
        QCommandLineParser parser;
        describe(parser);
        parser.process(arguments); // prints and exits
    }
    Request request;
    return takeRequest(probe, &request);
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("Discario"));
    QCoreApplication::setApplicationVersion(QStringLiteral(DISCARIO_VERSION));
    if (const std::optional<int> status = readBeforeQt(argc, argv))
        return *status;

    QApplication app(argc, argv); // takes Qt's own options out of argv
    QGuiApplication::setDesktopFileName(QStringLiteral(DISCARIO_APP_ID));
    ParserTexts texts;
    QCoreApplication::installTranslator(&texts);
    QCommandLineParser parser;
    describe(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        return wrongCommandLine(parser.errorText());
    parser.process(QCoreApplication::arguments()); // answers and exits for --help, --help-all, --version
    Request request;
    if (const std::optional<int> status = takeRequest(parser, &request))
        return *status;
    if (request.checkInstall)
        return checkInstall();

    installQtItalian(); // message boxes say "Sì" and "No" like the rest of the program

    // The data folder "zibaldon" is found in the request's folder, the
    // current directory unless the command line names another.
    Catalogue catalogue(Env::standard(), request.folder);
    std::unique_ptr<Form1> form;
    bool loaded = true;
    SplashForm splash([&] {
        form = std::make_unique<Form1>(&catalogue);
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
