// Add and modify through the real entry dialog.
#include "EditFixture.h"

#include "browse/TabStrip.h"
#include "dialogs/UpdateForm.h"
#include "support/FaultEnv.h"
#include "wording/Wording.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// What one showing of the entry dialog offered.
struct Offered {
    // Vote and publisher are also empty when the form kind has no such box, so an empty string
    // here does not tell a blank box from an absent one.
    QString heading, title, number, numberLabel, vote, publisher, note;
    bool flag = false;
};

// One showing: what the user types (null: leave as offered) and the button.
struct Typing {
    // An empty string is not the same as null: it clears the box, which the "" case of
    // NumbersAreRoundedHalfToEven needs.
    const char* title = nullptr;
    const char* number = nullptr;
    const char* vote = nullptr;
    const char* publisher = nullptr;
    const char* note = nullptr;
    int flag = -1;  // -1 leave, 0 clear, 1 tick
    bool ok = true;
};

// A test calls typing() with one step per expected showing, presses a button, then reads what each
// showing held from `offered`, where offered[i] belongs to steps[i]. The button click runs the
// dialog to its end, so results can be checked on the next line.
class Entry : public EditFixture {
protected:
    bool loadWithDialog()
    {
        if (!load())
            return false;
        form->updateForm();  // made now, so a notice it may give is not counted below
        messages.clear();
        return true;
    }

    // Each showing of the entry dialog types the next step; showings beyond
    // the script fail the test.
    void typing(std::vector<Typing> steps)
    {
        // Starting from empty keeps the indexes of `offered` in step with the new script. Results
        // of an earlier script are gone after this call, so check them first.
        offered.clear();
        // The handler runs after this method has returned, so it holds its own copy of the steps.
        // That copies the pointers in Typing but not their characters: the strings must live until
        // the button has been pressed.
        Modal::setDialogHandler([this, steps](QDialog* d) {
            auto* f = qobject_cast<UpdateForm*>(d);
            ASSERT_TRUE(f) << "not the entry dialog";
            const int k = form->state().CurrentFormKind;
            // The boxes are read before anything is typed, so this is what the command filled in
            // or, when the dialog comes back after a refusal, what the user had left there.
            Offered o;
            o.heading = f->frup(k)->title();
            o.title = f->txtuptitle(k)->text();
            o.number = f->txtupnumb(k)->text();
            o.numberLabel = f->labupnumb(k)->text();
            // The vote, publisher and flag boxes are null for form kinds that lack them, hence the
            // tests here and below.
            o.vote = f->txtupvoto(k) ? f->txtupvoto(k)->text() : QString();
            o.publisher = f->txtupcasa(k) ? f->txtupcasa(k)->text() : QString();
            o.note = f->txtupnote(k)->toPlainText();
            o.flag = f->chkup(k) && f->chkup(k)->isChecked();
            // Stored before the count is checked, so an unexpected showing is counted too. The
            // first showing makes the size 1 and therefore takes steps[0].
            offered.push_back(o);
            ASSERT_LE(offered.size(), steps.size()) << "dialog shown once more than expected";
            const Typing& t = steps[offered.size() - 1];
            if (t.title)
                f->txtuptitle(k)->setText(QString::fromUtf8(t.title));
            if (t.number)
                f->txtupnumb(k)->setText(QString::fromUtf8(t.number));
            // Typing is not guarded against a missing box as reading is: a step may set vote,
            // publisher or flag only for a category whose form has that box.
            if (t.vote)
                f->txtupvoto(k)->setText(QString::fromUtf8(t.vote));
            if (t.publisher)
                f->txtupcasa(k)->setText(QString::fromUtf8(t.publisher));
            if (t.note)
                f->txtupnote(k)->setPlainText(QString::fromUtf8(t.note));
            // Set after the vote, because typing a vote can tick or clear this box by itself; the
            // step's own flag must have the last word.
            if (t.flag >= 0)
                f->chkup(k)->setChecked(t.flag == 1);
            (t.ok ? f->okupdatebutt() : f->CancelUpdateButt())->click();
        });
    }

    std::vector<Offered> offered;
};

// ---- Add -------------------------------------------------------------------------

