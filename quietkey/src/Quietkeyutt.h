#pragma once

#include "quietkey/IQuietkeyutt.h"

#include <QEvent>
#include <QWidget>

#include <array>

class QLabel;
class QMouseEvent;

namespace quietkey {

class IControlSite;

// The quiet button: a caption label inside a two-pixel bevel of eight lines,
// drawn pressed while a mouse button is down on it. It never takes the focus,
// so the host's focus and selection stay where they were when it is clicked.
// Mouse input on the label counts as input on the surface at the label's offset.
//
// The interface's property accessors hide QWidget's functions of the same name
// (font, setFont, setEnabled): through this class they mean the control's
// properties and report their changes.
class Quietkeyutt : public QWidget, public IQuietkeyutt {
public:
    Quietkeyutt(QWidget* parent, IControlSite* site);
    ~Quietkeyutt() override;

    static int instanceCount();

    quint32 foreColor() const override;
    void setForeColor(quint32 color) override;
    bool enabled() const override;
    void setEnabled(bool enabled) override;
    QFont font() const override;
    void setFont(const QFont& font) override;
    int alignment() const override;
    int setAlignment(int alignment) override;
    QString caption() const override;
    void setCaption(const QString& caption) override;
    quintptr hDC() const override;
    quintptr hWnd() const override;
    QPixmap mouseIcon() const override;
    void setMouseIcon(const QPixmap& icon) override;
    qint16 mousePointer() const override;
    void setMousePointer(qint16 pointer) override;

    QWidget* widget() override;
    const QWidget* widget() const override;

    void load(const PropertyBag& bag) override;
    void save(PropertyBag& bag) const override;

    bool pressed() const override;

    // A press by an assistive technology: the Click event a click of the mouse
    // raises, without mouse events or a change of look. Nothing when disabled.
    void press();
    QLine lineEnds(LineId line) const override;

    // The design size, for hosts that place the control in a layout.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutControl();
    void drawRaised();
    void drawPressed();
    void measure();
    // Mouse input at pos, in the control's pixels.
    void handleMouse(QEvent::Type type, const QMouseEvent& event, const QPointF& pos);
    void raiseMouseEvent(int dispId, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, const QPointF& pos);
    void raiseEvent(int dispId);
    void report(const char* name);
    QFont ambientFont() const;
    void applyForeColor();
    void applyMousePointer();

    IControlSite* m_site;
    QLabel* m_label;
    qint32 m_alignment = 0;
    qint32 m_width = 0;
    qint32 m_height = 0;
    bool m_pressed = false;
    bool m_clickPending = false;
    std::array<QLine, 8> m_lines;
    quint32 m_foreColor;
    QPixmap m_mouseIcon;
    qint16 m_mousePointer = 0;
};

}  // namespace quietkey
