/*
 * Serves search matches to an item view as a flat table. Reset empties the rows and changes the
 * tables, Append moves batches of rows in, and data makes a cell's text only when asked. A row
 * holds a block number, not a name, so rows and tables must belong to the same search.
 */
#include "ui/list/SearchResultModel.h"

#include "ui/text/TextCodec.h"

#include <algorithm>

namespace korvex {

SearchResultModel::SearchResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void SearchResultModel::Reset(std::shared_ptr<const BlockTables> tables) {
    beginResetModel();
    tables_ = std::move(tables);
    rows_.clear();
    // clear alone keeps the capacity, which can be large after a search with many matches.
    rows_.shrink_to_fit();
    endResetModel();
}

void SearchResultModel::Append(std::vector<Row>& rows, std::size_t first, std::size_t count) {
    // Clamps without unsigned wrap-around: of 10 rows, first 8 and count 5 give 2, and first 12
    // gives 0.
    count = std::min(count, rows.size() - std::min(first, rows.size()));
    if (count == 0) {
        return;
    }
    const int at = rowCount();
    // The last row is inclusive: 50 rows added to 100 are rows 100 to 149.
    beginInsertRows(QModelIndex(), at, at + static_cast<int>(count) - 1);
    const auto begin = rows.begin() + static_cast<std::ptrdiff_t>(first);
    rows_.insert(rows_.end(), std::make_move_iterator(begin),
                 std::make_move_iterator(begin + static_cast<std::ptrdiff_t>(count)));
    endInsertRows();
}

QString SearchResultModel::Shown(const std::string& context) {
    std::string shown = context;
    for (char& byte : shown) {
        // Where char is signed, bytes from 0x80 up would be negative and wrongly turn into dots.
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) {
            byte = '.';
        }
    }
    return TextCodec::Decode(shown);
}

int SearchResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SearchResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant SearchResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole)) {
        return {};
    }
    const Row& row = At(index.row());
    switch (index.column()) {
    case NameColumn:
        // Without tables, or for a block they lack, the name stays empty.
        return tables_ && tables_->HasBlock(row.Block)
                   ? TextCodec::Decode(tables_->NameOf(row.Block))
                   : QString();
    case BlockColumn:
        return row.Block;
    case OffsetColumn:
        // Padded to at least eight digits: 255 becomes 0x000000ff.
        return QStringLiteral("0x%1").arg(static_cast<qulonglong>(row.Offset), 8, 16,
                                          QLatin1Char('0'));
    case ContextColumn:
        return Shown(row.Context);
    default:
        return {};
    }
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (section) {
    case NameColumn:
        return QStringLiteral("Block");
    case BlockColumn:
        return QStringLiteral("#");
    case OffsetColumn:
        return QStringLiteral("Offset");
    case ContextColumn:
        return QStringLiteral("Context");
    default:
        return {};
    }
}

} // namespace korvex
