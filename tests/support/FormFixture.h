#pragma once
// A loaded main window on a temporary catalogue, with every message box
// answered by the test instead of a human.
#include "support/testdir.h"

#include "browse/CategoryPanel.h"
#include "browse/Form1.h"
#include "browse/TitleListModel.h"
#include "dialogs/Modal.h"
#include "store/Catalogue.h"
#include "support/FaultEnv.h"

#include <gtest/gtest.h>
#include <QList>
#include <deque>
#include <memory>

// Builds the bytes of a category file from titles, record i getting tag i.
QByteArray categoryFile(int cat, const QList<QByteArray>& titles, qint16 number = 1);

class FormFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes category files before load().
    void writeCategory(int cat, const QList<QByteArray>& titles);
    bool load();

    CategoryPanel* panel(int cat) const { return form->panel(cat); }
    TitleListModel* model(int cat) const { return form->panel(cat)->model(); }
    QStringList listed(int cat) const;  // display titles, in list order
    void select(int cat, int row);      // as a click on the row
    void selectTitle(int cat, const QByteArray& display);
    QByteArray fileBytes(int cat) const;
    // As when another window (null: another program) takes the activation;
    // headless, nothing else moves it.
    static void setActiveWindow(QWidget* window);

    // Answers for the next message boxes (Yes/No/Ok); unanswered ones get Ok/Yes.
    std::deque<Modal::Answer> answers;
    std::vector<Modal::Message> messages;

    TestDir dir;
    FaultEnv faults{Env::standard()};  // counts only, until a test arms it
    Catalogue catalogue{&faults};
    std::unique_ptr<Form1> form;
};
