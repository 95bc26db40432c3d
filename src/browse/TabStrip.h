#pragma once
// The category tab strip: 17 tabs wrapped over several rows (a single row of
// 17 captions does not fit the window), each with a caption, a tooltip and a
// 16x16 picture. Clicking a tab selects it and emits tabClicked; the keyboard
// moves between tabs with the arrow keys. Assistive technologies see a page
// tab list whose children are the tabs, each with a press action.
#include <QIcon>
#include <QString>
#include <QWidget>
#include <vector>

class TabStrip : public QWidget {
    Q_OBJECT
public:
    explicit TabStrip(QWidget* parent = nullptr);

    void addTab(const QIcon& icon, const QString& caption, const QString& tooltip);
    int count() const { return static_cast<int>(tabs_.size()); }
    int currentIndex() const { return current_; }  // 0-based
    // Selects a tab as a click would, emitting tabClicked.
    void clickTab(int index);
    QString tabText(int index) const { return tabs_[index].caption; }
    QString tabToolTip(int index) const { return tabs_[index].tooltip; }
    QIcon tabIcon(int index) const { return tabs_[index].icon; }
    QRect tabRect(int index) const;
    int tabAt(const QPoint& pos) const;  // -1 where no tab is

signals:
    void tabClicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent*) override;

private:
    struct Tab {
        QIcon icon;
        QString caption;
        QString tooltip;
        QRect rect;
    };
    void layoutTabs();
    void announceCurrent();  // to assistive technologies: the selected tab
    void announceFocus();

    std::vector<Tab> tabs_;
    int current_ = 0;
};
