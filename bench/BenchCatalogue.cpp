/*
 * Generates category files from fixed word lists and a seeded random engine. writeAll calls
 * writeCategory for each entry of the category table; that function starts a fresh Rng, has
 * makeRecord build one entry after another from makeTitle, makeNote and direct draws, and gathers
 * the encoded bytes in blocks before writing them. The helpers all advance the same Rng, so the
 * order and number of draws decide every later entry. The finished file takes its final name only
 * after all its bytes are written out.
 */
#include "BenchCatalogue.h"

#include "store/CategoryTable.h"
#include "store/Codepage.h"
#include "store/Record.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdio>
#include <random>

namespace {

// Words of titles: Italian and English as the magazine printed them, with the
// accented letters of the code page.
const char* const kNouns[] = {
    "Drago",      "Città",     "Leggenda", "Ombra",    "Furia",     "Viaggio",   "Notte",     "Signore",    "Pianeta",
    "Circuito",   "Battaglia", "Segreto",  "Regno",    "Orizzonte", "Tempesta",  "Missione",  "Rally",      "Guardiano",
    "Eco",        "Labirinto", "Castello", "Fortezza", "Impero",    "Galassia",  "Velocità",  "Libertà",    "Caffè",
    "Crociata",   "Spada",     "Corona",   "Isola",    "Torre",     "Abisso",    "Cavaliere", "Pilota",     "Squadra",
    "Campionato", "Tesoro",    "Mistero",  "Vendetta", "Destino",   "Frontiera", "Arena",     "Alba",       "Tramonto",
    "Robot",      "Fantasma",  "Knight",   "Empire",   "Quest",     "Legend",    "Racer",     "Commander",  "Warrior",
    "Shadow",     "Thunder",   "Storm",    "Kingdom",  "Dungeon",   "Striker",   "Soccer",    "Tennis",     "Golf",
    "Pinball",    "Tank",      "Fighter",  "Hunter",   "Château",   "Señor",     "Élite",     "Übermensch", "Façade",
    "Piñata",     "Crônica",   "Naïve",    "Fjörd",    "Søren"};
const char* const kAdjectives[] = {
    "di Vetro",    "del Zefiro", "Stellare",      "nel Deserto",   "di Fuoco",   "Perduto",   "delle Nebbie",
    "Infinito",    "Turbo",      "di Ghiaccio",   "Sommerso",      "Meccanico",  "del Drago", "Nero",
    "d'Acciaio",   "Lunare",     "Proibito",      "in Corsa",      "Oscuro",     "Eterno",    "Selvaggio",
    "Dimenticato", "Nascosto",   "Maledetto",     "Cromato",       "Supremo",    "Ribelle",   "Antico",
    "Glaciale",    "Perché no?", "di Mezzanotte", "sotto Assedio", "Più Forte",  "Extreme",   "Deluxe",
    "Unleashed",   "Reloaded",   "Gold",          "Tactics",       "Chronicles", "Arcade",    "Online",
    "à la Carte",  "über Alles", "Noir",          "Très Chic",     "Año Cero"};
const char* const kPlaces[] = {"Roma",      "Milano", "Torino",  "Napoli",  "Venezia", "Tokyo",   "Berlino", "Parigi",
                               "Atlantide", "Marte",  "Saturno", "Bologna", "Genova",  "Firenze", "Cagliari"};
// The suffixes carry their own leading space, because makeTitle appends them with no separator.
// Each of the 32 slots has the same chance, so repeating an entry raises its share: the first one
// fills six slots and comes up in about 6 titles of 32.
const char* const kSuffixes[] = {"",
                                 "",
                                 "",
                                 "",
                                 "",
                                 "",
                                 " 2",
                                 " 3",
                                 " II",
                                 " III",
                                 " IV",
                                 " 64",
                                 " '97",
                                 " '98",
                                 " 2000",
                                 " Gold",
                                 " Deluxe",
                                 " Special Edition",
                                 " Gold Edition",
                                 " - Demo",
                                 " - Demo giocabile",
                                 " (versione italiana)",
                                 " (patch 1.2)",
                                 " per Windows 95",
                                 " per DOS",
                                 " Plus",
                                 " - Livelli aggiuntivi",
                                 " + Editor",
                                 " - Trucchi",
                                 " - Soluzione completa",
                                 " [Shareware]",
                                 " Director's Cut"};
const char* const kHouses[] = {"Vetro Soft",         "Zefiro Interactive",    "Studio Brezza",    "Fulmine Games",
                               "Arcadia Bit",        "Nebula Works",          "Pixel Romano",     "Onda Media",
                               "Lucertola Software", "Cometa Entertainment",  "Idra Design",      "Gnomo Productions",
                               "Castoro Digitale",   "Maestrale Interactive", "Falco Multimedia", "Orsa Maggiore",
                               "Polaris Games",      "Tritone Labs",          "Crisalide",        "Scirocco Software",
                               "Aurora Publishing",  "Quadrifoglio",          "Bit & Byte",       "Élan Vital",
                               "Ludica Società",     "Sirena Studios"};
const char* const kSentences[] = {"Installazione dal CD, directory principale.",
                                  "Richiede una scheda 3D.",
                                  "Funziona anche in software con dettagli ridotti.",
                                  "Versione dimostrativa con due livelli giocabili.",
                                  "Patch ufficiale: corregge il salvataggio e aggiunge il supporto al joystick.",
                                  "Recensione completa con trucchi nel numero successivo.",
                                  "Servono almeno 16 MB di RAM e un Pentium 90.",
                                  "Il gioco è interamente in italiano, manuale compreso.",
                                  "Multigiocatore in rete locale fino a otto giocatori.",
                                  "Da avviare con il comando SETUP.EXE dalla cartella del gioco.",
                                  "La colonna sonora è su tracce audio del CD.",
                                  "Attenzione: sovrascrive i file di configurazione.",
                                  "Prezzo al lancio: 89.900 lire.",
                                  "Voto della redazione confermato dopo la prova della versione definitiva.",
                                  "Contiene un editor di livelli e tre mappe nuove.",
                                  "Perché funzioni serve DirectX 5 o più recente.",
                                  "Trucco: durante il gioco digitare la parola segreta per l'invulnerabilità.",
                                  "Sul CD anche il filmato d'introduzione in alta qualità.",
                                  "Compatibile con Windows 95 e Windows NT 4.0.",
                                  "Soluzione divisa in capitoli, con le mappe dei livelli più difficili."};

// The source of every choice in the catalogue. The C++ standard fixes the output of mt19937, so a
// given start yields the same numbers everywhere. Changing the length of a word list, or adding,
// dropping or reordering a draw, changes the entries generated from then on.
struct Rng {
    std::mt19937 engine;
    explicit Rng(unsigned start) : engine(start) {}
    // A number from 0 to n - 1; plain modulo is uniform enough here and gives
    // the same catalogue with every standard library.
    size_t below(size_t n) { return static_cast<size_t>(engine() % n); }
    // N is deduced from the array itself, so the index stays inside the list when words are added
    // or removed.
    template <size_t N>
    const char* pick(const char* const (&list)[N])
    {
        return list[below(N)];
    }
};

// Draws both nouns, the adjective and the place before choosing a pattern, even when the pattern
// leaves some unused. Every title therefore takes six draws: four words, the pattern and the
// suffix. Separate statements keep their order fixed, which operands of one expression would not.
QString makeTitle(Rng& rng)
{
    const QString noun = QString::fromUtf8(rng.pick(kNouns));
    const QString noun2 = QString::fromUtf8(rng.pick(kNouns));
    const QString adj = QString::fromUtf8(rng.pick(kAdjectives));
    const QString place = QString::fromUtf8(rng.pick(kPlaces));
    QString t;
    // The patterns also vary letter case: with the nouns Drago and Ombra, case 4 gives "DRAGO
    // Ombra" and case 5 "La drago e il ombra". The default branch takes the remaining value, 7.
    switch (rng.below(8)) {
    case 0: t = noun + QLatin1Char(' ') + adj; break;
    case 1: t = QStringLiteral("Il ") + noun + QLatin1Char(' ') + adj; break;
    case 2: t = noun + QStringLiteral(": ") + noun2 + QLatin1Char(' ') + adj; break;
    case 3: t = noun + QStringLiteral(" di ") + place; break;
    case 4: t = noun.toUpper() + QLatin1Char(' ') + noun2; break;
    case 5: t = QStringLiteral("La ") + noun.toLower() + QStringLiteral(" e il ") + noun2.toLower(); break;
    case 6: t = noun + QLatin1Char(' ') + noun2 + QLatin1Char(' ') + adj; break;
    default: t = adj + QStringLiteral(" - ") + noun + QStringLiteral(" a ") + place; break;
    }
    return t + QString::fromUtf8(rng.pick(kSuffixes));
}

QString makeNote(Rng& rng)
{
    QString note;
    // From 0 to 8 sentences; with 0 the note stays empty.
    const size_t sentences = rng.below(9);
    for (size_t i = 0; i < sentences; ++i) {
        // A separator is drawn only between sentences, and is a line break about one time in
        // three. Three sentences thus take six draws: the count, three sentences and two
        // separators.
        if (!note.isEmpty())
            note += rng.below(3) == 0 ? QStringLiteral("\n") : QStringLiteral(" ");
        note += QString::fromUtf8(rng.pick(kSentences));
    }
    return note;
}

// Each field takes its draws in statement order, so moving a line here changes the generated
// catalogue. position is the zero-based index of the entry in its file.
Record makeRecord(Rng& rng, int position)
{
    Record r;
    r.title = TitleField(Codepage::encode(makeTitle(rng)), position);
    r.number = static_cast<qint16>(1 + rng.below(120));
    r.vote = static_cast<qint16>(1 + rng.below(100));
    // The text is encoded first and fitted afterwards, so fitField receives code page bytes and
    // not QString characters. The note below follows the same order, with noteForStorage applied
    // while it is still a QString.
    r.publisher = fitField(Codepage::encode(QString::fromUtf8(rng.pick(kHouses))), kPublisherWidth);
    r.note = fitField(Codepage::encode(noteForStorage(makeNote(rng))), kNoteWidth);
    r.flag = rng.below(4) == 0 ? qint16(-1) : qint16(0);
    return r;
}

}  // namespace

