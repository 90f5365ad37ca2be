#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QPushButton;
class QToolButton;

namespace halvio {

// What both composers are as a sheet: a header of a close button, the title with a control
// under it and the main button; Escape and the close button ask what every way out asks, and
// the dark theme has a ground of its own. The sheet says what closing asks and what its
// header holds.
class ComposerSheet : public QWidget {
    Q_OBJECT
public:
    // Whether the light theme paints a ground too or shows what is under the sheet.
    enum class Ground { DarkOnly, Always };

    // True when the sheet may close at once; after "save" or "discard" it closes itself and
    // gives false.
    virtual QCoro::Task<bool> _onCloseRequested() = 0;
    // The close button's and Escape's way out: closes when `_onCloseRequested` allows it.
    QCoro::Task<> requestClose();

    QToolButton* closeButton() const { return m_close; }

protected:
    struct Header {
        QString title;
        // Under the title, centred (the author choice).
        QWidget* underTitle = nullptr;
        QPushButton* action = nullptr;
        // Empty: the close button has none.
        QString closeToolTip;
    };

    explicit ComposerSheet(Ground ground, QWidget* parent = nullptr);

    // The header row; the sheet puts it in its column.
    QHBoxLayout* headerRow(const Header& header);
    // The main button in the header's rounded look, in the sheet's colours (CSS values).
    static QPushButton* actionButton(const QString& text, const QString& objectName,
                                     const QString& fill, const QString& textColor,
                                     const QString& disabledFill);

    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const Ground m_ground;
    QToolButton* m_close = nullptr;
};

} // namespace halvio
