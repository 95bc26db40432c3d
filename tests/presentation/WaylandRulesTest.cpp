// What the program does differently under Wayland, checked offscreen by
// pretending to be there; the real compositor is tests/wayland's.
#include "presentation/CaptionBar.h"
#include "presentation/WindowSystem.h"
#include "presentation/frmAbout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

class UnderWayland : public ::testing::Test {
protected:
    void SetUp() override { WindowSystem::pretendWayland(true); }
    void TearDown() override { WindowSystem::pretendWayland(false); }
};

TEST(CaptionBar, NothingOutsideWayland)
{
    WindowSystem::pretendWayland(false);
    QDialog dialog;
    dialog.setFixedSize(200, 100);
    EXPECT_EQ(CaptionBar::install(&dialog), nullptr);
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.size(), QSize(200, 100));
    EXPECT_EQ(dialog.contentsMargins(), QMargins());
}

// A dialog placed by hand keeps every child where it was below the bar and
// grows by the bar; Qt draws no title bar on it.
TEST_F(UnderWayland, HandPlacedDialogGrowsUnderTheBar)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Copia di Qualcosa"));
    dialog.setFixedSize(200, 100);
    auto* button = new QPushButton(&dialog);
    button->setGeometry(10, 70, 50, 25);
    CaptionBar* bar = CaptionBar::install(&dialog);
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(dialog.size(), QSize(200, 100 + CaptionBar::kHeight));
    EXPECT_EQ(button->geometry(), QRect(10, 70 + CaptionBar::kHeight, 50, 25));
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 200, CaptionBar::kHeight));
    EXPECT_EQ(dialog.contentsRect(), QRect(0, CaptionBar::kHeight, 200, 100));
}

// A laid-out dialog (a message box) gets the room as a margin and the bar
// follows its width.
TEST_F(UnderWayland, LaidOutDialogMakesRoomForTheBar)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(QStringLiteral("Selezionare prima un titolo!"));
    layout->addWidget(label);
    CaptionBar* bar = CaptionBar::install(&dialog);
    ASSERT_NE(bar, nullptr);
    dialog.resize(300, 120);
    dialog.show();
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 300, CaptionBar::kHeight));
    EXPECT_GE(label->y(), CaptionBar::kHeight);
}

// The main window is never hidden for the About box there: a window shown
// again would be placed anew. The box is modal to it instead.
TEST_F(UnderWayland, AboutLeavesTheMainWindowInPlace)
{
    QWidget main;
    main.show();
    frmAbout about(&main);
    EXPECT_EQ(about.windowModality(), Qt::WindowModal);
    EXPECT_EQ(about.size(), QSize(513, 417 + CaptionBar::kHeight));
    about.showAbout();
    EXPECT_TRUE(about.isVisible());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(QApplication::activeModalWidget() == &about);
    about.findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    EXPECT_FALSE(about.isVisible());
    EXPECT_TRUE(main.isVisible());
}

}  // namespace
