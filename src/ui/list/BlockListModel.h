#pragma once

#include "format/BlockTables.h"
#include "operations/inspect/BlockKind.h"

#include <QAbstractTableModel>

#include <cstdint>

namespace korvex {

// The rows of the block list, one per loaded block, drawn from the block
// tables: the text of a row is made only when the view asks for it.
//
// During a load, rows are added one by one but announced to the view in
// batches (Flush), so the view lays itself out a few times a second rather
// than once per block.
class BlockListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn = 0, BlockColumn = 1, SizeColumn = 2, ColumnCount = 3 };
    // The number of the row's icon, 1 to 6.
    static constexpr int IconNumberRole = Qt::UserRole + 1;

    explicit BlockListModel(const BlockTables& tables, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Rows can be dragged out (see BlockListView::DragRequested).
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Appends the row of block blockNumber, which is in the tables; the view
    // learns of it at the next Flush.
    void AddFileItem(int32_t blockNumber);
    // Announces the rows added since the last flush. Returns true when there were any.
    bool Flush();
    void Clear();

    int PendingRows() const { return pending_; }
    // The row's text: the block's cut name.
    QString Name(int row) const;
    // The kind of the row's block, by its name.
    const BlockKind& Kind(int row) const;

private:
    bool HasRow(int row) const;

    const BlockTables& tables_;
    int rows_ = 0;
    int pending_ = 0;
};

} // namespace korvex
