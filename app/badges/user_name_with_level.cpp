#include "app/badges/user_name_with_level.h"

#include "app/badges/interactive_gold_verified_badge.h"
#include "app/badges/interactive_verified_badge.h"
#include "app/badges/level_counts.h"
#include "app/badges/user_level_badge.h"
#include "app/core/screen_opener.h"
#include "platform/ui/icons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The widest a name asks for before it shortens; a long name never widens its row past this.
constexpr int kNameHintLimit = 360;

} // namespace

UserNameWithLevel::UserNameWithLevel(const QString& name, const QString& userId, Options options,
                                     QWidget* parent)
    : QWidget(parent)
    , m_displayName(name)
    , m_userId(userId)
    , m_options(std::move(options))
    , m_name(new QLabel(this)) {
    setObjectName(u"userNameWithLevel"_s);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    m_name->setObjectName(u"userNameLabel"_s);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setWordWrap(false);
    if (m_options.nameFont)
        m_name->setFont(*m_options.nameFont);
    m_name->setMinimumWidth(0);
    m_name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_name->setAccessibleName(name);
    m_name->installEventFilter(this);
    layout->addWidget(m_name, 1);
    const int size = m_options.badgeSize;
    if (m_options.verified)
        layout->addWidget(new InteractiveVerifiedBadge(size, name, userId, this));
    if (m_options.gold)
        layout->addWidget(new InteractiveGoldVerifiedBadge(size, name, userId, this));
    m_level = new UserLevelBadge(std::nullopt, size, this);
    layout->addWidget(m_level);
    m_more = new QToolButton(this);
    m_more->setObjectName(u"userNameMore"_s);
    m_more->setToolTip(u"المزيد"_s);
    m_more->setAutoRaise(true);
    m_more->setIcon(Icons::icon(u"more_horiz"_s, palette().color(QPalette::WindowText), size + 2));
    m_more->setIconSize({size + 2, size + 2});
    m_more->setStyleSheet(u"QToolButton{padding:0;border:none;}"_s);
    connect(m_more, &QToolButton::clicked, this, [this] {
        Q_EMIT moreRequested(m_userId, m_displayName);
        ScreenOpener::of(this).showUserBadges(this, m_userId, m_displayName);
    });
    layout->addWidget(m_more);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    _buildContent(m_options.level);
}

void UserNameWithLevel::_buildContent(std::optional<UserLevel> level) {
    m_level->setLevel(level);
    elide();
}

std::optional<UserLevel> UserNameWithLevel::shownLevel() const {
    return m_level->level();
}

QString UserNameWithLevel::shownName() const {
    return m_name->text();
}

void UserNameWithLevel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    _getUserLevel();
}

void UserNameWithLevel::_getUserLevel() {
    if (m_options.level || m_asked || m_userId.isEmpty())
        return;
    LevelCounts* counts = LevelCounts::of(this);
    if (!counts)
        return;
    m_asked = true;
    auto apply = [this, counts] {
        if (const auto c = counts->cached(m_userId))
            _buildContent(UserLevelSystem::calculateUserLevel(c->followers, c->posts, c->views));
    };
    connect(counts, &LevelCounts::countsReady, this, [this, apply](const QString& id, bool ok) {
        if (id == m_userId && ok)
            apply();
    });
    apply();
    counts->request(m_userId);
}

QSize UserNameWithLevel::sizeHint() const {
    QSize hint = QWidget::sizeHint();
    const int nameWidth =
        std::min(kNameHintLimit, m_name->fontMetrics().horizontalAdvance(m_displayName.left(80)));
    hint.setWidth(hint.width() + nameWidth);
    return hint;
}

QSize UserNameWithLevel::minimumSizeHint() const {
    return QWidget::minimumSizeHint();
}

void UserNameWithLevel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    elide();
}

bool UserNameWithLevel::eventFilter(QObject* watched, QEvent* event) {
    // The label gets its width after the row's own resize: shorten the name for that width,
    // and again for a text size saved after it was built.
    if (watched == m_name &&
        (event->type() == QEvent::Resize || event->type() == QEvent::FontChange)) {
        elide();
        if (event->type() == QEvent::FontChange)
            updateGeometry();
    }
    return QWidget::eventFilter(watched, event);
}

void UserNameWithLevel::elide() {
    const int width = std::max(0, m_name->width());
    // Only what can show is measured: a name of thousands of characters costs one line's worth.
    const QString head = m_displayName.left(400);
    const auto cut = [&](int room) {
        const QString shown = m_name->fontMetrics().elidedText(head, Qt::ElideRight, room);
        if (shown == head && head.size() < m_displayName.size())
            return m_name->fontMetrics().elidedText(head + u"…"_s, Qt::ElideRight, room);
        return shown;
    };
    // A direction override inside the name stays in its own label: the marks and the button
    // are widgets of their own and keep their places.
    m_name->setText(cut(width));
    // The label measures a cut Arabic name a little wider than the cut did (the joiner before
    // the ellipsis): narrower until the label holds it.
    for (int room = width - 4; room > 0 && m_name->sizeHint().width() > width; room -= 4)
        m_name->setText(cut(room));
    const QString shown = m_name->text();
    m_name->setToolTip(shown == m_displayName ? QString() : m_displayName.left(400));
}

} // namespace halvio
