#pragma once
// What the editing commands need from the window they serve: the catalogue,
// the shown category and its selected item, its lists, and a way to tell the
// user that something failed. The main window implements it; tests give the
// commands a small fake, so a command runs without any main window.
#include "dialogs/Modulo1.h"
#include "store/Catalogue.h"

#include <QByteArray>
#include <QString>

class QWidget;

class CommandWindow {
public:
    virtual ~CommandWindow() = default;

    // The parent of the commands' dialogs and message boxes.
    virtual QWidget* dialogParent() = 0;
    virtual Catalogue& catalogue() = 0;
    virtual Modulo1& state() = 0;

    // The PanelIndex of the category whose panel is shown.
    virtual int shownCategory() const = 0;
    // The selected item's TitleField in the category's list; empty when none is.
    virtual QByteArray selectedTitle(int cat) const = 0;

    // Refills the category's list from the file in slot 1; a failure has been
    // reported to the user, and the list then holds what could be read.
    virtual Status FillList(int cat) = 0;
    // Adds one TitleField to the category's list, at its sorted place.
    virtual void addTitle(int cat, const QByteArray& titleField) = 0;

    // Tells the user that `what` failed and why.
    virtual void reportFailure(const QString& what, const Status& status) = 0;
};
