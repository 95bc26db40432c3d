// Every kind of failure, every recovery and every search result has words in
// both programs, with every subject filled in; the two programs say a
// problem the same way, the companion adding only its own next step.
#include "wording/Wording.h"

#include "store/CategoryTable.h"

#include <gtest/gtest.h>
#include <QRegularExpression>
#include <cerrno>

namespace {

// Loops over this array put each text to both programs; a test that names one program directly
// checks that one alone.
constexpr Wording::Program kPrograms[] = {Wording::Program::Window, Wording::Program::Companion};

// A text with a "%1" left over names a subject it did not fill in.
bool complete(const QString& text)
{
    // Matches a percent sign followed by a digit, so "50%" passes while "%1" or "%20" fails. A
    // text of nothing but whitespace fails as well.
    static const QRegularExpression placeholder(QStringLiteral("%[0-9]"));
    return !text.trimmed().isEmpty() && !text.contains(placeholder);
}

// GoogleTest prints a std::string as readable text, which a QString does not give by itself, so
// failure messages and traces go through here.
std::string shown(const QString& text)
{
    return text.toStdString();
}

// A failure of `kind` with every subject set, standing on a failed flush.
Status withEverySubject(Status::Kind kind, Status::Op op = Status::Op::Read)
{
    // The cause is a full failure of its own, with its own path and errno.
    // AFailureWithACauseSaysTheCauseToo builds the same status again and looks for its words, so
    // the operation, path and EIO must stay equal in both places.
    const Status cause = Status::system(Status::Op::FlushFolder, QStringLiteral("/dati/zibaldon"), EIO);
    // Fields a given kind does not mention are set all the same. A placeholder still standing in
    // the text then comes from the wording, not from a subject this helper forgot.
    return Status::failure(Status::Code::IOError, kind,
                           {.category = kDemo,
                            .path = QStringLiteral("/dati/zibaldon/Demo.dat"),
                            .count = kMaxRecords,
                            .number = 7,
                            .error = ENOSPC,
                            .op = op,
                            .node = Status::Node::Fifo,
                            .done = {kReview},
                            .pending = {kDemo, kPatch}},
                           cause);
}

TEST(Wording, EveryKindIsWordedInEachProgram)
{
    // Starts at 1 because success is no failure to word: Status::ok() is checked after the loop
    // and must give an empty text. The cast relies on the kinds being numbered without gaps up to
    // kKindCount - 1.
    for (int k = 1; k < Status::kKindCount; ++k) {
        const auto kind = static_cast<Status::Kind>(k);
        SCOPED_TRACE(k);
        for (const Wording::Program program : kPrograms) {
            const QString text = Wording::failure(withEverySubject(kind), program);
            EXPECT_TRUE(complete(text)) << shown(text);
        }
        // The same problem in the same words: the companion only adds.
        const QString window = Wording::failure(withEverySubject(kind), Wording::Program::Window);
        const QString companion = Wording::failure(withEverySubject(kind), Wording::Program::Companion);
        // The last character of the window's text is dropped before comparing, so the companion
        // may turn the closing mark into a joint. With "A." in the window, "A; then B." passes and
        // "C. A." does not.
        EXPECT_TRUE(companion.startsWith(window.left(window.size() - 1))) << shown(window) << "\n" << shown(companion);
    }
    EXPECT_TRUE(Wording::failure(Status::ok(), Wording::Program::Window).isEmpty());
    // A category full already, and one an import would fill past the most
    // it may hold: both with their counts.
    const Status full = Status::failure(Status::Code::TooLarge, Status::Kind::CategoryFull,
                                        {.category = kDemo, .count = kMaxRecords, .number = kMaxRecords + 1});
    // Here the category holds only 10 records and the import would bring it to kMaxRecords + 5, so
    // the text must name that total. QString::number writes plain digits, so a thousands separator
    // in the wording would fail both checks.
    const Status wouldBe = Status::failure(Status::Code::TooLarge, Status::Kind::CategoryFull,
                                           {.category = kDemo, .count = 10, .number = kMaxRecords + 5});
    EXPECT_TRUE(Wording::failure(full, Wording::Program::Window).contains(QString::number(kMaxRecords)));
    EXPECT_TRUE(Wording::failure(wouldBe, Wording::Program::Companion).contains(QString::number(kMaxRecords + 5)));
}

TEST(Wording, EverySystemCallHasItsOwnWords)
{
    QStringList seen;
    // The bound is the enumerator LockFolder itself, not a count. An operation added after it is
    // covered only once this bound is moved.
    for (int op = static_cast<int>(Status::Op::None); op <= static_cast<int>(Status::Op::LockFolder); ++op) {
        // Path and errno are the same on every turn, so two texts can differ only through the
        // operation. That is what makes the duplicate check below meaningful.
        const Status s = Status::system(static_cast<Status::Op>(op), QStringLiteral("/x/y"), ENOENT);
        const QString text = Wording::failure(s, Wording::Program::Window);
        SCOPED_TRACE(shown(text));
        EXPECT_TRUE(complete(text));
        // The path, and the system's own reason after it.
        EXPECT_TRUE(text.contains(QStringLiteral("\"/x/y\": ")));
        // The reason is asked of the system when the test runs, since its words depend on platform
        // and locale. Nothing may follow it, not even a full stop.
        EXPECT_TRUE(text.endsWith(QString::fromLocal8Bit(std::strerror(ENOENT))));
        EXPECT_FALSE(seen.contains(text)) << "two calls worded alike";
        seen << text;
    }
}

// Where a failure stands on another, the user reads both.
TEST(Wording, AFailureWithACauseSaysTheCauseToo)
{
    // The cause worded alone, by the same function, must appear unchanged inside the longer text.
    // The test therefore keeps holding when the words of the cause change.
    const QString cause = Wording::failure(
        Status::system(Status::Op::FlushFolder, QStringLiteral("/dati/zibaldon"), EIO), Wording::Program::Window);
    for (const Status::Kind kind : {Status::Kind::NotConfirmed, Status::Kind::PartlyReplaced,
                                    Status::Kind::LeftForNextOpen, Status::Kind::RecoveryUnsettled}) {
        const QString text = Wording::failure(withEverySubject(kind), Wording::Program::Window);
        EXPECT_TRUE(text.contains(cause)) << shown(text);
    }
    // The categories a half-made commit replaced and left, by name.
    const QString partly = Wording::failure(withEverySubject(Status::Kind::PartlyReplaced), Wording::Program::Window);
    // The punctuation tells the two lists apart: replaced categories end with a semicolon, those
    // left end the sentence. Names are joined by a comma in the order of `pending`, Demo before
    // Patch.
    EXPECT_TRUE(partly.contains(QStringLiteral(": Review;"))) << shown(partly);
    EXPECT_TRUE(partly.contains(QStringLiteral(": Demo, Patch."))) << shown(partly);
}

TEST(Wording, EveryRecoveryIsToldWithItsOperation)
{
    using Code = Journal::Operation::Code;
    // The order matters at one place: the check on the first version's words takes ops[8], the
    // last entry. An operation inserted before it shifts that index.
    const Journal::Operation ops[] = {
        {},
        {.code = Code::Add, .cat = kReview, .subject = "Titolo"},
        {.code = Code::Modify, .cat = kReview, .subject = "Titolo"},
        {.code = Code::Copy, .cat = kReview, .subject = "Titolo"},
        {.code = Code::Move, .cat = kReview, .to = kDemo, .subject = "Titolo"},
        {.code = Code::Remove, .cat = kReview, .subject = "Titolo"},
        {.code = Code::Import, .count = 1, .subject = "nuovi.csv"},
        {.code = Code::Renumber},
        {.phrase = "parole di una versione precedente"},
    };
    QStringList phrases;
    for (const Journal::Operation& op : ops) {
        const QString phrase = Wording::operation(op);
        // Only an operation that is none may have no words. The last entry sets a phrase and no
        // code, and must still not count as none, or its phrase would be expected empty here.
        EXPECT_TRUE(op.isNone() ? phrase.isEmpty() : complete(phrase)) << shown(phrase);
        EXPECT_FALSE(phrases.contains(phrase));
        phrases << phrase;
    }
    // A record of the first version is shown with its own words, as they are.
    EXPECT_EQ(Wording::operation(ops[8]), QStringLiteral("parole di una versione precedente"));

    using Outcome = Recovery::Outcome;
    // Four outcomes, nine operations, with and without leftovers: 72 recoveries, each built afresh
    // so nothing carries over from the one before.
    for (const Outcome outcome : {Outcome::Completed, Outcome::Undone, Outcome::Pending, Outcome::Corrupt}) {
        for (const Journal::Operation& op : ops) {
            for (const bool leftovers : {false, true}) {
                Recovery r;
                r.outcome = outcome;
                r.operation = op;
                r.categories = {kReview, kDemo};
                // Only Pending and Corrupt carry a failure. Completed and Undone keep the default
                // one, which the isOk() test further down uses to skip the check for its words.
                if (outcome == Outcome::Pending)
                    r.failure = Status::failure(Status::Code::Denied, Status::Kind::DataFolderNotWritable);
                if (outcome == Outcome::Corrupt)
                    r.failure = Status::failure(Status::Code::Corrupt, Status::Kind::RecordMismatch,
                                                {.path = QLatin1String(Journal::kFileName)});
                if (leftovers) {
                    r.leftovers = {QStringLiteral("~rev.dat")};
                    // Sizes are told in decimal megabytes with a point: 2500000 / 1000000 gives
                    // "2.5 MB", where division by 1048576 would give about 2.4.
                    r.leftoverBytes = 2500000;
                    r.leftoversRemoved = outcome != Outcome::Pending;
                }
                const QString text = Wording::recovery(r);
                SCOPED_TRACE(shown(text));
                EXPECT_TRUE(complete(text));
                EXPECT_TRUE(text.contains(Wording::operation(op)));
                // Checks both directions: the file and its size are named when there are
                // leftovers, and do not appear when there are none.
                EXPECT_EQ(text.contains(QStringLiteral("~rev.dat (2.5 MB)")), leftovers);
                if (!r.failure.isOk()) {
                    EXPECT_TRUE(text.contains(Wording::failure(r.failure, Wording::Program::Window)));
                }
            }
        }
    }
    EXPECT_TRUE(Wording::recovery(Recovery()).isEmpty());
}

TEST(Wording, SearchReportListsEveryCategoryWithMatches)
{
    SearchReport report;
    EXPECT_EQ(Wording::searchReport(report), QStringLiteral("Nessun elemento trovato!"));
    EXPECT_TRUE(Wording::searchUnread(report).isEmpty());
    report.matches[kReview] = 3;
    report.matches[kDemo] = -1;  // not read: not in the report
    report.unread = {kDemo};
    // The comparison is exact, so a category with no matches or with -1 must add no line. The
    // leading space and the CRLF line ends are part of the expected text.
    EXPECT_EQ(Wording::searchReport(report), QStringLiteral(" 3 elemento/i trovato/i nella sezione\r\n") +
                                                 category(kReview).searchSection() + QStringLiteral("\r\n"));
    const QString one = Wording::searchUnread(report);
    EXPECT_TRUE(complete(one) && one.contains(QStringLiteral(" Demo:"))) << shown(one);
    report.unread = {kDemo, kPatch};
    const QString two = Wording::searchUnread(report);
    EXPECT_TRUE(complete(two) && two.contains(QStringLiteral(" Demo, Patch:"))) << shown(two);
    // Compares only the openings, so the singular and plural forms must already differ within the
    // first 40 characters.
    EXPECT_NE(one.left(40), two.left(40));  // a plural of its own
}

TEST(Wording, CountsAgreeAndLongQuotesAreCut)
{
    EXPECT_EQ(Wording::counted(1, "riga", "righe"), QStringLiteral("1 riga"));
    // Zero takes the plural, as in Italian; only 1 takes the singular.
    EXPECT_EQ(Wording::counted(0, "riga", "righe"), QStringLiteral("0 righe"));
    EXPECT_EQ(Wording::counted(2, "riga", "righe"), QStringLiteral("2 righe"));
    EXPECT_EQ(Wording::quoted(u"breve"), QStringLiteral("\"breve\""));
    // Ten characters over the limit. The expected "70 caratteri" is the length of the whole text,
    // not of the part shown, and ties this test to a kQuotedChars of 60.
    const QString longText(Wording::kQuotedChars + 10, QLatin1Char('a'));
    EXPECT_EQ(Wording::quoted(longText), QLatin1Char('"') + QString(Wording::kQuotedChars, QLatin1Char('a')) +
                                             QStringLiteral("…\" (70 caratteri)"));
    // A surrogate pair at the cut is kept whole, not split.
    QString emoji = QString(Wording::kQuotedChars - 1, QLatin1Char('a')) + QString::fromUtf8("😀") +
                    QStringLiteral("zzz");
    const QString cut = Wording::quoted(emoji);
    // The emoji takes two UTF-16 units, at positions 60 and 61, so a cut after 60 would leave its
    // first half, 0xD83D, alone. The quote must instead stop after the 59 letters and leave the
    // emoji out entirely.
    EXPECT_FALSE(cut.contains(QChar(0xD83D)));
    EXPECT_TRUE(cut.startsWith(QLatin1Char('"') + QString(Wording::kQuotedChars - 1, QLatin1Char('a')) +
                               QString::fromUtf8("…")));
}

}  // namespace
