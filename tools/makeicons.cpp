// makeicons: writes the program's desktop icon, drawn by the program's own
// artwork, as PNG files in the layout of an icon theme:
//
//   makeicons <folder> <name> <size>...
//
// writes <folder>/<size>x<size>/apps/<name>.png for every size. Needs a GUI
// platform; the offscreen one serves. Exit status 0 on success, 1 on a usage
// error, 2 when a file cannot be written (the message names it).
#include "presentation/Artwork.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = QGuiApplication::arguments().mid(1);
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: makeicons <folder> <name> <size>...\n");
        return 1;
    }
    const QDir root(args[0]);
    for (const QString& sizeText : args.mid(2)) {
        bool ok = false;
        const int size = sizeText.toInt(&ok);
        if (!ok || size <= 0 || size > 1024) {
            std::fprintf(stderr, "makeicons: not a size: %s\n", qPrintable(sizeText));
            return 1;
        }
        const QString folder = root.filePath(QStringLiteral("%1x%1/apps").arg(size));
        const QString file = folder + QLatin1Char('/') + args[1] + QStringLiteral(".png");
        if (!QDir().mkpath(folder) || !Artwork::applicationIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "makeicons: cannot write %s\n", qPrintable(file));
            return 2;
        }
    }
    return 0;
}
