#pragma once

#include <QCoro/QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;
class QToolButton;

namespace halvio {

class Box;
class TablesSheetModel;
class TablesStore;

// The tables screen: one sheet at a time in a grid of editable cells (formulas show their
// computed value), stored on the device under its name, opened, renamed, deleted and shared as
// CSV. Nothing is saved on its own; leaving unsaved edits (closing, opening another sheet,
// starting a new one) asks first.
class TablesPage : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The box "cache" when null.
        Box* box = nullptr;
        // Where CSV files go; the application's temporary folder when empty.
        QString csvFolder;
        // Hands a file and its caption to the share sheet.
        std::function<bool(const QStringList&, const QString&)> share;
        // Whether the close control shows (the page was pushed).
        bool closable = false;
    };

    explicit TablesPage(Options options, QWidget* parent = nullptr);
    ~TablesPage() override;

    QString sheetName() const { return _sheetName; }
    bool hasUnsavedChanges() const { return m_dirty; }
    TablesSheetModel* model() const { return m_model; }

    // The operations of the screen's controls, awaitable for tests.
    QCoro::Task<> _saveSheet();
    QCoro::Task<> _loadSheet(QString name);
    QCoro::Task<> _showLoadDialog();
    QCoro::Task<> _renameSheet(QString name);
    QCoro::Task<> _deleteSheet(QString name);
    QCoro::Task<> _createNewSheet();
    QCoro::Task<> _saveWithName();
    QCoro::Task<> _close();
    std::optional<QString> _exportSheetCsv(const QString& name) const;
    void _shareSheet(const QString& name, const QString& captionPrefix, bool sayFailure);
    void _addRow();
    void _removeRow();
    void _addCol();
    void _removeCol();
    QStringList _savedSheetNames() const;

private:
    void _initGrid(int rows, int cols, const std::vector<QStringList>& data = {});
    QCoro::Task<bool> _mayDiscard();
    QCoro::Task<std::optional<QString>> _showNameDialog();
    void setDirty(bool dirty);
    void refreshBars();
    void say(const QString& text);

    Options m_options;
    std::unique_ptr<TablesStore> m_store;
    QString _sheetName = QStringLiteral("Sheet1");
    bool m_dirty = false;
    TablesSheetModel* m_model = nullptr;
    QTableView* m_view = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QLabel* m_size = nullptr;
    QPushButton* m_chip = nullptr;
    QToolButton* m_listButton = nullptr;
};

} // namespace halvio
