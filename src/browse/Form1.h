#pragma once
// The main window: the tab strip of the 17 categories, one panel per category,
// the button bar, the banner and the search panel. Every per-category command
// takes the category of the selected tab (CurrentPanel) and reads its
// constants from the CategoryTable.
//
// The window is frameless: its outline is the shaped window region, and a strip
// of our own at the top carries the caption and the window buttons. The client
// area, where every control is placed, starts at window point (3, 22).
#include "dialogs/Modulo1.h"
#include "edit/CommandWindow.h"
#include "store/Catalogue.h"

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <set>

class Banner;
class CategoryPanel;
class EditCommands;
class FindCommand;
class QLabel;
class QMenu;
class QToolButton;
class SearchPanel;
class TabStrip;
class TitleStrip;
class UpdateForm;
class frmAbout;

class Form1 : public QWidget, public CommandWindow {
    Q_OBJECT
public:
    // `catalogue` must outlive the window.
    explicit Form1(Catalogue* catalogue, QWidget* parent = nullptr);
    ~Form1() override;

    // Load: the window region, the shared state, the first category's file and list.
    // False when the catalogue cannot be opened at all; the user has been told.
    bool Load();

    // The window as the editing commands see it.
    QWidget* dialogParent() override { return this; }
    Catalogue& catalogue() override { return *catalogue_; }
    Modulo1& state() override { return state_; }
    int shownCategory() const override { return state_.CurrentPanel; }
    QByteArray selectedTitle(int cat) const override;
    Status FillList(int cat) override;
    void addTitle(int cat, const QByteArray& titleField) override;
    void reportFailure(const QString& what, const Status& status) override;

    UpdateForm* updateForm();  // the commands' entry dialog
    CategoryPanel* panel(int cat) const { return panels_[cat]; }
    TabStrip* strip() const { return strip_; }
    QWidget* client() const { return client_; }
    QToolButton* button(const char* objectName) const;
    QMenu* popupMenu() const { return popup_; }
    EditCommands* commands() const { return commands_; }
    FindCommand* finder() const { return finder_; }
    SearchPanel* searchPanel() const { return search_; }

    // Exit: closes every file and ends the program.
    void Exit();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildButtonBar();
    void buildBanner();
    void buildPopupMenu();
    void buildCategoryKeys();
    // Selects the category `step` tabs on, as a click of its tab would.
    void stepCategory(int step);
    void tabClicked(int index);
    void listClicked(int cat);
    void showPopup(const QPoint& globalPos);
    void warnOverLimit(int cat);
    void warnReadOnly(int cat);

    Catalogue* catalogue_;
    Modulo1 state_;
    TitleStrip* titleStrip_ = nullptr;
    QWidget* client_ = nullptr;
    TabStrip* strip_ = nullptr;
    std::array<CategoryPanel*, kCategoryCount> panels_{};
    QMenu* popup_ = nullptr;
    EditCommands* commands_ = nullptr;
    FindCommand* finder_ = nullptr;
    SearchPanel* search_ = nullptr;
    Banner* banner_ = nullptr;
    frmAbout* about_ = nullptr;
    std::set<int> warnedOverLimit_;
    std::set<int> warnedReadOnly_;  // categories told of; -1 the whole catalogue
    bool exiting_ = false;
};