TEST_F(Entry, AddAppendsWithTheTagOfTheFormerCount)
{
    // Twelve records make the next tag a two-digit one: the new record is the 13th in the file and
    // carries 12, the count before it was added.
    QList<QByteArray> twelve;
    for (int i = 0; i < 12; ++i)
        twelve << "voce " + QByteArray::number(i);
    writeCategory(kReview, twelve);
    ASSERT_TRUE(loadWithDialog());
    struct Case {
        int cat;
        long long before;
        const char* tag;
    };
    // One category already has records and the other has none, where the first tag is 0. Both tags
    // fill nine bytes: a blank, the digits, then blanks.
    for (const Case& c : {Case{kReview, 12, " 12      "}, Case{kShareware, 0, " 0       "}}) {
        SCOPED_TRACE(c.tag);
        form->strip()->clickTab(c.cat);
        typing({{.title = "Nuovo", .number = "45", .note = "riga"}});
        press("UpdateButt");
        ASSERT_EQ(offered.size(), 1u);
        EXPECT_EQ(offered[0].heading, QString::fromUtf8(category(c.cat).addHeading));
        EXPECT_EQ(offered[0].numberLabel, QString::fromUtf8(category(c.cat).numberLabel));
        EXPECT_EQ(offered[0].title, QString());

        EXPECT_EQ(fileBytes(c.cat).size(), (c.before + 1) * category(c.cat).recordLength);
        // recordAt counts from 1, so the appended record is number before + 1: 13 for Review, 1
        // for Shareware.
        const Record r = recordAt(c.cat, static_cast<int>(c.before + 1));
        EXPECT_EQ(r.title, fitField("Nuovo", kTitleWidth) + c.tag);
        EXPECT_EQ(r.number, 45);
        EXPECT_EQ(r.note, fitField("riga", kNoteWidth));
        EXPECT_EQ(catalogue.RecordCount(c.cat), c.before + 1);
        EXPECT_FALSE(panel(c.cat)->hasSelection());
        EXPECT_TRUE(messages.empty());
        // Its list item leads back to the record.
        selectTitle(c.cat, "Nuovo");
        // The panel shows the number with a leading blank, unlike the entry dialog, which offers
        // it bare.
        EXPECT_EQ(panel(c.cat)->numberBox()->text(), QStringLiteral(" 45"));
    }
}

TEST_F(Entry, LastNumberCarriesAcrossAddsAndCategoriesNotModify)
{
    writeCategory(kReview, {"a"});
    ASSERT_TRUE(loadWithDialog());
    // Cancelled on purpose: the number typed is remembered even though no record is written.
    typing({{.title = "x", .number = "45", .ok = false}});
    press("UpdateButt");
    EXPECT_EQ(offered[0].number, QString());
    EXPECT_EQ(form->state().LastNumber, QStringLiteral("45"));
    EXPECT_EQ(recordsOnDisk(kReview), 1);

    // The remembered number belongs to the window and not to a category, so the next add offers 45
    // under another tab.
    form->strip()->clickTab(kDemo);
    typing({{.title = "d", .number = "46"}});
    press("UpdateButt");
    EXPECT_EQ(offered[0].number, QStringLiteral("45"));
    EXPECT_EQ(form->state().LastNumber, QStringLiteral("46"));

    form->strip()->clickTab(kReview);
    select(kReview, 0);
    // Modify stores 99 in the record but must leave the remembered 46 alone, or the next add would
    // offer a number from an old entry.
    typing({{.number = "99"}});
    press("modifybutt");
    EXPECT_EQ(form->state().LastNumber, QStringLiteral("46"));
}

