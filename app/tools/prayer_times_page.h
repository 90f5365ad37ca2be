#pragma once

#include "platform/async/generation.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QComboBox;
class QLabel;
class QVBoxLayout;

namespace halvio {

namespace tools {
class QuranTextClient;
}

// The prayer times of a city, read from the prayer-times service at the configured address.
class PrayerTimesPage : public QWidget {
    Q_OBJECT
public:
    // The client is not owned.
    explicit PrayerTimesPage(tools::QuranTextClient& client, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    QCoro::Task<> load(QString city);

private:
    tools::QuranTextClient& m_client;
    bool m_loading = true;
    Generation m_loads;
    QComboBox* m_city = nullptr;
    QWidget* m_spinner = nullptr;
    QLabel* m_error = nullptr;
    QWidget* m_table = nullptr;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace halvio
