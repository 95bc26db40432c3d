/*
 * Drives a Form1 over a catalogue in a temporary folder: category files are written first, load()
 * reads them, and the other helpers act on the panels' lists and models. Message boxes go to a
 * handler that records each one and answers from a queue, first in, first out.
 */
#include "FormFixture.h"

#include "browse/CategoryList.h"
#include "store/Record.h"

#include <QApplication>
#include <QItemSelectionModel>

QByteArray categoryFile(int cat, const QList<QByteArray>& titles, qint16 number)
{
    QByteArray out;
    for (int i = 0; i < titles.size(); ++i) {
        Record r;
        r.title = TitleField(titles[i], i);
        r.number = number;
        r.note = fitField("note " + titles[i], kNoteWidth);
        out += r.encoded(category(cat).layout);
    }
    return out;
}

void FormFixture::SetUp()
{
    Modal::setMessageHandler([this](const Modal::Message& m) {
        messages.push_back(m);
        if (answers.empty())
            return m.buttons == Modal::Buttons::YesNo ? Modal::Answer::Yes : Modal::Answer::Ok;
        const Modal::Answer a = answers.front();
        answers.pop_front();
        return a;
    });
    form = std::make_unique<Form1>(&catalogue);
}

void FormFixture::TearDown()
{
    // The form goes first, while the handler, which captures this fixture, is still installed.
    form.reset();
    Modal::setMessageHandler({});
    Modal::setDialogHandler({});
}

void FormFixture::writeCategory(int cat, const QList<QByteArray>& titles)
{
    dir.writeData(QString::fromLatin1(category(cat).fileName), categoryFile(cat, titles));
}

bool FormFixture::load()
{
    return form->Load();
}

QStringList FormFixture::listed(int cat) const
{
    QStringList out;
    for (int i = 0; i < model(cat)->rowCount(); ++i)
        out << DisplayTitle(model(cat)->titleField(i));
    return out;
}

void FormFixture::select(int cat, int row)
{
    QAbstractItemView* list = panel(cat)->list();
    // ClearAndSelect drops any earlier selection; the current index is set separately because
    // selecting does not move it.
    list->selectionModel()->select(model(cat)->index(row), QItemSelectionModel::ClearAndSelect);
    list->setCurrentIndex(model(cat)->index(row));
}

void FormFixture::selectTitle(int cat, const QByteArray& display)
{
    // The first match wins, so of two equal display titles the upper row is selected. Without a
    // match the selection stays as it was and the test is marked failed, but goes on.
    for (int i = 0; i < model(cat)->rowCount(); ++i)
        if (DisplayTitleBytes(model(cat)->titleField(i)) == display) {
            select(cat, i);
            return;
        }
    ADD_FAILURE() << "not listed: " << display.constData();
}

QByteArray FormFixture::fileBytes(int cat) const
{
    return dir.readData(QString::fromLatin1(category(cat).fileName));
}

void FormFixture::setActiveWindow(QWidget* window)
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    QApplication::setActiveWindow(window);
    QT_WARNING_POP
}
