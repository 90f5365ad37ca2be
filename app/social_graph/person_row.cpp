/*
 * Lays out one person as a horizontal row: picture, a column with the name line and further text
 * lines, then a trailing area. The constructor creates these layouts, and addLine, addNameChip and
 * addTrailing append to them, so additions of one kind appear in call order. alignLines keeps the
 * text lines at the row's start and runs after each added line and each change of layout
 * direction.
 */
#include "app/social_graph/person_row.h"

#include "app/badges/user_name_with_level.h"
#include "app/core/app_theme.h"
#include "app/social_graph/suggestion_avatar.h"
#include "platform/ui/theme_data.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PersonRow::PersonRow(const QString& userId, const QString& name, const QString& avatarUrl,
                     Marks marks, QWidget* parent, int avatarDiameter)
    : QFrame(parent)
    , m_userId(userId) {
    setObjectName(u"personRow"_s);
    setAccessibleName(u"personRow_"_s + userId);
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    // The default picture stands in for a user without one, or whose picture does not load.
    row->addWidget(makeSuggestionAvatar(avatarUrl, avatarDiameter, this));
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(2);
    auto* nameLine = m_nameLine = new QHBoxLayout;
    UserNameWithLevel::Options nameOptions;
    nameOptions.verified = marks.verified;
    nameOptions.gold = marks.gold;
    QFont f = font();
    f.setBold(true);
    nameOptions.nameFont = f;
    // The badge follows the picture's size: 48 and up gets 16, while the default 40 gets 14.
    nameOptions.badgeSize = avatarDiameter >= 48 ? 16 : 14;
    auto* nameView = new UserNameWithLevel(name, userId, nameOptions, this);
    nameView->nameLabel()->setObjectName(u"personName"_s);
    nameLine->addWidget(nameView, 1);
    // Has to remain the last item of the name line, because addNameChip finds its place by
    // counting back from it.
    nameLine->addStretch(0);
    m_lines->addLayout(nameLine);
    row->addLayout(m_lines, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(6);
    row->addLayout(m_trailing);
}

void PersonRow::addLine(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text, this);
    // Plain text shows any markup in the string as typed; QLabel would otherwise detect and render
    // it.
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(objectName.isEmpty() ? u"personLine"_s : objectName);
    label->setWordWrap(true);
    ThemeData::setRole(label, ThemeData::Role::secondaryText);
    m_lines->addWidget(label);
    alignLines();
}

void PersonRow::addNameChip(const QString& text, const QColor& fill, const QString& objectName) {
    auto* chip = new QLabel(text, this);
    chip->setObjectName(objectName);
    chip->setFont(ThemeData::of(this).font({11, QFont::Bold, {}}));
    chip->setStyleSheet(u"QLabel{background:%1;color:%2;border-radius:8px;padding:1px 8px;}"_s.arg(
        fill.name(), AppTheme::css(this, u"onBadge"_s)));
    // Before the stretch that closes the name line.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // With only the name and the stretch present, the first chip goes to index 1 and the next to
    // index 2, so chips keep their order.
    m_nameLine->insertWidget(m_nameLine->count() - 1, chip, 0, Qt::AlignVCenter);
}

void PersonRow::addTrailing(QWidget* widget) {
    // The row becomes the widget's owner and deletes it along with itself.
    widget->setParent(this);
    m_trailing->addWidget(widget);
}

void PersonRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange)
        alignLines();
    QFrame::changeEvent(event);
}

void PersonRow::alignLines() {
    // AlignAbsolute stops Qt from mirroring left and right in a right-to-left layout, so the side
    // is picked by hand here. Without the flag, AlignRight would end up on the left.
    const Qt::Alignment start =
        Qt::AlignAbsolute | Qt::AlignVCenter | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft);
    for (int i = 0; i < m_lines->count(); ++i)
        if (auto* label = qobject_cast<QLabel*>(m_lines->itemAt(i)->widget()))
            label->setAlignment(start);
}

void PersonRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Q_EMIT activated(m_userId);
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio
