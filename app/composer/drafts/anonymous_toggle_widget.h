#pragma once

#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;

namespace halvio {

// The composers' switch for posting under an anonymous identity. It keeps its own value from
// the initial one on; its owner keeps the value it reports and sends it with the post.
class AnonymousToggleWidget : public QWidget {
    Q_OBJECT
public:
    AnonymousToggleWidget(bool initialValue, std::function<void(bool)> onChanged,
                          QWidget* parent = nullptr);

    bool value() const { return m_value; }
    QCheckBox* toggle() const { return m_switch; }
    // The note under the title, shown while the switch is on.
    QLabel* note() const { return m_note; }

private:
    void setValue(bool value);

    std::function<void(bool)> m_onChanged;
    bool m_value;
    QCheckBox* m_switch = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace halvio
