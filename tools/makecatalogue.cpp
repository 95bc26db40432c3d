// Writes a catalogue of made-up entries into <folder>/zibaldon, the same for
// the same start value: sample data to look at.
//
//   makecatalogue <folder> <records per category> [start value]
#include "store/CategoryTable.h"
#include "store/Codepage.h"
#include "store/Record.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <random>

namespace {

// The word lists are UTF-8, as in "Città", so they are read with fromUtf8 before being encoded for
// the files. A title is one entry of kFirst, a space, one of kSecond and one of kSuffix.
const char* const kFirst[] = {"Cronache", "Leggenda", "Ombre",     "Furia",     "Viaggio", "Notte",     "Signori",
                              "Pianeta",  "Circuito", "Battaglia", "Segreto",   "Regno",   "Orizzonte", "Tempesta",
                              "Missione", "Rally",    "Città",     "Guardiani", "Eco",     "Labirinto"};
const char* const kSecond[] = {"di Vetro",     "del Zefiro", "Stellare",  "nel Deserto", "di Fuoco", "Perduto",
                               "delle Nebbie", "Infinito",   "Turbo",     "di Ghiaccio", "Sommerso", "Meccanico",
                               "del Drago",    "Nero",       "d'Acciaio", "Lunare",      "Proibito", "in Corsa"};
// Each slot has the same chance in pick, so repeating an entry makes it more frequent: the one
// listed three times is drawn in about 3 of 14 titles.
const char* const kSuffix[] = {"",
                               "",
                               "",
                               " 2",
                               " 3",
                               " Gold",
                               " Deluxe",
                               " '98",
                               " II",
                               " Special Edition",
                               " - Demo",
                               " Plus",
                               " (versione italiana)",
                               " 64"};
const char* const kHouses[] = {"Vetro Soft",  "Zefiro Interactive", "Studio Brezza", "Fulmine Games",
                               "Arcadia Bit", "Nebula Works",       "Pixel Romano",  "Onda Media"};
const char* const kNotes[] = {"Installazione dal CD, directory principale.",
                              "Richiede una scheda 3D.\nFunziona anche in software con dettagli ridotti.",
                              "Versione dimostrativa con due livelli giocabili.",
                              "Patch ufficiale: corregge il salvataggio e aggiunge il supporto al joystick.",
                              "Recensione completa con trucchi nel numero successivo.",
                              ""};

// Taking the array by reference lets the compiler deduce N, so a list can grow without a count to
// update. The distribution includes both ends, hence N - 1 as the upper one. Each call advances
// the shared generator, so an added draw changes the entries made after it.
template <size_t N>
const char* pick(std::mt19937& rng, const char* const (&list)[N])
{
    return list[std::uniform_int_distribution<size_t>(0, N - 1)(rng)];
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <folder> <records per category> [start value]\n", argv[0]);
        // A usage error gives 2; a folder, count or file that cannot be used gives 1.
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/zibaldon");
    const long count = std::strtol(argv[2], nullptr, 10);
    // Without a third argument the start value is 1998, so plain runs repeat each other. One
    // generator serves every category in turn, so changing the count also changes what the later
    // files hold.
    std::mt19937 rng(argc > 3 ? static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)) : 1998u);
    // mkpath also succeeds when the folder exists, so a catalogue can be written again in place. A
    // count of 0 is accepted and gives empty files; kMaxRecords itself is still allowed.
    if (!QDir().mkpath(folder) || count < 0 || count > kMaxRecords) {
        std::fprintf(stderr, "cannot prepare %s\n", qPrintable(folder));
        return 1;
    }
    for (const Category& c : CategoryTable()) {
        QFile f(folder + QLatin1Char('/') + QLatin1String(c.fileName));
        // Truncate discards what an earlier run left, so a smaller count leaves no old records at
        // the end.
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
        QByteArray block;
        for (long i = 0; i < count; ++i) {
            const QString title = QString::fromUtf8(pick(rng, kFirst)) + QLatin1Char(' ') +
                                  QString::fromUtf8(pick(rng, kSecond)) + QString::fromUtf8(pick(rng, kSuffix));
            Record r;
            // Text is encoded before it is put into a field, since field widths apply to the
            // stored bytes. The title also receives the record's position, counted from 0.
            r.title = TitleField(Codepage::encode(title), i);
            r.number = static_cast<qint16>(std::uniform_int_distribution<int>(1, 60)(rng));
            r.vote = static_cast<qint16>(std::uniform_int_distribution<int>(1, 10)(rng));
            r.publisher = fitField(Codepage::encode(QString::fromUtf8(pick(rng, kHouses))), kPublisherWidth);
            r.note = fitField(Codepage::encode(noteForStorage(QString::fromUtf8(pick(rng, kNotes)))), kNoteWidth);
            // Follows from the vote: 5 gives -1 and 6 gives 0, so about half the records carry
            // each value.
            r.flag = r.vote <= 5 ? -1 : 0;
            block += r.encoded(c.layout);
            // Records gather in memory and go out once the block passes 4 << 20 = 4194304 bytes,
            // which bounds memory for large counts. The test follows the append, so a block can
            // exceed that by up to one record.
            if (block.size() > (4 << 20)) {
                f.write(block);
                block.clear();
            }
        }
        // Writes the remainder, which may be empty. The explicit flush pushes out QFile's own
        // buffer while its result can still be reported; closing in the destructor would return
        // nothing to check.
        if (f.write(block) != block.size() || !f.flush()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
            return 1;
        }
    }
    return 0;
}
