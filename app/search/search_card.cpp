/*
 * Lays out one search hit inside a flat push button: a round picture or an icon first, then a
 * column with the title, the subtitle and the kind's label. The constructor builds the children
 * from the given fields and keeps no copy of them, so a changed hit needs a new card. SearchMatch
 * finds the words to mark. The size hints come from the inner layout, because the button's own
 * text is never set.
 */
#include "app/search/search_card.h"

#include "app/core/app_theme.h"
#include "app/search/search_match.h"
#include "app/social_graph/suggestion_avatar.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// `label` shows `text` with the words `query` matches marked in the theme's link colour, when
// it matches any.
void markMatches(QLabel* label, const QString& text, const QString& query) {
    // Without a match the label keeps the plain text its caller gave it.
    if (SearchMatch::spans(text, query).isEmpty())
        return;
    label->setTextFormat(Qt::RichText);
    // The colour is written into the rich text itself, so a new theme needs the text built again.
    // The lambda keeps its own copies of the plain text and the query, as the label holds markup
    // from then on.
    AppTheme::onThemeChange(label, [label, text, query] {
        label->setText(SearchMatch::marked(text, query, ThemeData::of(label).colors.primaryText));
    });
}

} // namespace

QString SearchCard::excerpt(const QString& text) {
    QString line = text;
    line.replace(u'\n', u' ');
    // A text of 130 characters becomes its first 100 and "...", 103 in all; one of exactly 100
    // stays whole.
    return line.size() > 100 ? line.left(100) + u"..."_s : line;
}

bool SearchCard::showsAvatar(const Fields& f) {
    return !f.avatarUrl.trimmed().isEmpty() || !f.avatarName.trimmed().isEmpty();
}

SearchCard::SearchCard(const Fields& f, QWidget* parent)
    : QPushButton(parent) {
    const ThemeData& theme = ThemeData::of(this);
    setFlat(true);
    setAccessibleName(f.title);
    setMinimumHeight(56);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 6, 10, 6);
    if (showsAvatar(f)) {
        QWidget* avatar = makeSuggestionAvatar(f.avatarUrl, 40, this);
        avatar->setObjectName(u"searchCardAvatar"_s);
        // The picture lets the mouse through, so that a press on it reaches the button underneath.
        avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(avatar);
    } else {
        auto* mark = new QLabel(this);
        mark->setObjectName(u"searchCardIcon"_s);
        mark->setPixmap(Icons::pixmap(f.icon, theme.colors.primary, 24));
        row->addWidget(mark);
    }
    auto* texts = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    auto* first = new QLabel(f.title, this);
    first->setObjectName(u"searchCardTitle"_s);
    QFont bold = first->font();
    bold.setBold(true);
    first->setFont(bold);
    markMatches(first, f.title, f.query);
    titleRow->addWidget(first);
    if (f.isVerified || f.isGoldVerified) {
        auto* badge = new QLabel(this);
        badge->setPixmap(Icons::pixmap(
            u"verified"_s, f.isGoldVerified ? QColor(0xDAA520) : theme.colors.primary, 16));
        titleRow->addWidget(badge);
    }
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    if (!f.subtitle.isEmpty()) {
        auto* second = new QLabel(excerpt(f.subtitle), this);
        second->setObjectName(u"searchCardSubtitle"_s);
        second->setWordWrap(true);
        // The matches are looked up in the shortened text, the one the label shows; a match past
        // its 100 characters gets no mark.
        markMatches(second, excerpt(f.subtitle), f.query);
        // Wrapping could make the label any height; this holds it to two lines and 2 spare pixels,
        // 36 for a line spacing of 17.
        second->setMaximumHeight(second->fontMetrics().lineSpacing() * 2 + 2);
        second->setStyleSheet(u"color: %1;"_s.arg(theme.colors.textSecondary.name()));
        texts->addWidget(second);
    }
    if (!f.typeLabel.isEmpty()) {
        auto* kind = new QLabel(f.typeLabel, this);
        kind->setObjectName(u"searchCardType"_s);
        QFont small = kind->font();
        small.setPixelSize(11);
        kind->setFont(small);
        kind->setStyleSheet(u"color: %1;"_s.arg(theme.colors.textSecondary.name()));
        texts->addWidget(kind);
    }
    row->addLayout(texts, 1);
}

QSize SearchCard::sizeHint() const {
    // A push button measures its own text and icon, both unset here, so the layout is asked
    // instead; the minimum height of 56 still holds for a short card.
    return layout()->sizeHint().expandedTo(minimumSize());
}

QSize SearchCard::minimumSizeHint() const {
    return layout()->minimumSize().expandedTo(minimumSize());
}

QToolButton* SearchCard::removeMark(const QString& objectName, QWidget* parent) {
    auto* remove = new QToolButton(parent);
    remove->setObjectName(objectName);
    remove->setAutoRaise(true);
    remove->setToolTip(u"حذف"_s);
    remove->setIcon(Icons::icon(u"close"_s, ThemeData::of(parent).colors.icon));
    return remove;
}

} // namespace halvio