namespace BenchCatalogue {

bool writeCategory(int cat, int records, const QString& path)
{
    const Category& c = category(cat);
    // Each category gets its own start, so its content does not depend on which others were
    // written before: category 0 starts at 19971031, category 2 at 19971031 + 15838 = 19986869.
    // Entries are generated in order, so a file of 32766 records holds the same entries as the
    // first 32766 of a full one.
    Rng rng(kSeed + 7919u * static_cast<unsigned>(cat));
    // The temporary file sits in the same folder as the target, which keeps the rename within one
    // file system. Until that rename, a failure leaves the existing category file as it was.
    const QString temp = path + QStringLiteral(".new");
    QFile f(temp);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block;
    block.reserve(5 << 20);
    for (int i = 0; i < records; ++i) {
        block += makeRecord(rng, i).encoded(c.layout);
        // Blocks are written once they reach 4194304 bytes, which they pass by less than one
        // record, so memory use does not grow with the number of records.
        if (block.size() >= (4 << 20)) {
            if (f.write(block) != block.size())
                return false;
            block.clear();
        }
    }
    // Writes what is left below the block size; an empty block passes, since 0 bytes written
    // equals its size. QFile buffers its writes, so an error such as a full disk may appear only
    // at the flush, which must therefore succeed before the rename.
    if (f.write(block) != block.size() || !f.flush())
        return false;
    f.close();
    // One step, so the category file is never missing or half written.
    return ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) == 0;
}

// Stops at the first category that fails and leaves the ones already written in place. An existing
// data folder is no error, since mkpath also succeeds then.
bool writeAll(const QString& folder, int records)
{
    const QString data = folder + QStringLiteral("/zibaldon");
    if (!QDir().mkpath(data))
        return false;
    for (const Category& c : CategoryTable())
        if (!writeCategory(c.panelIndex, records, data + QLatin1Char('/') + QLatin1String(c.fileName)))
            return false;
    return true;
}

}  // namespace BenchCatalogue
