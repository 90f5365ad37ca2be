/*
 * Keeps a card of drafts in step with the box by full reloads. _loadDrafts() fills the list from a
 * store made for the current user id, and rebuild() then replaces the rows. Opening a row hands a
 * reload callback to a composer service, deleting goes through the store, and both the callback
 * and the deletion lead back to _loadDrafts(). The services are optional, and each is tested
 * before use.
 */
#include "app/composer/drafts/drafts_widget.h"

#include "app/composer/composer_services.h"
#include "app/composer/drafts/draft_row.h"
#include "app/composer/drafts/drafts_rules.h"
#include "app/composer/drafts/drafts_store.h"
#include "app/composer/new_post_sheet.h"
#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

DraftsWidget::DraftsWidget(Services services, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services)) {
    setObjectName(u"drafts_widget"_s);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    m_card = new QWidget(this);
    m_card->setObjectName(u"drafts_card"_s);
    m_card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the fill and the rounding on the card itself; a bare rule would also
    // reach the widgets inside it.
    m_card->setStyleSheet(u"#drafts_card{background:%1;border-radius:12px;}"_s.arg(
        AppTheme::css(m_card, u"infoFill"_s)));
    auto* column = new QVBoxLayout(m_card);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(12, 0, 8, 4);
    auto* icon = new QLabel(m_card);
    icon->setPixmap(Icons::pixmap(u"drafts"_s, QColor(0x1E88E5), 20));
    header->addWidget(icon);
    m_header = new QLabel(m_card);
    m_header->setObjectName(u"drafts_header"_s);
    QFont bold = m_header->font();
    bold.setBold(true);
    m_header->setFont(bold);
    header->addWidget(m_header, 1);
    auto* refresh = new QPushButton(u"تحديث"_s, m_card);
    refresh->setObjectName(u"drafts_refresh"_s);
    ThemeData::setRole(refresh, ThemeData::Role::textButton);
    connect(refresh, &QPushButton::clicked, this, &DraftsWidget::_loadDrafts);
    header->addWidget(refresh);
    column->addLayout(header);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows);
    outer->addWidget(m_card);

    // Comes last, because rebuild() uses the card, the header label and the rows layout made
    // above.
    _loadDrafts();
}

QString DraftsWidget::_formatTimestamp(const std::optional<QString>& timestamp) const {
    return DraftsRules::formatTimestamp(timestamp, m_services.now ? m_services.now()
                                                                  : QDateTime::currentDateTime());
}

void DraftsWidget::_loadDrafts() {
    // The id is asked for on each load, so the first load after a change of account shows the
    // other user's drafts. Without an id the list is emptied, not left as it was.
    const QString user = m_services.userId ? m_services.userId() : QString();
    if (m_services.box && !user.isEmpty())
        _drafts = DraftsStore(*m_services.box, user).load();
    else
        _drafts.clear();
    rebuild();
}

QList<DraftRow*> DraftsWidget::rows() const {
    return m_card->findChildren<DraftRow*>();
}

void DraftsWidget::rebuild() {
    // takeAt() hands over the layout item but leaves its widget with the card, so the two are
    // released separately. The widget goes later, from the event loop, which keeps a row alive
    // should the rebuild start from its own signal.
    while (QLayoutItem* item = m_rows->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    // A hidden card drops out of the outer layout, whose margins are zero; that is how an empty
    // list comes to take no height.
    m_card->setVisible(!_drafts.isEmpty());
    m_header->setText(u"المسودات المحفوظة (%1)"_s.arg(_drafts.size()));
    const QColor line = ThemeData::of(this).colors.divider;
    for (qsizetype i = 0; i < _drafts.size(); ++i) {
        if (i > 0) {
            auto* separator = new QFrame(m_card);
            separator->setFixedHeight(1);
            separator->setStyleSheet(u"background:%1;"_s.arg(line.name()));
            m_rows->addWidget(separator);
        }
        const DraftEntry draft = _drafts.at(i);
        auto* row = new DraftRow(draft, _formatTimestamp(draft.timestamp), m_card);
        // The captured copy stays valid when a reload replaces _drafts, which a reference into the
        // list would not.
        connect(row, &DraftRow::openRequested, this, [this, draft] { _openDraft(draft); });
        // Later: the row is still inside its menu's handler.
        connect(
            row, &DraftRow::deleteRequested, this, [this, draft] { _deleteDraft(draft); },
            Qt::QueuedConnection);
        m_rows->addWidget(row);
    }
    updateGeometry();
}

void DraftsWidget::_openDraft(const DraftEntry& draft) {
    // The composer may call back after this widget is gone. The guarded pointer is null by then
    // and the callback does nothing.
    QPointer self{this};
    std::function<void()> reload = [self] {
        if (self)
            self->_loadDrafts();
    };
    // Each composer reads its own key: the text is not handed over.
    switch (draft.type) {
    case DraftEntry::Type::Main:
        if (m_services.openMainComposer)
            m_services.openMainComposer(this, reload);
        break;
    case DraftEntry::Type::Space:
        if (m_services.openSpaceComposer)
            m_services.openSpaceComposer(this, draft.spaceId, draft.spaceName, reload);
        break;
    }
}

void DraftsWidget::_deleteDraft(const DraftEntry& draft) {
    const QString user = m_services.userId ? m_services.userId() : QString();
    if (m_services.box && !user.isEmpty())
        DraftsStore(*m_services.box, user).remove(draft);
    // Reading the box again, instead of dropping one row, also picks up drafts that changed since
    // the last load.
    _loadDrafts();
    showSnackBar(this, u"تم حذف المسودة"_s, SnackBarOptions{.durationMs = 2000});
}

} // namespace halvio
