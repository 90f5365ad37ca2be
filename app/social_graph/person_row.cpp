#include "app/social_graph/person_row.h"

#include "platform/ui/network_image.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PersonRow::PersonRow(const QString& userId, const QString& name, const QString& avatarUrl,
                     bool verified, QWidget* parent)
    : QFrame(parent)
    , m_userId(userId) {
    setObjectName(u"personRow"_s);
    setAccessibleName(u"personRow_"_s + userId);
    setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    auto* avatar = new NetworkImage(this);
    avatar->setCircle(true);
    avatar->setFixedSize(40, 40);
    if (!avatarUrl.isEmpty())
        avatar->setUrl(QUrl(avatarUrl));
    row->addWidget(avatar);
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(2);
    auto* nameLine = new QHBoxLayout;
    auto* nameLabel = new QLabel(name, this);
    nameLabel->setObjectName(u"personName"_s);
    QFont f = nameLabel->font();
    f.setBold(true);
    nameLabel->setFont(f);
    nameLine->addWidget(nameLabel);
    if (verified) {
        auto* badge = new QLabel(u"✔"_s, this);
        badge->setObjectName(u"verifiedBadge"_s);
        badge->setToolTip(u"حساب موثق"_s);
        nameLine->addWidget(badge);
    }
    nameLine->addStretch(1);
    m_lines->addLayout(nameLine);
    row->addLayout(m_lines, 1);
    m_trailing = new QHBoxLayout;
    m_trailing->setSpacing(6);
    row->addLayout(m_trailing);
}

void PersonRow::addLine(const QString& text, const QString& objectName) {
    auto* label = new QLabel(text, this);
    label->setObjectName(objectName.isEmpty() ? u"personLine"_s : objectName);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    m_lines->addWidget(label);
}

void PersonRow::addTrailing(QWidget* widget) {
    widget->setParent(this);
    m_trailing->addWidget(widget);
}

void PersonRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        Q_EMIT activated(m_userId);
    QFrame::mouseReleaseEvent(event);
}

} // namespace halvio
