/*
 * Draws a button as a bevel of eight lines around a QLabel, and reports its changes and events to
 * an optional site. Mouse input over the control itself and over the label, caught by eventFilter,
 * meets in handleMouse, which raises the site's events and switches the bevel. drawRaised and
 * drawPressed only store line positions in m_lines and ask for a repaint; paintEvent draws them
 * later. The label holds the caption and font, so those properties are read from it. A new size,
 * font, alignment or caption runs layoutControl, which also puts the bevel back to raised.
 */
#include "Quietkeyutt.h"

#include "OleColor.h"
#include "QuietkeyuttAccessible.h"
#include "quietkey/Hosting.h"
#include "quietkey/IControlSite.h"
#include "quietkey/PropertyBag.h"
#include "quietkey/Quietkeyutton.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <utility>

namespace quietkey {

namespace {

// Live controls, counted up in the constructor and down in the destructor. A plain int is enough
// because widgets belong to the GUI thread.
int g_instances = 0;

// load and save both use these defaults. A value equal to its default is left out of the bag, so
// the two must agree or it would come back changed.
constexpr int DefaultAlignment = 2;
constexpr qint16 CustomPointer = 99;
const QString DefaultCaption = QStringLiteral("Caption");
constexpr QSize DesignSize(100, 36);

// Where each line takes its colour, in LineId order.
constexpr std::array<QPalette::ColorRole, 8> LineRoles = {
    QPalette::Midlight, QPalette::Midlight,  // Line1O, Line1N: 3-D light
    QPalette::Shadow,   QPalette::Shadow,    // Line1E, Line1S: 3-D dark shadow
    QPalette::Light,    QPalette::Light,     // Line2O, Line2N: 3-D highlight
    QPalette::Dark,     QPalette::Dark,      // Line2E, Line2S: 3-D shadow
};

// Adds up the codes of the buttons in the set: left and right together give 3. Presses and
// releases pass one button, moves pass those held down.
qint16 buttonCode(Qt::MouseButtons buttons)
{
    qint16 code = 0;
    if (buttons & Qt::LeftButton)
        code |= LeftButton;
    if (buttons & Qt::RightButton)
        code |= RightButton;
    if (buttons & Qt::MiddleButton)
        code |= MiddleButton;
    return code;
}

qint16 shiftCode(Qt::KeyboardModifiers modifiers)
{
    qint16 code = 0;
    if (modifiers & Qt::ShiftModifier)
        code |= ShiftMask;
    if (modifiers & Qt::ControlModifier)
        code |= CtrlMask;
    if (modifiers & Qt::AltModifier)
        code |= AltMask;
    return code;
}

Qt::CursorShape cursorShape(qint16 pointer)
{
    switch (pointer) {
    case 2: return Qt::CrossCursor;
    case 3: return Qt::IBeamCursor;
    case 5:
    case 15: return Qt::SizeAllCursor;
    case 6: return Qt::SizeBDiagCursor;
    case 7: return Qt::SizeVerCursor;
    case 8: return Qt::SizeFDiagCursor;
    case 9: return Qt::SizeHorCursor;
    case 10: return Qt::UpArrowCursor;
    case 11: return Qt::WaitCursor;
    case 12: return Qt::ForbiddenCursor;
    case 13: return Qt::BusyCursor;
    case 14: return Qt::WhatsThisCursor;
    default: return Qt::ArrowCursor;
    }
}

// Draws the pixels from line.p1() up to, not including, line.p2(). The bevel
// lines are all horizontal or vertical.
void drawHalfOpen(QPainter& painter, const QLine& line)
{
    // Steps one pixel back from the end point, because QPainter draws both ends of a line. From
    // (0, 0) to (0, 35) the step is (0, 1) and the last pixel drawn is (0, 34).
    const QPoint step(line.dx() > 0 ? 1 : line.dx() < 0 ? -1 : 0, line.dy() > 0 ? 1 : line.dy() < 0 ? -1 : 0);
    if (step.isNull())
        return;
    painter.drawLine(line.p1(), line.p2() - step);
}

}  // namespace

Quietkeyutt::Quietkeyutt(QWidget* parent, IControlSite* site)
    : QWidget(parent), m_site(site), m_label(new QLabel(DefaultCaption, this)), m_foreColor(OleColor::ButtonText)
{
    ++g_instances;
    QuietkeyuttAccessible::install();
    // Neither the control nor its label ever takes the focus, and a top-level
    // control does not activate its window when shown.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setMouseTracking(true);

    m_label->setObjectName(QStringLiteral("lblCaption"));
    m_label->setFocusPolicy(Qt::NoFocus);
    // Tracking is needed on the label as well as on the control, or moves with no button held
    // would be lost over the caption.
    m_label->setMouseTracking(true);
    m_label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The height of 13 lasts: layoutControl changes the label's position and width but passes its
    // height on.
    m_label->setGeometry(8, 12, 81, 13);
    m_label->setFont(ambientFont());
    m_label->installEventFilter(this);
    applyForeColor();

    // Resizing a hidden widget puts off its resize event until it is shown, so the first layout is
    // done by hand.
    resize(DesignSize);
    layoutControl();
}

Quietkeyutt::~Quietkeyutt()
{
    // The label outlives this part of the object while QWidget deletes its children.
    m_label->removeEventFilter(this);
    --g_instances;
}

int Quietkeyutt::instanceCount()
{
    return g_instances;
}

quint32 Quietkeyutt::foreColor() const
{
    return m_foreColor;
}

void Quietkeyutt::setForeColor(quint32 color)
{
    m_foreColor = color;
    applyForeColor();
    report("ForeColor");
}

bool Quietkeyutt::enabled() const
{
    // The control's own state, whatever its host's state is.
    return !testAttribute(Qt::WA_ForceDisabled);
}

void Quietkeyutt::setEnabled(bool enabled)
{
    QWidget::setEnabled(enabled);
    report("Enabled");
}

QFont Quietkeyutt::font() const
{
    return m_label->font();
}

void Quietkeyutt::setFont(const QFont& font)
{
    // Only the label gets the font; the control's own QWidget font is left as it is.
    m_label->setFont(font);
    report("Font");
    layoutControl();
}

int Quietkeyutt::alignment() const
{
    return m_alignment;
}

int Quietkeyutt::setAlignment(int alignment)
{
    if (alignment < 0 || alignment > 2)
        return ErrorInvalidPropertyValue;
    m_alignment = alignment;
    report("Alignment");
    layoutControl();
    return 0;
}

QString Quietkeyutt::caption() const
{
    return m_label->text();
}

void Quietkeyutt::setCaption(const QString& caption)
{
    m_label->setText(caption);
    report("Caption");
    layoutControl();
    // Tells assistive tools that the name changed, after the label already holds the new text.
    QAccessibleEvent renamed(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&renamed);
}

quintptr Quietkeyutt::hDC() const
{
    return 0;
}

quintptr Quietkeyutt::hWnd() const
{
    // Unlike winId(), this does not create a native window just because someone asked.
    return internalWinId();
}

QPixmap Quietkeyutt::mouseIcon() const
{
    return m_mouseIcon;
}

void Quietkeyutt::setMouseIcon(const QPixmap& icon)
{
    m_mouseIcon = icon;
    applyMousePointer();
    report("MouseIcon");
}

qint16 Quietkeyutt::mousePointer() const
{
    return m_mousePointer;
}

void Quietkeyutt::setMousePointer(qint16 pointer)
{
    m_mousePointer = pointer;
    applyMousePointer();
    report("MousePointer");
}

QWidget* Quietkeyutt::widget()
{
    return this;
}

const QWidget* Quietkeyutt::widget() const
{
    return this;
}

// Font and MouseIcon go through their setters and so report a change to the site while loading;
// the other properties are set without a notice.
void Quietkeyutt::load(const PropertyBag& bag)
{
    m_foreColor = bag.read(QStringLiteral("ForeColor"), OleColor::ButtonText).toUInt();
    applyForeColor();
    QWidget::setEnabled(bag.read(QStringLiteral("Enabled"), true).toBool());
    const QVariant font = bag.read(QStringLiteral("Font"), ambientFont());
    if (font.typeId() == QMetaType::QFont) {
        setFont(font.value<QFont>());
    } else {
        // The text form of a bag keeps a font as its QFont::toString().
        QFont parsed = ambientFont();
        parsed.fromString(font.toString());
        setFont(parsed);
    }
    // Saved data is taken as it was saved, without the range check of a write.
    m_alignment = bag.read(QStringLiteral("Alignment"), DefaultAlignment).toInt();
    m_label->setText(bag.read(QStringLiteral("Caption"), DefaultCaption).toString());
    // This applies the new icon with the pointer value from before; the call at the end settles
    // the cursor once both are loaded.
    setMouseIcon(bag.read(QStringLiteral("MouseIcon")).value<QPixmap>());
    m_mousePointer = static_cast<qint16>(bag.read(QStringLiteral("MousePointer"), 0).toInt());
    applyMousePointer();
}

void Quietkeyutt::save(PropertyBag& bag) const
{
    bag.write(QStringLiteral("ForeColor"), m_foreColor, OleColor::ButtonText);
    bag.write(QStringLiteral("Enabled"), enabled(), true);
    // A font equal to the host's is not saved, so the control takes up whatever font its host has
    // at the next load.
    bag.write(QStringLiteral("Font"), font(), ambientFont());
    bag.write(QStringLiteral("Alignment"), m_alignment, DefaultAlignment);
    bag.write(QStringLiteral("Caption"), caption(), DefaultCaption);
    // A null picture is passed as an invalid QVariant, which equals the default and drops the
    // entry.
    bag.write(QStringLiteral("MouseIcon"), m_mouseIcon.isNull() ? QVariant() : QVariant(m_mouseIcon), QVariant());
    bag.write(QStringLiteral("MousePointer"), int(m_mousePointer), 0);
}

bool Quietkeyutt::pressed() const
{
    return m_pressed;
}

// Raises Click alone: no mouse events go out and the bevel does not move.
void Quietkeyutt::press()
{
    if (isEnabled())
        raiseEvent(Quietkeyutton::Click);
}

QLine Quietkeyutt::lineEnds(LineId line) const
{
    return m_lines[static_cast<std::size_t>(line)];
}

QSize Quietkeyutt::sizeHint() const
{
    return DesignSize;
}

void Quietkeyutt::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        // The colour belongs to the index, not to the place. drawPressed swaps places in m_lines,
        // so the same loop paints both looks.
        painter.setPen(palette().color(LineRoles[i]));
        drawHalfOpen(painter, m_lines[i]);
    }
}

