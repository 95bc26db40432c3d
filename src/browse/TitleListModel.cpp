/*
 * Keeps the rows of one list as fixed-width byte fields in the order of TitleOrder and hands them
 * to a Qt view. setTitles sorts a whole batch, and addTitle finds its place in that order with a
 * binary search, so both must use the same comparison. Each change to the rows is wrapped in the
 * model's begin and end calls, which keep attached views in step.
 */
#include "TitleListModel.h"

#include "store/Codepage.h"
#include "store/Record.h"
#include "store/TitleOrder.h"

#include <algorithm>
#include <cstring>
#include <numeric>

TitleListModel::TitleListModel(QObject* parent) : QAbstractListModel(parent) {}

void TitleListModel::setTitles(std::vector<Title> titles)
{
    // Sort an index instead of moving whole TitleFields around.
    const TitleOrder& order = TitleOrder::instance();
    std::vector<int> idx(titles.size());
    std::iota(idx.begin(), idx.end(), 0);
    std::sort(idx.begin(), idx.end(), [&](int a, int b) { return order.less(titles[a].data(), titles[b].data()); });
    std::vector<Title> sorted(titles.size());
    for (size_t i = 0; i < idx.size(); ++i)
        sorted[i] = titles[idx[i]];

    beginResetModel();
    titles_ = std::move(sorted);
    endResetModel();
}

int TitleListModel::addTitle(const QByteArray& titleField)
{
    Title t{};
    // A field shorter than the full width is padded with blanks and a longer one cut, so every row
    // has the same length.
    std::memset(t.data(), ' ', t.size());
    std::memcpy(t.data(), titleField.constData(), std::min<size_t>(t.size(), titleField.size()));
    const TitleOrder& order = TitleOrder::instance();
    // upper_bound puts a title after those that compare equal.
    const auto it = std::upper_bound(titles_.begin(), titles_.end(), t,
                                     [&](const Title& a, const Title& b) { return order.less(a.data(), b.data()); });
    // Taken before the insertion, which invalidates the iterator.
    const int row = static_cast<int>(it - titles_.begin());
    beginInsertRows({}, row, row);
    titles_.insert(it, t);
    endInsertRows();
    return row;
}

void TitleListModel::clear()
{
    beginResetModel();
    titles_.clear();
    titles_.shrink_to_fit();
    endResetModel();
}

QByteArray TitleListModel::titleField(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    return QByteArray(titles_[row].data(), static_cast<qsizetype>(titles_[row].size()));
}

// Compares byte by byte, tag included, so letter case counts here although the sorting ignores it;
// a field of another length is never found.
int TitleListModel::rowOf(const QByteArray& titleField) const
{
    for (int i = 0; i < rowCount(); ++i)
        if (titleField.size() == kTitleFieldWidth &&
            std::memcmp(titles_[i].data(), titleField.constData(), kTitleFieldWidth) == 0)
            return i;
    return -1;
}

int TitleListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(titles_.size());
}

QVariant TitleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole)
        return Codepage::decode(titles_[index.row()].data(), kTitleFieldWidth);
    // Read aloud, the blanks and the index tag beyond the visible width are noise.
    if (role == Qt::AccessibleTextRole)
        return DisplayTitle(titleField(index.row()));
    return {};
}
