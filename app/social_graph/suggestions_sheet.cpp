/*
 * Mirrors a card's suggestions as a list of rows. The sheet keeps no copy of the list or of
 * request states: each suggestionsChanged signal makes rebuild() drop every row and read the card
 * again. Taps go back to the card, whose next change signal brings the result here.
 */
#include "app/social_graph/suggestions_sheet.h"

#include "app/core/button_spinner.h"
#include "app/social_graph/follow_suggestions_card.h"
#include "app/social_graph/follow_suggestions_card_rules.h"
#include "app/social_graph/person_row.h"
#include "platform/ui/icons.h"

#include <QFrame>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SuggestionsSheet::SuggestionsSheet(FollowSuggestionsCard* card, QWidget* parent)
    : QWidget(parent)
    , m_card(card) {
    setObjectName(u"allSuggestionsSheet"_s);
    auto* root = new QVBoxLayout(this);
    auto* title = new QLabel(u"اقترحات لك"_s, this);
    title->setObjectName(u"allSuggestionsTitle"_s);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(16);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    root->addWidget(title);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    root->addLayout(m_rows);
    root->addStretch(1);
    // A null card is allowed: the sheet then shows only its title.
    if (card)
        connect(card, &FollowSuggestionsCard::suggestionsChanged, this, [this] { rebuild(); });
    rebuild();
}

void SuggestionsSheet::rebuild() {
    // A row's own button may have caused this: rows go on the next turn.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // The widget remains a child of the sheet until the deferred delete runs, so it is
            // hidden at once to keep it from showing among the new rows.
            w->hide();
            w->deleteLater();
        }
        // takeAt() hands over the layout item, which is separate from the widget and must be freed
        // here.
        delete item;
    }
    if (!m_card)
        return;
    // Dividers go between rows only: three suggestions get two.
    bool first = true;
    for (const DirectoryUser& u : m_card->suggestions()) {
        if (!first) {
            auto* divider = new QFrame(this);
            divider->setFrameShape(QFrame::HLine);
            divider->setObjectName(u"divider"_s);
            m_rows->addWidget(divider);
        }
        first = false;
        auto* row = new PersonRow(u.id, follow_suggestions_card_rules::displayName(u), u.avatarUrl,
                                  {u.isVerified, u.isGoldVerified}, this);
        row->setObjectName(u"allSuggestionsRow"_s);
        row->setFrameShape(QFrame::NoFrame);
        row->addLine(u.bio, u"suggestionBio"_s);
        const bool running = m_card->inFlightIds().contains(u.id);
        // Followed wins over running: an id in both sets shows the check mark without a spinner.
        // Either state disables the button.
        const bool followed = m_card->followedIds().contains(u.id);
        auto* follow = new QToolButton;
        follow->setObjectName(u"sheetFollow"_s);
        follow->setAccessibleName(u"sheetFollow_"_s + u.id);
        follow->setAutoRaise(true);
        follow->setIcon(followed ? Icons::icon(u"check_circle"_s, QColor(0x43, 0xA0, 0x47), 22)
                                 : Icons::icon(u"person_add"_s, QColor(0x19, 0x76, 0xD2), 22));
        if (running && !followed)
            (new ButtonSpinner(follow, QColor(0x75, 0x75, 0x75), 22))->setRunning(true);
        follow->setEnabled(!running && !followed);
        row->addTrailing(follow);
        auto* dismiss = new QToolButton;
        dismiss->setObjectName(u"sheetDismiss"_s);
        dismiss->setAccessibleName(u"sheetDismiss_"_s + u.id);
        dismiss->setAutoRaise(true);
        dismiss->setIcon(Icons::icon(u"close"_s, QColor(0x75, 0x75, 0x75), 20));
        row->addTrailing(dismiss);
        // The card can go away while the sheet is open, so the handlers hold a guarded pointer and
        // do nothing once it is null. They copy the id because u refers to the card's list, which
        // may change before a tap.
        QPointer card = m_card;
        connect(follow, &QToolButton::clicked, this, [card, id = u.id] {
            if (card)
                card->followFromSheet(id);
        });
        connect(dismiss, &QToolButton::clicked, this, [card, id = u.id] {
            if (card)
                card->dismissFromSheet(id);
        });
        // The person is looked up again at the tap to pass the name held then; if the id has left
        // the list, nothing opens.
        connect(row, &PersonRow::activated, this, [card, id = u.id] {
            if (card)
                for (const DirectoryUser& s : card->suggestions())
                    if (s.id == id)
                        card->openProfile(id, follow_suggestions_card_rules::displayName(s));
        });
        m_rows->addWidget(row);
    }
}

} // namespace halvio