TEST_F(Entry, NumbersAreRoundedHalfToEven)
{
    ASSERT_TRUE(loadWithDialog());
    struct Case {
        const char* text;
        qint16 value;
    };
    // A half goes to the even neighbour: 12.5 gives 12, 13.5 gives 14 and -2.5 gives -2. Text
    // after leading digits is ignored, and text without any number counts as 0. 32767 is the
    // largest value a field holds.
    const Case cases[] = {{"12.5", 12}, {"13.5", 14}, {"7a", 7}, {"abc", 0}, {"", 0}, {"-2.5", -2}, {"32767", 32767}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        typing({{.title = "t", .number = c.text, .vote = c.text}});
        press("UpdateButt");
        // Every case appends one record, so the number of records on disk is also the position of
        // the newest.
        const Record r = recordAt(kReview, static_cast<int>(recordsOnDisk(kReview)));
        EXPECT_EQ(r.number, c.value);
        EXPECT_EQ(r.vote, c.value);
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(Entry, TextsAreCutToTheirFields)
{
    ASSERT_TRUE(loadWithDialog());
    // Named variables, since the step keeps only pointers to their characters and the dialog reads
    // them later, during press().
    const QByteArray title(150, 't'), publisher(120, 'p');
    const QByteArray note = QByteArray(998, 'n') + "\nzz";  // the break takes the last two bytes
    typing({{.title = title.constData(), .publisher = publisher.constData(), .note = note.constData()}});
    press("UpdateButt");
    const Record r = recordAt(kReview, 1);
    EXPECT_EQ(r.title, QByteArray(141, 't') + TagBuffer(0));
    EXPECT_EQ(r.publisher, QByteArray(100, 'p'));
    // The single line break typed becomes CR LF: 998 + 2 bytes fill the 1000 of the field exactly,
    // and "zz" falls off.
    EXPECT_EQ(r.note, QByteArray(998, 'n') + "\r\n");
    EXPECT_EQ(listed(kReview), QStringList{QString(141, 't')});
}

TEST_F(Entry, FlagsAreMinusOneOrZero)
{
    ASSERT_TRUE(loadWithDialog());
    typing({{.title = "breve", .vote = "8", .flag = 1}});
    press("UpdateButt");
    // A ticked box is stored as -1, not 1; a record holding another nonzero value did not get it
    // from this box.
    EXPECT_EQ(recordAt(kReview, 1).flag, -1);
    form->strip()->clickTab(kDemo);
    typing({{.title = "demo", .flag = 0}});
    press("UpdateButt");
    EXPECT_EQ(recordAt(kDemo, 1).flag, 0);
}

TEST_F(Entry, AddGoesIntoANarrowedListUnselected)
{
    writeCategory(kReview, {"mela", "pera"});
    ASSERT_TRUE(loadWithDialog());
    // Clearing the model and putting back one title imitates a search result: the file still has
    // two records while the list shows one.
    model(kReview)->clear();
    model(kReview)->addTitle(TitleField("mela", 0));
    select(kReview, 0);
    // Two steps because the same script serves both presses below, one showing each.
    typing({{.title = "zucca"}, {.title = "zucca"}});
    press("UpdateButt");
    press("UpdateButt");
    EXPECT_EQ(listed(kReview), (QStringList{"mela", "zucca", "zucca"}));
    // The tags follow the record count in the file, 2 and then 3, not the row in the narrowed
    // list, which is 1 and then 2. A tag taken from the row would lead to the wrong record.
    EXPECT_EQ(model(kReview)->titleField(1), TitleField("zucca", 2));
    EXPECT_EQ(model(kReview)->titleField(2), TitleField("zucca", 3));
    EXPECT_EQ(selectedTitle(kReview), TitleField("mela", 0));
}

TEST_F(Entry, OutOfRangeNumberIsRefusedAndTheDialogShownAgain)
{
    writeCategory(kReview, {"a"});
    ASSERT_TRUE(loadWithDialog());
    const QByteArray before = fileBytes(kReview);

    // The second step types nothing and cancels, so offered[1] shows what survived the refusal.
    typing({{.title = "grande", .number = "40000", .vote = "-1e9"}, {.ok = false}});
    press("UpdateButt");
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1].title, QStringLiteral("grande"));
    EXPECT_EQ(offered[1].number, QStringLiteral("40000"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].icon, Modal::Icon::Exclamation);
    // The parts are checked one by one first, so that a failure names the missing piece; the whole
    // text follows. Both bad fields appear in a single message.
    for (const char* part : {"\"40000\"", "\"Numero ZQK\"", "\"-1e9\"", "\"Voto\"", "-32768", "32767"})
        EXPECT_TRUE(messages[0].text.contains(QLatin1String(part))) << part << messages[0].text.toStdString();
    EXPECT_EQ(messages[0].text,
              QStringLiteral("Il valore \"40000\" della casella \"Numero ZQK\" non si può salvare: deve essere "
                             "compreso fra -32768 e 32767.\nIl valore \"-1e9\" della casella \"Voto\" non si può "
                             "salvare: deve essere compreso fra -32768 e 32767.\n\nNulla è stato salvato: correggere "
                             "e riprovare."));
    EXPECT_EQ(fileBytes(kReview), before);
    // The number is remembered as typed, even when it was refused and the dialog then cancelled.
    EXPECT_EQ(form->state().LastNumber, QStringLiteral("40000"));

    // Corrected in the shown-again dialog, it is stored.
    messages.clear();
    // 32768 is one above the range and -32768 its lowest value, so the two steps test both edges.
    // The second step gives no title because the dialog kept "grande".
    typing({{.title = "grande", .number = "32768"}, {.number = "-32768", .vote = "1"}});
    press("UpdateButt");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(recordAt(kReview, 2).number, -32768);
    EXPECT_EQ(form->state().LastNumber, QStringLiteral("-32768"));

    // The same in modify: nothing written until it fits, then only that.
    messages.clear();
    // Taken afresh because the add above made the file two records long.
    const QByteArray two = fileBytes(kReview);
    selectTitle(kReview, "a");
    typing({{.vote = "70000"}, {.ok = false}});
    press("modifybutt");
    EXPECT_EQ(offered[1].vote, QStringLiteral("70000"));
    EXPECT_EQ(fileBytes(kReview), two);
}

