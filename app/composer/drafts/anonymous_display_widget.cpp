/*
 * Lays out a fixed avatar beside two lines of text, the name over a note that the post is
 * anonymous. Everything is set once in the constructor, with colours read from the theme at that
 * moment.
 */
#include "app/composer/drafts/anonymous_display_widget.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

AnonymousDisplayWidget::AnonymousDisplayWidget(const QString& name, bool isAnonymous, int size,
                                               QWidget* parent)
    : QWidget(parent) {
    Q_UNUSED(isAnonymous);
    Q_UNUSED(size);
    setObjectName(u"anonymous_display"_s);
    const ThemeData& theme = ThemeData::of(this);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* avatar = new QLabel(this);
    avatar->setObjectName(u"anonymous_display_avatar"_s);
    avatar->setFixedSize(40, 40);
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setPixmap(Icons::pixmap(u"person_off"_s, theme.colors.icon, 22));
    // The radius of 20 is half the fixed 40 pixel side, which makes the square label a circle;
    // changing the size means changing both.
    avatar->setStyleSheet(
        u"background:%1;border-radius:20px;"_s.arg(AppTheme::css(avatar, u"placeholderFill"_s)));
    row->addWidget(avatar);
    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    m_name = new QLabel(name.isEmpty() ? u"مستخدم مجهول"_s : name, this);
    // QLabel's default format guesses whether a text is rich, so a name containing markup could be
    // rendered as such; plain text shows it letter for letter.
    m_name->setTextFormat(Qt::PlainText); // another user's text
    m_name->setObjectName(u"anonymous_display_name"_s);
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    column->addWidget(m_name);
    auto* label = new QLabel(u"منشور مُجهول"_s, this);
    QFont small = label->font();
    small.setPixelSize(12);
    label->setFont(small);
    label->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(label, u"faintText"_s)));
    column->addWidget(label);
    row->addLayout(column, 1);
}

// Gives the fallback name when the constructor received an empty one.
QString AnonymousDisplayWidget::shownName() const {
    return m_name->text();
}

} // namespace halvio
