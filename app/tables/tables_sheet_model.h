#pragma once

#include "app/tables/tables_formula_engine.h"

#include <QAbstractTableModel>

namespace halvio {

// The grid of the tables page over its formula engine: raw texts to edit, computed texts over
// formula cells, lettered columns and numbered rows. Every change of a text recomputes the
// sheet and repaints every cell.
class TablesSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TablesSheetModel(int rows, int cols, QObject* parent = nullptr);

    TablesFormulaEngine& engine() { return m_engine; }
    const TablesFormulaEngine& engine() const { return m_engine; }

    // Replaces the grid (texts where `data` has them) and recomputes it.
    void reset(int rows, int cols, const std::vector<QStringList>& data = {});
    // Grows or shrinks the grid, keeping the texts inside, and recomputes it.
    void resizeGrid(int rows, int cols);
    std::vector<QStringList> texts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

Q_SIGNALS:
    // A cell's text was changed by the user.
    void edited();

private:
    void recompute();

    TablesFormulaEngine m_engine;
};

} // namespace halvio
