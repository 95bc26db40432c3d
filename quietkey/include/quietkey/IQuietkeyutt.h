#pragma once

#include <QFont>
#include <QLine>
#include <QPixmap>
#include <QString>
#include <QtGlobal>

class QWidget;

namespace quietkey {

class PropertyBag;

// The eight bevel lines. The letter is the side the line takes in the raised
// look (O west, N north, E east, S south); 1 is the outer ring, 2 the inner.
enum class LineId { Line1O, Line1N, Line1E, Line1S, Line2O, Line2N, Line2E, Line2S };

// _Quietkeyutt, the default interface of the quiet button. The object is its
// widget: it lives and dies with widget(), which the host parents and deletes.
// Writes report the property's name to the site; a write that refuses its value
// returns ErrorInvalidPropertyValue and changes nothing.
class IQuietkeyutt {
public:
    virtual ~IQuietkeyutt() = default;

    // OLE colour: &H80000000 | n is system colour n, otherwise &H00BBGGRR.
    virtual quint32 foreColor() const = 0;
    virtual void setForeColor(quint32 color) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual QFont font() const = 0;
    virtual void setFont(const QFont& font) = 0;
    // 0 left, 1 right, 2 centre; returns 0, or 380 for any other value.
    virtual int alignment() const = 0;
    virtual int setAlignment(int alignment) = 0;
    virtual QString caption() const = 0;
    virtual void setCaption(const QString& caption) = 0;
    // There is no device context outside painting: always 0.
    virtual quintptr hDC() const = 0;
    // The native window id if the widget has one, else 0.
    virtual quintptr hWnd() const = 0;
    virtual QPixmap mouseIcon() const = 0;
    virtual void setMouseIcon(const QPixmap& icon) = 0;
    // The platform's pointer shapes: 0 default, 1 arrow ... 15 size all, 99 custom (MouseIcon).
    virtual qint16 mousePointer() const = 0;
    virtual void setMousePointer(qint16 pointer) = 0;

    virtual QWidget* widget() = 0;
    virtual const QWidget* widget() const = 0;

    // Persistence through the host's property bag.
    virtual void load(const PropertyBag& bag) = 0;
    virtual void save(PropertyBag& bag) const = 0;

    // The look: whether the bevel is drawn pressed, and where each line runs
    // (start point included, end point excluded).
    virtual bool pressed() const = 0;
    virtual QLine lineEnds(LineId line) const = 0;
};

}  // namespace quietkey
