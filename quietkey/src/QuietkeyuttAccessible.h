#pragma once

#include <QAccessibleWidget>

namespace quietkey {

class Quietkeyutt;

// The quiet button as assistive technologies see it: a push button named by
// its caption, with a press action that raises Click. Like the control itself
// it never takes the focus, so it is not focusable here either; a screen
// reader reaches it by reading the window, not by tabbing.
class QuietkeyuttAccessible : public QAccessibleWidget {
public:
    explicit QuietkeyuttAccessible(Quietkeyutt* control);

    // Makes QAccessible use this interface for every quiet button. Idempotent;
    // the library stays loaded once a control exists, so the factory does too.
    static void install();

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    // The caption label is the button's name, not a child of its own.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    // QAccessibleWidget is the action interface too.
    QStringList actionNames() const override;
    QStringList keyBindingsForAction(const QString& actionName) const override;
    void doAction(const QString& actionName) override;

private:
    Quietkeyutt* control() const;
};

}  // namespace quietkey
