#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>

class QStackedLayout;

namespace halvio {

// Shows the content its builder makes while online and a fixed placeholder while offline,
// rebuilding the content each time the connection returns. It follows the connectivity state
// that a ConnectivityBanner started watching.
class NetworkAware : public QWidget {
    Q_OBJECT
public:
    NetworkAware(std::function<QWidget*()> builder, QWidget* offlineChild,
                 QWidget* parent = nullptr);
    ~NetworkAware() override;

    QWidget* content() const { return m_content; }
    QWidget* offlineChild() const { return m_offlineChild; }
    bool showingOffline() const;

private:
    void rebuild();

    std::function<QWidget*()> m_builder;
    QPointer<QWidget> m_offlineChild;
    QPointer<QWidget> m_content;
    QStackedLayout* m_stack = nullptr;
    quint64 m_listener = 0;
};

} // namespace halvio