TEST_F(Entry, CharactersTheCodePageLacksAreRefused)
{
    ASSERT_TRUE(loadWithDialog());
    // The euro sign has a place in the code page while Ω and ☃ have none, so one title tests both
    // outcomes. The emoji takes two UTF-16 units in a QString yet must be reported as one
    // character, U+1F600.
    typing({{.title = "Ωmega € ☃", .note = "ok 😀"}, {.ok = false}});
    press("UpdateButt");
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[1].title, QString::fromUtf8("Ωmega € ☃"));  // kept for correcting
    ASSERT_EQ(messages.size(), 1u);
    const QString text = messages[0].text;
    for (const char* part : {"\"Titolo\"", "Ω", "U+03A9", "☃", "U+2603", "\"Note\"", "U+1F600"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << " in " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("U+20AC")));
    EXPECT_EQ(text, QString::fromUtf8("La casella \"Titolo\" contiene caratteri che non si possono salvare: \"Ω\" "
                                      "(U+03A9), \"☃\" (U+2603).\nLa casella \"Note\" contiene caratteri che non "
                                      "si possono salvare: \"😀\" (U+1F600).\n\nNulla è stato salvato: correggere e "
                                      "riprovare."));
    EXPECT_EQ(recordsOnDisk(kReview), 0);

    messages.clear();
    typing({{.title = "Omega € ò", .note = "ok"}});
    press("UpdateButt");
    EXPECT_TRUE(messages.empty());
    // The euro sign is stored as byte 0x80 and ò as 0xF2, one byte each. The text takes 9 bytes,
    // and the two blanks after it show that the field is padded.
    EXPECT_EQ(recordAt(kReview, 1).title.left(11), QByteArray("Omega \x80 \xF2  "));
}

TEST_F(Entry, FullCategoryRefusesTheAdd)
{
    ASSERT_TRUE(loadWithDialog());
    // The file is filled after the window has loaded, so the refusal cannot rest on a count taken
    // at load time.
    writeFullCategory(kShareware, kMaxRecords);
    form->strip()->clickTab(kShareware);
    // The refusal has to come before the entry dialog opens, or the user would type an entry that
    // cannot be kept.
    noDialogExpected();
    press("UpdateButt");
    ASSERT_EQ(messages.size(), 1u);
    // The same words as the store's own refusal of an entry more.
    EXPECT_EQ(messages[0].text,
              QStringLiteral("La sezione Shareware contiene già 32767 elementi, il massimo possibile: "
                             "per aggiungerne altri occorre prima rimuoverne qualcuno."));
    EXPECT_EQ(messages[0].text, Wording::failure(catalogue.refuseFull(kShareware), Wording::Program::Window));
    EXPECT_EQ(fileBytes(kShareware).size(), qint64(kMaxRecords) * 1152);
}

// ---- Modify ------------------------------------------------------------------------

