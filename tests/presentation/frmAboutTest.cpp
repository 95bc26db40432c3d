/*
 * Checks the About box: its exact text, its layout, and the way it takes turns with the main
 * window. showAbout() hides the main window and shows the box, and each way of leaving reverses
 * that. The text is kept with LF CR between lines, while the label gets a version with plain LF,
 * so the two are compared separately.
 */
#include "presentation/frmAbout.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include <functional>

namespace {

TEST(frmAbout, TextIsEightLinesJoinedByLfCr)
{
    // Two of the eight lines are empty, and the last has no separator after it, which gives the
    // seven pairs counted below.
    const QString expected = QStringLiteral(
        "L'indice di ZEFIRO PLAY - Discario v9.0\n\r"
        "\n\r"
        "Un programma del Discario project\n\r"
        "\n\r"
        "Discario project, Via dell'Esempio 1, 00000 Nessuna Citt\u00e0\n\r"
        "Tel./fax 000 0000000\n\r"
        "Home Page: https://discario.invalid, e-mail: info@discario.invalid\n\r"
        "IRC channel on irc.discario.invalid: #discario (nick: discario)");
    const QString text = frmAbout::aboutText();
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.split(QStringLiteral("\n\r")).size(), 8);
    EXPECT_EQ(text.count(QLatin1Char('\n')), 7);
    EXPECT_EQ(text.count(QLatin1Char('\r')), 7);
    // Each LF must have a CR right behind it. Since there are seven of both, this also rules out a
    // CR standing alone, which the counts by themselves would let through.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('\n')) {
            EXPECT_EQ(text.mid(i, 2), QStringLiteral("\n\r")) << "at " << i;
        }
    }
    EXPECT_FALSE(text.endsWith(QLatin1Char('\r')));
}

TEST(frmAbout, LooksAsLaidOut)
{
    QWidget main;
    frmAbout about(&main);
    EXPECT_EQ(about.objectName(), QStringLiteral("frmAbout"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("About... Discario"));
    EXPECT_EQ(about.size(), QSize(513, 417));
    const Qt::WindowFlags flags = about.windowFlags();
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(about.isModal());

    auto* ok = about.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("Ritorna"));
    EXPECT_TRUE(ok->isDefault());
    EXPECT_EQ(ok->geometry(), QRect(428, 384, 76, 25));
    auto* label = about.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->geometry(), QRect(8, 248, 497, 161));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::white));
    EXPECT_NE(about.findChild<QLabel*>(QStringLiteral("Image1")), nullptr);
    EXPECT_NE(about.findChild<QWidget*>(QStringLiteral("Shape1")), nullptr);
}

// The key goes to the dialog itself, whatever has the focus. QDialog turns Return and Enter into a
// click on the default button and Escape into a rejection, so cmdOK has to be the default for two
// of the ways out to work.
void press(QWidget& widget, int key)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(&widget, &down);
    QApplication::sendEvent(&widget, &up);
}

// Enter, Esc and the button all return to the main window; the text is built
// on the first showing only and shown with one line break per LF CR pair.
TEST(frmAbout, EveryWayOutReturnsToTheMainWindow)
{
    QWidget main;
    main.show();
    frmAbout about(&main);
    auto* ok = about.findChild<QPushButton*>(QStringLiteral("cmdOK"));
    auto* label = about.findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(ok, nullptr);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(about.textBuilds(), 0);

    // The lambdas hold references to the same box and button, so the ways run one after another on
    // one dialog. That is what lets the build counter show that later showings reuse the text.
    const std::function<void()> ways[] = {
        [&] { press(about, Qt::Key_Return); },
        [&] { press(about, Qt::Key_Escape); },
        [&] { press(about, Qt::Key_Enter); },
        [&] { ok->click(); },
    };
    int way = 0;
    for (const auto& leave : ways) {
        SCOPED_TRACE(way++);
        about.showAbout();
        ASSERT_TRUE(about.isVisible());
        // Checked before leaving: if the main window had stayed visible, the check after leave()
        // would pass without proving that it was brought back.
        ASSERT_FALSE(main.isVisible());
        EXPECT_EQ(about.textBuilds(), 1);
        EXPECT_EQ(about.text(), frmAbout::aboutText());

        leave();
        EXPECT_FALSE(about.isVisible());
        EXPECT_TRUE(main.isVisible());
    }

    // The expected label text is derived from the stored text by turning each pair into one LF.
    // After four showings the counter must still be 1.
    QString shown = frmAbout::aboutText();
    shown.replace(QStringLiteral("\n\r"), QStringLiteral("\n"));
    EXPECT_EQ(label->text(), shown);
    EXPECT_FALSE(label->text().contains(QLatin1Char('\r')));
    EXPECT_EQ(about.textBuilds(), 1);
}

}  // namespace
