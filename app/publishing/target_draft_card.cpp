/*
 * Shows the saved composer draft of one target and offers to continue or delete it. _loadDraft()
 * is the single way in: it fills m_draft from the box, or leaves it empty, and then rebuild()
 * makes the inner card anew from m_draft or hides the whole widget. The constructor, a finished
 * publish and a deletion all go through it, so the card always follows what the box holds at that
 * moment. The box is addressed by the user, the look's route and m_id, and the same three must be
 * used for reading and discarding.
 */
#include "app/publishing/target_draft_card.h"

#include "app/publishing/publishing_drafts.h"
#include "platform/ui/icons.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

TargetDraftCard::TargetDraftCard(Look look, QString id, QString name,
                                 std::function<void()> onPublished, Services services,
                                 QWidget* parent)
    : QWidget(parent)
    , m_look(std::move(look))
    , m_id(std::move(id))
    , m_name(std::move(name))
    , m_onPublished(std::move(onPublished))
    , m_services(std::move(services)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Comes last because rebuild() puts the card into layout(), which has to exist by then.
    _loadDraft();
}

void TargetDraftCard::_loadDraft() {
    // The old draft is dropped first, so without a box, a signed-in user or a text the card ends
    // up empty instead of keeping stale words.
    m_draft.reset();
    const QString user = m_services.userId ? m_services.userId() : QString();
    if (m_services.box && !user.isEmpty()) {
        const PublishingDrafts drafts(*m_services.box, user, {m_look.route, m_id});
        const QString text = drafts.text();
        // A text of blanks alone counts as no draft. A draft stored without a target name takes
        // the name the card was made with.
        if (!text.trimmed().isEmpty())
            m_draft = Draft{text, drafts.timestamp(), drafts.targetName().value_or(m_name),
                            drafts.baseKey()};
    }
    rebuild();
}

QString TargetDraftCard::_formatTimestamp(const std::optional<QString>& timestamp) const {
    // The clock can be supplied through the services, which makes the "saved ago" words
    // reproducible; otherwise the system time is used.
    return PublishingRules::savedAgo(timestamp, m_services.now ? m_services.now()
                                                               : QDateTime::currentDateTime());
}

void TargetDraftCard::rebuild() {
    if (m_card) {
        // Deletion waits for the event loop because this can run inside the triggered signal of
        // the card's own delete action, which lives under m_card.
        m_card->deleteLater();
        m_card = nullptr;
    }
    // Without a draft the card takes no room; a card shown again after a save comes back only
    // where it already sits in a page (a card without a parent is no window of its own).
    if (!m_draft) {
        hide();
        return;
    }
    if (isHidden() && parentWidget())
        show();
    const QColor accent = QColor::fromRgba(m_look.accent);
    m_card = new QWidget;
    m_card->setObjectName(u"draftCard"_s);
    m_card->setAttribute(Qt::WA_StyledBackground);
    // A pale tint of the card's colour in the light theme, a deep one in the dark theme.
    const QColor ground =
        ThemeData::of(this).isDark() ? accent.darker(350) : QColor::fromRgba(m_look.tint);
    // The #draftCard selector keeps the border and ground on the card itself, so the labels and
    // buttons inside don't get a frame each. In the dark theme darker(350) divides the accent's
    // brightness by 3.5, so a value of 210 becomes 60.
    m_card->setStyleSheet(
        u"#draftCard{background:%1;border-radius:12px;border:1px solid %2;}"_s.arg(ground.name(),
                                                                                   accent.name()));
    auto* column = new QVBoxLayout(m_card);
    auto* header = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(Icons::pixmap(m_look.icon, accent, 24));
    header->addWidget(icon);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(m_look.title);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    titles->addWidget(title);
    titles->addWidget(new QLabel(u"في "_s + m_name));
    header->addLayout(titles, 1);
    auto* more = new QToolButton;
    more->setObjectName(u"draftMenu"_s);
    more->setIcon(Icons::icon(u"more_vert"_s, accent, 20));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    // setMenu() takes no ownership, so the tool button is made the menu's parent and the menu goes
    // with the card.
    auto* menu = new QMenu(more);
    QAction* remove =
        menu->addAction(Icons::icon(u"delete"_s, QColor(0xE5, 0x39, 0x35), 18), u"حذف المسودة"_s);
    remove->setObjectName(u"draftDelete"_s);
    connect(remove, &QAction::triggered, this, &TargetDraftCard::_deleteDraft);
    more->setMenu(menu);
    header->addWidget(more);
    column->addLayout(header);
    auto* text = new QLabel(PublishingRules::draftPreview(m_draft->text));
    text->setObjectName(u"draftText"_s);
    text->setWordWrap(true);
    // Room for three lines and 4 pixels to spare: a line spacing of 17 gives 55. Longer wrapped
    // text is cut off there.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 3 + 4);
    column->addWidget(text);
    auto* saved = new QHBoxLayout;
    auto* clock = new QLabel;
    clock->setPixmap(Icons::pixmap(u"schedule"_s, QColor(0x75, 0x75, 0x75), 16));
    saved->addWidget(clock);
    auto* when = new QLabel(u"حُفظت "_s + _formatTimestamp(m_draft->timestamp));
    when->setObjectName(u"draftSaved"_s);
    saved->addWidget(when, 1);
    column->addLayout(saved);
    auto* open = new QPushButton(Icons::icon(u"edit"_s, Qt::white, 18), u"إكمال كتابة المنشور"_s);
    open->setObjectName(u"draftContinue"_s);
    open->setStyleSheet(u"QPushButton{background:%1;color:%2;border-radius:8px;padding:8px;}"_s.arg(
        accent.name(), QColor(Qt::white).name()));
    connect(open, &QPushButton::clicked, this, &TargetDraftCard::_openDraft);
    column->addWidget(open);
    layout()->addWidget(m_card);
}

void TargetDraftCard::_openDraft() {
    if (!m_services.openComposer) {
        showSnackBar(this, u"المحرر غير متاح بعد"_s);
        return;
    }
    // The composer may report a publish after the page with this card is gone, so the callback
    // holds a guarded pointer and does nothing then. Otherwise the card reads the box again before
    // the page's own callback runs.
    QPointer self{this};
    m_services.openComposer(this, m_id, m_name, [self] {
        if (!self)
            return;
        self->_loadDraft();
        if (self->m_onPublished)
            self->m_onPublished();
    });
}

void TargetDraftCard::_deleteDraft() {
    const QString user = m_services.userId ? m_services.userId() : QString();
    if (m_services.box && !user.isEmpty())
        PublishingDrafts(*m_services.box, user, {m_look.route, m_id}).discard();
    // Reading the box again after the discard finds no text, which hides the card through the same
    // path as any other reload.
    _loadDraft();
    SnackBarOptions options;
    options.durationMs = 2000;
    options.background = QColor::fromRgba(m_look.accent);
    options.textColor = Qt::white;
    showSnackBar(this, m_look.deletedNotice, options);
}

} // namespace halvio
