#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;

namespace halvio {

// The top row of the comments sheet: the title, the order shown, and the order and refresh
// buttons, which the sheet answers.
class CommentsSheetHeader : public QWidget {
    Q_OBJECT
public:
    CommentsSheetHeader(const QString& filter, QWidget* parent = nullptr);

    void setFilter(const QString& filter);

    // The order picker, as a bottom sheet over `context`: the order chosen, none when it was
    // dismissed.
    static QCoro::Task<std::optional<QString>> pickFilter(QWidget* context, QString current);

Q_SIGNALS:
    void filterPressed();
    void refreshPressed();

private:
    QLabel* m_filterLabel = nullptr;
};

} // namespace halvio
