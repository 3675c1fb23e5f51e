#pragma once

#include "format/BlockTables.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace korvex {

// The matches of "Find in blocks" for its list: one row a match, held in a
// vector of small values and shown as the view asks for a row, so a list of
// a million matches costs their bytes and nothing per row beyond them. The
// names come from the tables the search ran over.
class SearchResultModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { NameColumn, BlockColumn, OffsetColumn, ContextColumn, ColumnCount };

    struct Row {
        int32_t Block = 0;
        int64_t Offset = 0;
        int64_t Length = 0;
        // The matched bytes with those around them; Before bytes come first.
        std::string Context;
        int32_t Before = 0;
    };

    explicit SearchResultModel(QObject* parent = nullptr);

    // Empties the list; the names come from tables from now on.
    void Reset(std::shared_ptr<const BlockTables> tables);
    // Moves count rows of rows from first on to the end, in one insertion.
    void Append(std::vector<Row>& rows, std::size_t first, std::size_t count);

    const Row& At(int row) const { return rows_[static_cast<std::size_t>(row)]; }
    const BlockTables* Tables() const { return tables_.get(); }
    std::shared_ptr<const BlockTables> SharedTables() const { return tables_; }

    // The context as the list shows it: Windows-1252, every control byte a dot.
    static QString Shown(const std::string& context);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::shared_ptr<const BlockTables> tables_;
    std::vector<Row> rows_;
};

} // namespace korvex
