#include "ui/list/BlockListModel.h"

#include "ui/list/FormatSize.h"
#include "ui/list/Icons.h"
#include "ui/text/TextCodec.h"

namespace korvex {

BlockListModel::BlockListModel(const BlockTables& tables, QObject* parent)
    : QAbstractTableModel(parent), tables_(tables) {}

int BlockListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int BlockListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

bool BlockListModel::HasRow(int row) const {
    // The tables may already be emptied by a new load whose first step
    // precedes the clearing of the list.
    return row >= 0 && row < rows_ && tables_.HasBlock(row + 1);
}

QString BlockListModel::Name(int row) const {
    if (!HasRow(row)) {
        return {};
    }
    return TextCodec::Decode(tables_.NameOf(row + 1));
}

// A row that is not there is looked up by an empty name, so there is a kind to refer to in either
// case.
const BlockKind& BlockListModel::Kind(int row) const {
    return BlockKind::Of(HasRow(row) ? tables_.NameOf(row + 1) : std::string_view());
}

QVariant BlockListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !HasRow(index.row())) {
        return {};
    }
    const int row = index.row();
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case NameColumn:
            return Name(row);
        case BlockColumn:
            return QString::number(row + 1);
        case SizeColumn:
            return FormatSize(tables_.RangeOf(row + 1).Size);
        default:
            return {};
        }
    }
    if (index.column() == NameColumn) {
        if (role == Qt::DecorationRole) {
            return Icons::Page(Kind(row).IconNumber);
        }
        if (role == IconNumberRole) {
            return static_cast<int>(Kind(row).IconNumber);
        }
    }
    return {};
}

QVariant BlockListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    switch (section) {
    case NameColumn:
        return QStringLiteral("Filename");
    case BlockColumn:
        return QStringLiteral("Block");
    case SizeColumn:
        return QStringLiteral("File Size");
    default:
        return {};
    }
}

// With 10 rows announced and 2 pending, the next block has to be number 13; a gap or repeat would
// pair the later rows with the wrong blocks.
void BlockListModel::AddFileItem(int32_t blockNumber) {
    // Rows come in block order; a row's number is its position.
    Q_ASSERT(blockNumber == rows_ + pending_ + 1);
    (void)blockNumber;
    ++pending_;
}

bool BlockListModel::Flush() {
    if (pending_ == 0) {
        return false;
    }
    // The last row is inclusive: 10 rows and 3 pending announce rows 10 to 12. The count may
    // change only between the begin and end calls, which views rely on.
    beginInsertRows(QModelIndex(), rows_, rows_ + pending_ - 1);
    rows_ += pending_;
    pending_ = 0;
    endInsertRows();
    return true;
}

// Pending rows are dropped as well, so the next block added has to be number 1 again.
void BlockListModel::Clear() {
    beginResetModel();
    rows_ = 0;
    pending_ = 0;
    endResetModel();
}

Qt::ItemFlags BlockListModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid()) {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

} // namespace korvex
