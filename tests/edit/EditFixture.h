#pragma once
// The main window on a temporary catalogue, with helpers to run the editing
// commands and to answer the destination chooser and the entry dialog.
#include "support/FormFixture.h"

#include "browse/CategoryList.h"
#include "dialogs/MoveForm.h"
#include "edit/EditCommands.h"
#include "store/Record.h"

#include <QFile>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <functional>
#include <ostream>
#include <vector>

class EditFixture : public FormFixture {
protected:
    // The bytes of record n (from 1) of a category file, decoded.
    Record recordAt(int cat, int n) const
    {
        const QByteArray bytes = fileBytes(cat);
        const int len = category(cat).recordLength;
        return Record::decode(category(cat).layout, bytes.constData() + (n - 1) * len);
    }
    long long recordsOnDisk(int cat) const { return fileBytes(cat).size() / category(cat).recordLength; }

    void writeRecords(int cat, const QList<Record>& records)
    {
        QByteArray bytes;
        for (const Record& r : records)
            bytes += r.encoded(category(cat).layout);
        dir.writeData(QString::fromLatin1(category(cat).fileName), bytes);
    }

    // A category file of `count` records, cheaply: only its length is counted.
    void writeFullCategory(int cat, long long count)
    {
        QFile f(dir.dataPath(QString::fromLatin1(category(cat).fileName)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(count * category(cat).recordLength));
    }

    void press(const char* button) { form->button(button)->click(); }
    void popup(const char* item)
    {
        for (QAction* a : form->popupMenu()->actions())
            if (a->objectName() == QLatin1String(item)) {
                a->trigger();
                return;
            }
        ADD_FAILURE() << "no popup item " << item;
    }

    // The chooser will be answered by clicking mcbutt(i) for each i in turn,
    // as long as it is still on screen. Records each showing's caption.
    void chooserClicks(std::vector<int> buttons)
    {
        Modal::setDialogHandler([this, buttons](QDialog* d) {
            auto* chooser = qobject_cast<MoveForm*>(d);
            ASSERT_TRUE(chooser) << "not the chooser";
            chooserCaptions << chooser->windowTitle();
            chooser->show();
            for (int i : buttons) {
                if (!chooser->isVisible())
                    break;
                chooser->mcbutt(i)->click();
            }
            chooserStillOpen = chooser->isVisible();
        });
    }
    // Any dialog shown fails the test.
    void noDialogExpected()
    {
        Modal::setDialogHandler([](QDialog* d) { ADD_FAILURE() << "dialog shown: " << d->objectName().toStdString(); });
    }

    // Whether any item of the category list is selected, and which.
    QByteArray selectedTitle(int cat) const { return panel(cat)->selectedTitle(); }

    void expectMessage(size_t i, Modal::Icon icon, const QString& title, const QString& text) const
    {
        ASSERT_LT(i, messages.size());
        EXPECT_EQ(messages[i].icon, icon);
        EXPECT_EQ(messages[i].title, title);
        EXPECT_EQ(messages[i].text, text);
    }

    QStringList chooserCaptions;
    bool chooserStillOpen = false;
};

// Readable failures: a record's fields, texts trimmed.
inline void PrintTo(const Record& r, std::ostream* os)
{
    *os << "{title \"" << r.title.toStdString() << "\" number " << r.number << " vote " << r.vote << " publisher \""
        << r.publisher.trimmed().toStdString() << "\" note \"" << r.note.trimmed().toStdString() << "\" flag " << r.flag
        << "}";
}

// A record of any layout with every field set, so that mappings show.
inline Record fullRecord(const QByteArray& title, long long position)
{
    Record r;
    r.title = TitleField(title, position);
    r.number = 45;
    r.vote = 4;
    r.publisher = fitField("Casa Editrice", kPublisherWidth);
    r.note = fitField("prima riga\r\nseconda riga", kNoteWidth);
    r.flag = -1;
    return r;
}
