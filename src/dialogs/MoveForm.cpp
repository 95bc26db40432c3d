/*
 * Lays out the chooser from a table and turns each showing into one answer. choose() stores the
 * callback, sets pending_ and blocks in Modal::exec(); a click goes to mcbutt_Click(), which asks
 * the callback and, if it agrees, records the category and hides the dialog, so that choose() can
 * return. pending_ marks a showing still without an answer, and the ways out by button, Esc or
 * close all clear it through finish().
 */
#include "MoveForm.h"

#include "Modal.h"
#include "presentation/Artwork.h"
#include "presentation/CaptionBar.h"
#include "presentation/Twips.h"
#include "presentation/WindowSystem.h"
#include "store/CategoryTable.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace {

// The buttons fill the form exactly to its right and bottom edges: 5040 + 1695 = 6735 and 2400 +
// 495 = 2895.
constexpr int kWidthTwips = 6735;
constexpr int kHeightTwips = 2895;

struct Place {
    int left, top, width, height;
};

// mcbutt(0) "Annulla", then one per category by TabNumber: four rows of four
// overlapping by 15 twips, then two double-width buttons.
constexpr Place kPlaces[kCategoryCount + 1] = {
    {3360, 2400, 3375, 495},  // 0 "Annulla"
    {0, 480, 1695, 495},     {1680, 480, 1695, 495},  {3360, 480, 1695, 495},  {5040, 480, 1695, 495},
    {0, 960, 1695, 495},     {1680, 960, 1695, 495},  {3360, 960, 1695, 495},  {5040, 960, 1695, 495},
    {0, 1440, 1695, 495},    {1680, 1440, 1695, 495}, {3360, 1440, 1695, 495}, {5040, 1440, 1695, 495},
    {0, 1920, 1695, 495},    {1680, 1920, 1695, 495}, {3360, 1920, 1695, 495}, {5040, 1920, 1695, 495},
    {0, 2400, 3375, 495},
};

}  // namespace

MoveForm::MoveForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("MoveForm"));
    setWindowTitle(QStringLiteral("Spostamento di "));
    // A caption but no system menu and no window buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(px(kWidthTwips), px(kHeightTwips));

    auto* label = new QLabel(QStringLiteral("Selezionare l'area di destinazione."), this);
    label->setObjectName(QStringLiteral("Label1"));
    label->setAlignment(Qt::AlignCenter);
    label->setGeometry(twipRect(0, 60, kWidthTwips, 315));
    label->setFont(programFont(QStringLiteral("Franklin Gothic Demi"), 12, false, true));

    const QFont buttonFont = programFont(QStringLiteral("Franklin Gothic Demi"), 9.75, false, true);
    for (int i = 0; i <= kCategoryCount; ++i) {
        const Place& p = kPlaces[i];
        const bool cancelButton = i == kCancel;
        // Button numbers run one ahead of the PanelIndex, since 0 is taken by "Annulla": button 17
        // is category(16).
        const QString name = cancelButton ? QStringLiteral("Annulla") : category(i - 1).name();
        auto* b = new QPushButton(cancelButton ? chooserCaption(name) : category(i - 1).chooserCaption(), this);
        b->setObjectName(QStringLiteral("mcbutt(%1)").arg(i));
        b->setGeometry(twipRect(p.left, p.top, p.width, p.height));
        b->setFont(buttonFont);
        b->setAccessibleName(name);  // without the blanks that make room for the icon
        connect(b, &QPushButton::clicked, this, [this, i] { mcbutt_Click(i); });
        buttons_[static_cast<size_t>(i)] = b;

        // The icon lies over the button's blanks and lets clicks through to it.
        auto* pict = new QLabel(b);
        pict->setObjectName(QStringLiteral("mcpict(%1)").arg(cancelButton ? 20 : i));
        pict->setGeometry(twipRect(120, 120, 255, 255));
        pict->setPixmap(Artwork::chooserIcon(i));
        pict->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    CaptionBar::install(this);
}

int MoveForm::choose(const QString& caption, const Pick& pick)
{
    pick_ = pick;
    setWindowTitle(caption);
    // Wayland does not let a client place its own top-level window, so centring is left to the
    // compositor there.
    if (const QScreen* s = screen(); s && !WindowSystem::isWayland())
        move(s->availableGeometry().center() - rect().center());
    // Both are reset before the dialog runs, as a click during exec() is ignored unless pending_
    // is set.
    chosen_ = -1;
    pending_ = true;
    Modal::exec(this);
    if (pending_)  // hidden without an answer: that is no destination
        cancel();
    // Drops the callback, so whatever it captured is not held until the next showing.
    pick_ = {};
    return chosen_;
}

void MoveForm::mcbutt_Click(int index)
{
    // A click that comes when no answer is awaited must not run the callback or change the result.
    if (!pending_)
        return;
    if (index == kCancel) {
        cancel();
        return;
    }
    if (index < 1 || index > kCategoryCount)
        return;
    const int cat = index - 1;
    // A refused pick leaves pending_ set and the dialog up; an empty callback counts as a refusal.
    if (!pick_ || !pick_(cat))
        return;
    chosen_ = cat;
    finish();
}

void MoveForm::cancel()
{
    chosen_ = -1;
    finish();
}

void MoveForm::finish()
{
    // Cleared before hiding, so a close or reject from here on cannot overwrite chosen_.
    pending_ = false;
    hide();
}

void MoveForm::closeEvent(QCloseEvent* event)
{
    // Closed by the window system (or the program ending): never a destination.
    if (pending_)
        cancel();
    event->accept();
}

// Esc arrives here. Hiding is enough to end exec(), and the answer travels in chosen_, not in the
// dialog's result code.
void MoveForm::reject()
{
    if (pending_)
        cancel();
    else
        hide();
}
