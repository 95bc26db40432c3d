// Files and typing that no user should produce but some will: every byte
// value in every text, NUL bytes, a huge pasted note. Nothing may crash, and
// nothing the user did not edit may change.
#include "EditFixture.h"

#include "browse/TabStrip.h"
#include "dialogs/UpdateForm.h"

#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

class BadInput : public EditFixture {
protected:
    // Opens the entry dialog of a command and lets `edit` act on it before O&K.
    void onEntry(const std::function<void(UpdateForm*, int)>& edit)
    {
        Modal::setDialogHandler([this, edit](QDialog* d) {
            auto* f = qobject_cast<UpdateForm*>(d);
            ASSERT_TRUE(f);
            edit(f, form->state().CurrentFormKind);
            f->okupdatebutt()->click();
        });
    }
};

// A Review record whose texts hold every byte value 0-255.
Record everyByte(long long pos)
{
    QByteArray all(256, '\0');
    for (int b = 0; b < 256; ++b)
        all[b] = static_cast<char>(b);
    Record r;
    r.title = fitField(all.left(141), kTitleWidth) + TagBuffer(pos);
    r.publisher = all.mid(156, 100);
    r.note = fitField(all + all + all.left(10), kNoteWidth);  // NUL, lone CR and LF included
    r.number = -1;
    r.vote = 32767;
    r.flag = 1;
    return r;
}

TEST_F(BadInput, ModifyWithoutEditingKeepsEveryByte)
{
    writeRecords(kReview, {everyByte(0), fullRecord("altro", 1)});
    ASSERT_TRUE(load());
    form->updateForm();
    const QByteArray before = fileBytes(kReview);
    for (int row = 0; row < model(kReview)->rowCount(); ++row) {
        select(kReview, row);  // the details show without trouble
        onEntry([](UpdateForm*, int) {});
        press("modifybutt");
        EXPECT_EQ(fileBytes(kReview), before) << "row " << row;
    }
}

TEST_F(BadInput, EditingOneFieldChangesOnlyItsBytes)
{
    writeRecords(kReview, {everyByte(0)});
    ASSERT_TRUE(load());
    form->updateForm();
    const QByteArray before = fileBytes(kReview);
    select(kReview, 0);
    onEntry([](UpdateForm* f, int k) { f->txtupnumb(k)->setText(QStringLiteral("12")); });
    press("modifybutt");
    QByteArray expected = before;
    expected[150] = 12;
    expected[151] = 0;
    EXPECT_EQ(fileBytes(kReview), expected);
}

TEST_F(BadInput, HugePastedNoteIsCutToItsField)
{
    ASSERT_TRUE(load());
    form->updateForm();
    messages.clear();
    onEntry([](UpdateForm* f, int k) {
        f->txtuptitle(k)->setText(QString(300, QLatin1Char('t')));
        f->txtupnote(k)->setPlainText(QString(100000, QLatin1Char('n')));
        f->txtupcasa(k)->setText(QString(500, QLatin1Char('c')));
    });
    press("UpdateButt");
    const Record r = recordAt(kReview, 1);
    EXPECT_EQ(r.title, QByteArray(141, 't') + TagBuffer(0));
    EXPECT_EQ(r.note, QByteArray(1000, 'n'));
    EXPECT_EQ(r.publisher, QByteArray(100, 'c'));
    EXPECT_EQ(fileBytes(kReview).size(), 1256);
    EXPECT_TRUE(messages.empty());
}

TEST_F(BadInput, EmptyAndOddFilesOpenWithoutHarm)
{
    // One odd file in each of four item categories.
    const struct {
        int cat;
        QByteArray bytes;
    } files[] = {
        {4, QByteArray()},                      // empty
        {5, QByteArray(700, 'x')},              // a partial record only
        {6, QByteArray(1152 * 3, '\0')},        // NUL bytes throughout, tags no numbers
        {7, QByteArray(1152 * 2 + 5, '\xFF')},  // every byte 0xFF
    };
    for (const auto& f : files)
        dir.writeData(QString::fromLatin1(category(f.cat).fileName), f.bytes);
    ASSERT_TRUE(load());
    for (const auto& f : files) {
        SCOPED_TRACE(f.cat);
        form->strip()->clickTab(f.cat);
        EXPECT_EQ(model(f.cat)->rowCount(), f.bytes.size() / 1152);
        for (int row = 0; row < model(f.cat)->rowCount(); ++row)
            select(f.cat, row);
        panel(f.cat)->findBox()->setText(QStringLiteral("x"));
        panel(f.cat)->findButton()->click();
        EXPECT_EQ(fileBytes(f.cat), f.bytes);
    }
}

}  // namespace
