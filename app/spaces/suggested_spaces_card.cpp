/*
 * Builds a titled, horizontally scrolling strip that starts with a placeholder and fills itself
 * with space cards. The constructor lays out the widgets and then starts the load, which empties
 * the strip and adds either cards or a short notice. Both halves share m_strip, so the layout has
 * to exist before the load runs.
 */
#include "app/spaces/suggested_spaces_card.h"

#include "app/spaces/space_card.h"
#include "app/spaces/space_services.h"
#include "app/spaces/space_skeleton.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

SuggestedSpacesCard::SuggestedSpacesCard(SpaceServices& services, std::function<void()> onClose,
                                         std::function<void(const Space&)> onOpen, QWidget* parent)
    : QWidget(parent)
    , m_services(services)
    , m_api(services.api->ownedBy(this))
    , m_onOpen(std::move(onOpen)) {
    setObjectName(u"suggestedSpacesCard"_s);
    auto* column = new QVBoxLayout(this);
    auto* head = new QHBoxLayout;
    head->addWidget(SpaceUi::label(u"مساحات مقترحة لك"_s, this, true), 1);
    if (onClose) {
        auto* close = new QToolButton(this);
        close->setObjectName(u"suggestedSpacesClose"_s);
        close->setIcon(Icons::icon(u"close"_s));
        connect(close, &QToolButton::clicked, this, [onClose] { onClose(); });
        head->addWidget(close);
    }
    column->addLayout(head);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setFixedHeight(130);
    auto* body = new QWidget(scroll);
    m_strip = new QHBoxLayout(body);
    m_strip->setContentsMargins(0, 0, 0, 0);
    m_strip->addWidget(new SpaceSkeleton(body));
    scroll->setWidget(body);
    column->addWidget(scroll);
    spawn(_load(), u"suggested spaces"_s);
}

SuggestedSpacesCard::~SuggestedSpacesCard() = default;

// Swaps the placeholder for at most ten cards: a reply of 14 spaces shows the first 10, and an
// empty reply shows the notice instead.
QCoro::Task<> SuggestedSpacesCard::_load() {
    QPointer self{this};
    const QList<Space> spaces = co_await m_api->getSuggestedSpaces();
    // The card may be destroyed during the wait, so no member is touched until this check passes.
    if (!self)
        co_return;
    while (QLayoutItem* item = m_strip->takeAt(0)) {
        // takeAt() hands over just the layout item. The widget is still a child of the body and
        // would stay on screen unless it is removed as well.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (spaces.isEmpty()) {
        m_strip->addWidget(SpaceUi::label(u"لا توجد مساحات مقترحة حالياً"_s, this, false, true));
        co_return;
    }
    for (const Space& s : spaces.mid(0, 10)) {
        SpaceCard::Options options;
        options.isHorizontal = true;
        options.onTap = m_onOpen;
        auto* card = new SpaceCard(s, m_services, options);
        card->setFixedWidth(300);
        m_strip->addWidget(card);
    }
    // The stretch takes up spare width, so a few cards stay together at the leading edge.
    m_strip->addStretch(1);
}

} // namespace halvio
