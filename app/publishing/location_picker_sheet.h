#pragma once

#include "platform/async/generation.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QStackedWidget;
class QTimer;

namespace halvio {

class LoadingSpinner;
class PositionSource;

// The composer's place picker: a search by name as the user types, or the device's current
// position. Closes with the chosen place as a map ("id" when known, "name", "latitude",
// "longitude"); "إلغاء" and a dismissal give nothing.
class LocationPickerSheet : public QWidget {
    Q_OBJECT
public:
    using Search = std::function<QCoro::Task<QList<QJsonObject>>(QString text)>;

    LocationPickerSheet(Search search, PositionSource* position, QWidget* parent = nullptr);

    QCoro::Task<> doSearch(QString text);
    QCoro::Task<> useCurrentPosition();
    void choose(int row);

    const QList<QJsonObject>& results() const { return m_results; }
    bool isBusy() const { return m_busy; }
    QLineEdit* searchField() const { return m_search; }
    QListWidget* list() const { return m_list; }

    // A result row's subtitle: "latitude, longitude" when both are there, else empty.
    static QString subtitleOf(const QJsonObject& place);

Q_SIGNALS:
    void searched();

private:
    void refresh();

    Search m_searchFn;
    PositionSource* m_position;
    QList<QJsonObject> m_results;
    bool m_busy = false;
    QLineEdit* m_search;
    QStackedWidget* m_area;
    QLabel* m_empty;
    QListWidget* m_list;
    // Typing pauses before a search; only the newest search fills the list.
    QTimer* m_pause;
    Generation m_searches;
};

} // namespace halvio