void Quietkeyutt::resizeEvent(QResizeEvent*)
{
    layoutControl();
}

void Quietkeyutt::changeEvent(QEvent* event)
{
    // System colours are looked up in the control's palette, so the label's colour has to be
    // worked out again. This sets the label's palette, not the control's, and so does not bring
    // the event back here.
    if (event->type() == QEvent::PaletteChange)
        applyForeColor();
    QWidget::changeEvent(event);
}

void Quietkeyutt::layoutControl()
{
    const int w = width();
    const int h = height();
    const int labelHeight = m_label->height();
    // Centres the label, then lifts it by 3% of the height. At height 36 with a label of 13 that
    // is 11.5 - 1.08 = 10.42, so y is 10.
    m_label->move(m_label->x(), static_cast<int>(std::lround((h - labelHeight) / 2.0 - 0.03 * h)));
    drawRaised();
    // The caption stays at a fixed left over the width less 5 and is centred
    // within the label, whatever the Alignment value.
    m_label->setGeometry(3, m_label->y(), w - 5, labelHeight);
}

void Quietkeyutt::measure()
{
    m_width = width();
    m_height = height();
}

void Quietkeyutt::drawRaised()
{
    measure();
    const int w = m_width;
    const int h = m_height;
    // End points are excluded, which decides who owns the corners. At 100 by 36, Line1N covers x 0
    // to 98 and leaves the top right pixel to Line1E, while Line1S covers x 0 to 99 and takes both
    // bottom corners. The order must match LineId and LineRoles.
    m_lines = {
        QLine(0, 0, 0, h - 1),          // Line1O
        QLine(0, 0, w - 1, 0),          // Line1N
        QLine(w - 1, 0, w - 1, h),      // Line1E
        QLine(0, h - 1, w, h - 1),      // Line1S
        QLine(1, 1, 1, h - 2),          // Line2O
        QLine(1, 1, w - 2, 1),          // Line2N
        QLine(w - 2, 1, w - 2, h - 1),  // Line2E
        QLine(1, h - 2, w - 1, h - 2),  // Line2S
    };
    m_pressed = false;
    update();
}

