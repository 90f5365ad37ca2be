#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace halvio {

// The cells of one sheet and their computed texts. A text starting with "=" (after trimming) is
// a formula: arithmetic over numbers, cell references (A1, column letters in bijective base 26)
// and the functions SUM and AVERAGE over lists and ranges (A1:C3), evaluated by muparser with
// each cell bound as a value. One pass computes every cell: each formula at most once, cycles
// and cells that reach a failed cell show "ERR", what cannot be understood shows nothing. The
// pass keeps its own work list, so a chain of any length needs no deep stack, and each cell's
// parsed form is kept until its text changes.
class TablesFormulaEngine {
public:
    TablesFormulaEngine(int rows, int cols);
    ~TablesFormulaEngine();
    TablesFormulaEngine(const TablesFormulaEngine&) = delete;
    TablesFormulaEngine& operator=(const TablesFormulaEngine&) = delete;

    static QString errorMarker();

    int rows() const { return m_rows; }
    int cols() const { return m_cols; }
    // Keeps the texts that stay inside the new size; new cells are empty.
    void resize(int rows, int cols);
    // Replaces every text (`data[row][col]` where present, else empty) at the given size.
    void reset(int rows, int cols, const std::vector<QStringList>& data = {});

    QString text(int row, int col) const;
    void setText(int row, int col, const QString& text);
    QString computed(int row, int col) const;
    // Whether the cell's trimmed text starts with "=".
    bool isFormula(int row, int col) const;

    // Recomputes every cell's computed text.
    void _evaluateAll();

    // Column letters to a 0-based index (A 0, Z 25, AA 26); none beyond the 64-bit range.
    static std::optional<qint64> _columnIndexFromLabel(QStringView letters);
    // A 0-based index to column letters.
    static QString _columnLabel(qint64 index);
    // A result's text: an integral value inside the 64-bit range without a point, otherwise the
    // shortest round-trip text; none for not-a-number and infinities.
    static std::optional<QString> _formatNumber(double value);
    // The number grammar of plain cells: optional sign, then Infinity, NaN or a decimal with an
    // optional exponent; nothing else (no grouping commas, no other digit shapes).
    static std::optional<double> readNumber(QStringView text);

private:
    struct Formula;
    struct Cell {
        QString text;
        QString computed;
        // The plain text's number (commas removed), when it has one.
        std::optional<double> plainNumber;
        bool formula = false;
        std::unique_ptr<Formula> parsed;
    };

    Cell& cell(int row, int col) { return m_cells[size_t(row) * size_t(m_cols) + size_t(col)]; }
    const Cell& cell(int row, int col) const {
        return m_cells[size_t(row) * size_t(m_cols) + size_t(col)];
    }
    void assignText(Cell& c, const QString& text);
    Formula& parsedFormula(Cell& c);
    void evaluateFrom(size_t start);
    void finishFormula(size_t index);

    int m_rows = 1;
    int m_cols = 1;
    std::vector<Cell> m_cells;
    // Per pass: the state and number of each cell.
    std::vector<unsigned char> m_state;
    std::vector<double> m_value;
};

} // namespace halvio
