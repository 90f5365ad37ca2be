#pragma once

#include <QWidget>

class QLabel;
class QComboBox;

namespace halvio {

// Glorification and remembrance: a counter for the chosen phrase, a round of 33, and a reset.
class TasbeehPage : public QWidget {
    Q_OBJECT
public:
    explicit TasbeehPage(QWidget* parent = nullptr);

    bool isLoading() const { return m_loading; }
    int count() const { return m_count; }
    void tap();
    void reset();

private:
    void refresh();

    bool m_loading = true;
    int m_count = 0;
    QComboBox* m_phrase = nullptr;
    QLabel* m_counter = nullptr;
    QLabel* m_rounds = nullptr;
    QWidget* m_spinner = nullptr;
};

} // namespace halvio