void Quietkeyutt::drawPressed()
{
    // Starts from the raised lines each time, so a second call does not swap them back. It also
    // clears m_pressed, which is why the flag is set after the swaps.
    drawRaised();
    // Every line moves to the opposite side, taking its colour with it:
    // west with east, north with south, in both rings.
    for (const size_t ring : {size_t{0}, size_t{4}}) {
        std::swap(m_lines[ring + 0], m_lines[ring + 2]);
        std::swap(m_lines[ring + 1], m_lines[ring + 3]);
    }
    m_pressed = true;
    update();
}

void Quietkeyutt::mousePressEvent(QMouseEvent* event)
{
    // QWidget's own handler is not called, as it would ignore the event and let it go on to the
    // parent.
    handleMouse(event->type(), *event, event->position());
}

void Quietkeyutt::mouseMoveEvent(QMouseEvent* event)
{
    handleMouse(event->type(), *event, event->position());
}

void Quietkeyutt::mouseReleaseEvent(QMouseEvent* event)
{
    handleMouse(event->type(), *event, event->position());
}

void Quietkeyutt::mouseDoubleClickEvent(QMouseEvent* event)
{
    handleMouse(event->type(), *event, event->position());
}

bool Quietkeyutt::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_label || !isEnabled())
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Moves the point from the label's pixels to the control's: (10, 5) in a label at (3, 10)
        // becomes (13, 15). Returning true then keeps the label from handling the event or passing
        // it on, which would report it twice.
        handleMouse(event->type(), *mouse, mouse->position() + QPointF(m_label->pos()));
        return true;
    }
    default: return QWidget::eventFilter(watched, event);
    }
}

