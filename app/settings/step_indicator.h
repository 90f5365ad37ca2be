#pragma once

#include <QList>
#include <QWidget>

class QLabel;

namespace halvio {

// The labelled steps of an account step screen joined by connectors: a step before the current
// one shows a check mark, the current one its own icon, filled, with its label in bold; later
// steps are faint. Without labels it draws short bars, a reached bar longer and red.
class StepIndicator : public QWidget {
    Q_OBJECT
public:
    struct Step {
        QString label;
        QString icon;
    };
    explicit StepIndicator(QList<Step> steps, QWidget* parent = nullptr);

    void setCurrent(int index);
    int current() const { return m_current; }
    // Bars reached (bar form) or steps at or before the current one.
    int reachedCount() const { return m_current + 1; }

private:
    void refresh();

    QList<Step> m_steps;
    QList<QLabel*> m_icons;
    QList<QLabel*> m_labels;
    QList<QWidget*> m_connectors;
    int m_current = 0;
};

} // namespace halvio
