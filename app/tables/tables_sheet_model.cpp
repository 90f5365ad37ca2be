/*
 * Feeds a table view from a TablesFormulaEngine, which holds both the raw texts and the computed
 * ones. An edit arrives in setData and goes into the engine; recompute then evaluates the sheet
 * and announces the change before edited is emitted. Replacing or resizing the grid goes through a
 * model reset instead and emits no edited. Both paths keep one order: the engine is evaluated
 * before a view is told to read again.
 */
#include "app/tables/tables_sheet_model.h"

#include <QColor>

using namespace Qt::StringLiterals;

namespace halvio {

TablesSheetModel::TablesSheetModel(int rows, int cols, QObject* parent)
    : QAbstractTableModel(parent)
    , m_engine(rows, cols) {
    m_engine._evaluateAll();
}

// Evaluation sits inside the reset, so a view that rereads at endResetModel finds computed values
// that match the new texts.
void TablesSheetModel::reset(int rows, int cols, const std::vector<QStringList>& data) {
    beginResetModel();
    m_engine.reset(rows, cols, data);
    m_engine._evaluateAll();
    endResetModel();
}

void TablesSheetModel::resizeGrid(int rows, int cols) {
    beginResetModel();
    m_engine.resize(rows, cols);
    m_engine._evaluateAll();
    endResetModel();
}

std::vector<QStringList> TablesSheetModel::texts() const {
    std::vector<QStringList> out(std::size_t(m_engine.rows()));
    for (int r = 0; r < m_engine.rows(); ++r)
        for (int c = 0; c < m_engine.cols(); ++c)
            out[std::size_t(r)].append(m_engine.text(r, c));
    return out;
}

int TablesSheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_engine.rows();
}

int TablesSheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : m_engine.cols();
}

QVariant TablesSheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const int r = index.row(), c = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return m_engine.isFormula(r, c) ? m_engine.computed(r, c) : m_engine.text(r, c);
    case Qt::EditRole:
        return m_engine.text(r, c);
    case Qt::TextAlignmentRole:
        return m_engine.isFormula(r, c) ? int(Qt::AlignCenter)
                                        : int(Qt::AlignLeading | Qt::AlignVCenter);
    case Qt::ForegroundRole:
        if (m_engine.isFormula(r, c) &&
            m_engine.computed(r, c) == TablesFormulaEngine::errorMarker())
            return QColor(0xB7, 0x1C, 0x1C);
        return {};
    default:
        return {};
    }
}

bool TablesSheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // An editor closed without a change ends here, so it neither recomputes the sheet nor emits
    // edited.
    if (text == m_engine.text(index.row(), index.column()))
        return false;
    m_engine.setText(index.row(), index.column(), text);
    recompute();
    Q_EMIT edited();
    return true;
}

void TablesSheetModel::recompute() {
    m_engine._evaluateAll();
    // One text can feed formulas anywhere in the sheet, so the range spans the whole grid; 10 rows
    // by 6 columns give (0, 0) to (9, 5).
    Q_EMIT dataChanged(this->index(0, 0), this->index(m_engine.rows() - 1, m_engine.cols() - 1));
}

Qt::ItemFlags TablesSheetModel::flags(const QModelIndex& index) const {
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

QVariant TablesSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return TablesFormulaEngine::_columnLabel(section);
    // Sections count from 0, so section 0 is shown as row 1.
    return QString::number(section + 1);
}

} // namespace halvio