void Quietkeyutt::handleMouse(QEvent::Type type, const QMouseEvent& event, const QPointF& pos)
{
    // Qt keeps input from a disabled widget; this guards the label's filter too.
    if (!isEnabled())
        return;
    switch (type) {
    case QEvent::MouseButtonPress:
        // Only a left press can start a click; pressing another button meanwhile cancels it. The
        // bevel goes down for any button.
        m_clickPending = event.button() == Qt::LeftButton;
        raiseMouseEvent(Quietkeyutton::MouseDown, event.button(), event.modifiers(), pos);
        drawPressed();
        break;
    case QEvent::MouseMove: raiseMouseEvent(Quietkeyutton::MouseMove, event.buttons(), event.modifiers(), pos); break;
    case QEvent::MouseButtonRelease: {
        // Settled before the flag is cleared and before the host hears of MouseUp. The release
        // must fall inside the control: at width 100, x 99.4 rounds to 99 and counts, 99.5 rounds
        // to 100 and does not.
        const bool click = m_clickPending && event.button() == Qt::LeftButton && rect().contains(pos.toPoint());
        m_clickPending = false;
        raiseMouseEvent(Quietkeyutton::MouseUp, event.button(), event.modifiers(), pos);
        drawRaised();
        // Click comes last, after MouseUp and with the bevel already raised.
        if (click)
            raiseEvent(Quietkeyutton::Click);
        break;
    }
    case QEvent::MouseButtonDblClick:
        // The second press of a double-click: no second Click follows its release.
        m_clickPending = false;
        if (event.button() == Qt::LeftButton)
            raiseEvent(Quietkeyutton::DblClick);
        break;
    default: break;
    }
}

void Quietkeyutt::raiseMouseEvent(int dispId, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                  const QPointF& pos)
{
    if (!m_site)
        return;
    const QPointF hostPos = m_site->toContainerUnits(pos);
    QVariantList args{QVariant::fromValue(buttonCode(buttons)), QVariant::fromValue(shiftCode(modifiers)),
                      QVariant::fromValue(static_cast<float>(hostPos.x())),
                      QVariant::fromValue(static_cast<float>(hostPos.y()))};
    // The host may change the arguments, but the list is local and nothing reads it afterwards.
    m_site->fireEvent(dispId, args);
}

void Quietkeyutt::raiseEvent(int dispId)
{
    if (!m_site)
        return;
    QVariantList args;
    m_site->fireEvent(dispId, args);
}

void Quietkeyutt::report(const char* name)
{
    if (m_site)
        m_site->propertyChanged(QString::fromLatin1(name));
}

QFont Quietkeyutt::ambientFont() const
{
    return m_site ? m_site->ambientFont() : QApplication::font();
}

void Quietkeyutt::applyForeColor()
{
    const QColor color = OleColor::toColor(m_foreColor, palette());
    QPalette labelPalette = m_label->palette();
    // Sets the colour in all three groups, so the caption keeps it when the control is disabled
    // instead of turning grey.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        labelPalette.setColor(group, QPalette::WindowText, color);
    m_label->setPalette(labelPalette);
}

void Quietkeyutt::applyMousePointer()
{
    // Pointer 0, and 99 without a picture, unset the cursor, so the parent's cursor shows through.
    if (m_mousePointer == 0)
        unsetCursor();
    else if (m_mousePointer == CustomPointer && !m_mouseIcon.isNull())
        setCursor(QCursor(m_mouseIcon));
    else if (m_mousePointer == CustomPointer)
        unsetCursor();
    else
        setCursor(cursorShape(m_mousePointer));
}

}  // namespace quietkey