TEST_F(Entry, ModifyOffersTheEntryAndRewritesItInPlace)
{
    // The entry to modify is the middle one of three, so damage to the record before it or after
    // it would show.
    Record stored = fullRecord("Gioco", 1);
    stored.number = 12;
    stored.vote = -3;
    writeRecords(kReview, {fullRecord("primo", 0), stored, fullRecord("ultimo", 2)});
    ASSERT_TRUE(loadWithDialog());
    const QByteArray before = fileBytes(kReview);
    selectTitle(kReview, "Gioco");
    typing({{.note = "nuova\nnota"}});
    press("modifybutt");

    expectMessage(0, Modal::Icon::Question, "Discario", "Modificare\n\rGioco ?");
    ASSERT_EQ(offered.size(), 1u);
    const Offered& o = offered[0];
    EXPECT_EQ(o.heading, QStringLiteral("Modifica Review"));
    EXPECT_EQ(o.title, QStringLiteral("Gioco"));
    EXPECT_EQ(o.number, QStringLiteral("12"));
    EXPECT_EQ(o.numberLabel, QStringLiteral("Numero ZQK"));
    EXPECT_EQ(o.vote, QStringLiteral("-3"));
    EXPECT_EQ(o.publisher, QStringLiteral("Casa Editrice"));
    // The stored CR LF is offered as a plain line break and becomes CR LF again when the note is
    // saved.
    EXPECT_EQ(o.note, QStringLiteral("prima riga\nseconda riga"));
    EXPECT_TRUE(o.flag);

    Record expected = stored;
    expected.note = fitField("nuova\r\nnota", kNoteWidth);
    const QByteArray after = fileBytes(kReview);
    ASSERT_EQ(after.size(), before.size());
    // A Review record is 1256 bytes long: bytes 0-1255 and those from 2512 on must stay the same,
    // and only 1256-2511 may differ.
    EXPECT_EQ(after.left(1256), before.left(1256));
    EXPECT_EQ(after.mid(1256, 1256), expected.encoded(Layout::Review));
    EXPECT_EQ(after.mid(2512), before.mid(2512));
    EXPECT_FALSE(panel(kReview)->hasSelection());
}

TEST_F(Entry, ModifyKeepsTheBytesOfEveryFieldNotEdited)
{
    Record odd;
    // The length is passed explicitly, because without it the text would end at the NUL byte.
    odd.title = fitField(QByteArray("strano\0x", 8), kTitleWidth) + TagBuffer(0);
    odd.publisher = fitField(QByteArray("casa\0\x81\r", 7), kPublisherWidth);
    // Lone LF, lone CR, NUL and a tail of NUL bytes in place of blanks would not all survive a
    // trip through a text box. They stay only if an untouched field keeps its stored bytes.
    odd.note = fitField(QByteArray("solo LF\nNUL\0dopo\rCR\r\r\n", 23), kNoteWidth - 10) + QByteArray(10, '\0');
    odd.vote = 3;
    odd.flag = 1;  // neither -1 nor 0
    writeRecords(kReview, {odd});
    ASSERT_TRUE(loadWithDialog());
    select(kReview, 0);
    typing({{.number = "7"}});
    press("modifybutt");
    Record expected = odd;
    expected.number = 7;
    // The flag must still be 1: writing it back from the ticked box would turn it into -1.
    EXPECT_EQ(recordAt(kReview, 1), expected);

    // An edited note is stored as typed, CR LF between its lines.
    select(kReview, 0);
    typing({{.note = "a\nb"}});
    press("modifybutt");
    expected.note = fitField("a\r\nb", kNoteWidth);
    EXPECT_EQ(recordAt(kReview, 1), expected);
}

