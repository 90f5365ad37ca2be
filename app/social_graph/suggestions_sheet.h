#pragma once

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace halvio {

class FollowSuggestionsCard;

// "اقترحات لك": every current suggestion of a card in a sheet, each with follow and dismiss
// buttons. It shows the card's list and request states as they change.
class SuggestionsSheet : public QWidget {
    Q_OBJECT

public:
    explicit SuggestionsSheet(FollowSuggestionsCard* card, QWidget* parent = nullptr);

private:
    void rebuild();

    QPointer<FollowSuggestionsCard> m_card;
    QVBoxLayout* m_rows = nullptr;
};

} // namespace halvio
