#pragma once

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>
#include <QWidget>

#include <optional>

class QStackedLayout;
class QToolButton;

namespace halvio {

class AwardsApi;

// A user's lifetime figures: four key cards, the engagement pyramid, four rates and the
// detailed counts. A failed read shows an error with a retry; zeros only when they are true.
class UserStatisticsPage : public QWidget {
    Q_OBJECT
public:
    UserStatisticsPage(QString userId, QString userName, AwardsApi& api, QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    std::optional<QString> error() const { return m_error; }
    qint64 _v(const QString& key) const;
    static QString _pct(double x);
    // The ratio of a count to the views (at least 1), 0 … 1; 0 when not finite.
    static double ratioOf(qint64 count, qint64 views);
    QToolButton* refreshButton() const { return m_refresh; }

    QCoro::Task<> _loadStats();

Q_SIGNALS:
    void loaded();

private:
    void showContent();
    QWidget* _kpiCard(const QString& icon, const QString& label, const QString& value,
                      const QString& footnote, const QString& objectName, QWidget* parent);
    QWidget* _rateRow(const QString& title, const QColor& color, const QString& icon, qint64 count,
                      const QString& objectName, QWidget* parent);
    QWidget* _countRow(const QString& icon, const QString& title, qint64 count,
                       const QString& subtitle, QWidget* parent);
    QWidget* _pyramidCard(QWidget* parent);
    QWidget* _sectionTitle(const QString& text, QWidget* parent);

    QString m_userId;
    QString m_userName;
    AwardsApi& m_api;
    bool m_loading = true;
    std::optional<QMap<QString, qint64>> m_stats;
    std::optional<QString> m_error;
    QStackedLayout* m_stack = nullptr;
    QWidget* m_content = nullptr;
    QToolButton* m_refresh = nullptr;
};

} // namespace halvio