// Types letters and blanks into a box one key press at a time, so the
// dialog's key handlers see each key.
void typeKeys(QWidget* box, const QString& text)
{
    for (const QChar ch : text) {
        // For letters and the blank, Qt's key code equals the upper-case character code, while the
        // event's text keeps the case typed. Other keys, such as Enter, do not follow this rule
        // and need their own code.
        QKeyEvent press(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(box, &press);
    }
}

// The commands tell the dialog which category they edit: the note's number
// shortcut is on while an entry of Patch, Soluzioni or Cheats is modified,
// and off while adding and in every other category.
TEST_F(Entry, NumberShortcutOnlyWhileModifyingPatchSoluzioniOrCheats)
{
    // Every category gets one record, so that row 0 exists to be selected and modified under each
    // tab.
    for (const Category& c : CategoryTable())
        writeRecords(c.panelIndex, {fullRecord("voce", 0)});
    ASSERT_TRUE(loadWithDialog());
    for (const Category& c : CategoryTable()) {
        const bool shortcut = c.panelIndex == kPatch || c.panelIndex == kSoluzioni || c.panelIndex == kCheats;
        form->strip()->clickTab(c.panelIndex);
        for (const bool modify : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.categoryName << (modify ? " modify" : " add"));
            // Both are set again for every round: a cancelled add overwrites the remembered
            // number, and keys left in the history could count towards the next word.
            form->state().LastNumber = QStringLiteral("45");
            form->state().NoteKeyHistory.clear();
            select(c.panelIndex, 0);
            QString note;
            // The captures by reference hold because press() below runs the dialog while `note`
            // and `c` still exist; the next round installs a new handler.
            Modal::setDialogHandler([&](QDialog* d) {
                auto* f = qobject_cast<UpdateForm*>(d);
                ASSERT_TRUE(f) << "not the entry dialog";
                QPlainTextEdit* box = f->txtupnote(c.formKind);
                // Modify opens with the stored note, so the box is emptied to give both commands
                // the same start.
                box->clear();
                typeKeys(box, QStringLiteral("anche "));
                note = box->toPlainText();
                f->CancelUpdateButt()->click();
            });
            press(modify ? "modifybutt" : "UpdateButt");
            // With 45 remembered, "anche " typed while modifying a Patch entry ends as "anche 45";
            // where the shortcut is off the blank stays the last character.
            EXPECT_EQ(note, shortcut && modify ? QStringLiteral("anche 45") : QStringLiteral("anche "));
        }
    }
    EXPECT_EQ(messages.size(), size_t{kCategoryCount}) << "one confirmation per modify, nothing else";
}

TEST_F(Entry, ModifyOffersTheStoredFlagOverTheVoteRule)
{
    Record r = fullRecord("breve", 0);
    r.vote = 3;
    r.flag = 0;
    writeRecords(kReview, {r});
    ASSERT_TRUE(loadWithDialog());
    const QByteArray before = fileBytes(kReview);
    select(kReview, 0);
    // One step that types nothing and presses OK: neither opening nor saving may let the vote rule
    // replace the stored flag.
    typing({{}});
    press("modifybutt");
    EXPECT_FALSE(offered[0].flag);
    EXPECT_EQ(fileBytes(kReview), before);

    // Typing a vote the rule likes ticks the box, and that is stored.
    select(kReview, 0);
    typing({{.vote = "4"}});
    press("modifybutt");
    EXPECT_EQ(recordAt(kReview, 1).flag, -1);
    EXPECT_EQ(recordAt(kReview, 1).vote, 4);
}

TEST_F(Entry, ModifiedTitleResortsAndANarrowedListShowsAllAgain)
{
    writeCategory(kSpeciali, {"alfa", "beta", "gamma"});
    ASSERT_TRUE(loadWithDialog());
    form->strip()->clickTab(kSpeciali);
    model(kSpeciali)->clear();
    model(kSpeciali)->addTitle(TitleField("alfa", 0));

    // Cancelled: nothing changes, the list stays narrowed.
    select(kSpeciali, 0);
    // The cancel leaves the entry selected, which is why the second modify below needs no
    // select().
    typing({{.title = "zeta", .ok = false}});
    press("modifybutt");
    EXPECT_EQ(listed(kSpeciali), QStringList{"alfa"});
    EXPECT_TRUE(panel(kSpeciali)->hasSelection());

    typing({{.title = "zeta"}});
    press("modifybutt");
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0].heading, QStringLiteral("Modifica Speciali e varie"));
    // This category's form has no vote, publisher or flag box, so the handler recorded the
    // defaults.
    EXPECT_EQ(offered[0].vote, QString());
    EXPECT_EQ(offered[0].publisher, QString());
    EXPECT_FALSE(offered[0].flag);
    EXPECT_EQ(listed(kSpeciali), (QStringList{"beta", "gamma", "zeta"}));
    // Only the list is sorted anew. In the file the entry stays the first record and keeps tag 0,
    // though it is now shown last.
    EXPECT_EQ(recordAt(kSpeciali, 1).title, TitleField("zeta", 0));
    EXPECT_FALSE(panel(kSpeciali)->hasSelection());
}

