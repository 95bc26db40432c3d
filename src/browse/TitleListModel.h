#pragma once
// The items of one category list: whole TitleFields (tag included),
// kept sorted without regard to letter case. The list is filled with a sorted
// batch in one step; a title is decoded only when the view paints it.
#include "store/RecordFormat.h"

#include <QAbstractListModel>
#include <QByteArray>
#include <array>
#include <vector>

class TitleListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using Title = std::array<char, kTitleFieldWidth>;

    explicit TitleListModel(QObject* parent = nullptr);

    // Replaces every item; sorts them first.
    void setTitles(std::vector<Title> titles);
    // Adds one item at its sorted place; returns its row.
    int addTitle(const QByteArray& titleField);
    void clear();

    QByteArray titleField(int row) const;
    int rowOf(const QByteArray& titleField) const;  // -1 when not listed

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Title> titles_;
};
