#pragma once

#include "app/core/route_table.h"

#include <QWidget>

class QLabel;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace halvio {

// The frame of a settings screen: a bar with its own back control and the title, over a
// scrolling column, with a centred spinner in its place while the screen loads. The back
// control goes back like Esc does (a step page's own back handling included).
class SettingsPageFrame : public QWidget {
    Q_OBJECT
public:
    SettingsPageFrame(const QString& title, const QString& objectName, QWidget* parent = nullptr);

    QVBoxLayout* content() const { return m_content; }
    void setLoading(bool loading);
    bool isLoading() const { return m_loading; }
    QToolButton* backButton() const { return m_back; }
    // Hides the back control (a page shown as a home slot has nowhere to go back to).
    void setBackVisible(bool visible);

protected:
    // Runs for the back control; the default goes back through the navigator.
    virtual void backPressed();
    // Closes every page of the window and shows `route`: nothing stays to go back to (after
    // a sign-out, a deletion or an account switch). This page is gone afterwards.
    void leaveAllFor(Route route);

private:
    QToolButton* m_back;
    QLabel* m_title;
    QStackedWidget* m_body;
    QVBoxLayout* m_content;
    bool m_loading = false;
};

} // namespace halvio