TEST_F(Entry, ModifyWithNoChangesNothing)
{
    writeCategory(kReview, {"a"});
    ASSERT_TRUE(loadWithDialog());
    noDialogExpected();
    select(kReview, 0);
    // The answer is for the confirmation question, the one message counted below; after No the
    // entry dialog must not open.
    answers = {Modal::Answer::No};
    press("modifybutt");
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_TRUE(panel(kReview)->hasSelection());
}

TEST_F(Entry, SolutionsUseTheirOwnModifyLabel)
{
    writeCategory(kSoluzioni, {"s"});
    ASSERT_TRUE(loadWithDialog());
    form->strip()->clickTab(kSoluzioni);
    typing({{.ok = false}});
    press("UpdateButt");
    // Add and modify name the two numbers in opposite order in this category, so the two labels
    // must not be merged.
    EXPECT_EQ(offered[0].numberLabel, QStringLiteral("Numero Vetro CD / ZQK"));
    select(kSoluzioni, 0);
    typing({{.ok = false}});
    press("modifybutt");
    EXPECT_EQ(offered[0].numberLabel, QStringLiteral("Numero ZQK / Vetro CD"));
}

// ---- Failed writes ----------------------------------------------------------------

TEST_F(Entry, FailedWritesAreReportedAndChangeNothing)
{
    writeCategory(kReview, {"a", "b"});
    // The store writes through `env` and the window works on the store, so they are declared in
    // this order: C++ destroys them in reverse, the window first.
    FaultEnv env(Env::standard());
    Catalogue store(&env);
    Form1 window(&store);
    ASSERT_TRUE(window.Load());
    window.updateForm();
    messages.clear();
    const QByteArray before = fileBytes(kReview);
    struct Route {
        const char* button;
        int row;                // -1: no selection needed
        long long failingCall;  // the write of the record into its file, counted from O&K
    };
    for (const Route& r : {Route{"UpdateButt", -1, 9}, Route{"modifybutt", 1, 9}}) {
        SCOPED_TRACE(r.button);
        Modal::setDialogHandler([&](QDialog* d) {
            auto* f = qobject_cast<UpdateForm*>(d);
            ASSERT_TRUE(f);
            f->txtuptitle(0)->setText("nuovo");
            // Armed just before OK, so that calls made while loading or opening the dialog do not
            // count towards the ninth.
            env.arm(FaultEnv::Mode::FailOnce, r.failingCall);
            f->okupdatebutt()->click();
        });
        messages.clear();
        if (r.row >= 0) {
            QAbstractItemView* list = window.panel(kReview)->list();
            list->selectionModel()->select(window.panel(kReview)->model()->index(r.row),
                                           QItemSelectionModel::ClearAndSelect);
        }
        window.button(r.button)->click();
        EXPECT_TRUE(env.fired());
        ASSERT_GE(env.steps().size(), static_cast<size_t>(r.failingCall));
        // Calls count from 1, so the ninth is steps()[8] and the sixth, steps()[5], is the
        // directory sync. These two checks pin the failure to the intended write; if the store's
        // sequence of calls changes, the 9 in the routes must change with it.
        EXPECT_STREQ(env.steps()[static_cast<size_t>(r.failingCall) - 1], "write");
        EXPECT_STREQ(env.steps()[static_cast<size_t>(r.failingCall) - 4], "syncdir");  // after the commit record
        env.arm(FaultEnv::Mode::Off, 0);
        ASSERT_FALSE(messages.empty());
        // The last message is examined because modify has already asked its confirmation question.
        EXPECT_EQ(messages.back().icon, Modal::Icon::Critical);
        EXPECT_EQ(fileBytes(kReview), before);
        QStringList shown;
        for (int i = 0; i < window.panel(kReview)->model()->rowCount(); ++i)
            shown << DisplayTitle(window.panel(kReview)->model()->titleField(i));
        EXPECT_EQ(shown, (QStringList{"a", "b"}));
        // File, list and record count must all agree on the old state. The second route relies on
        // this too, since it selects row 1 and compares with the same bytes.
        EXPECT_EQ(store.RecordCount(kReview), 2);
    }
}

}  // namespace
