/*
 * Shows the answer to a mention search in a frame with three stacked pages: a spinner, a
 * no-results label and the rows. setContent() rebuilds the rows and then picks the page, keeping
 * the same users in m_users so that a row number leads back to its user. A click and a direct call
 * both go through choose() to the callback. Neither the frame nor its list accepts keyboard focus,
 * so typing stays in the text field.
 */
#include "app/composer/mention/mention_suggestion_list.h"

#include "app/core/app_theme.h"
#include "app/core/loading_spinner.h"
#include "platform/ui/network_image.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// One user row: a round picture (or the name's first letter), the name and the handle.
QWidget* mentionRow(const MentionUser& user) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(10);
    if (!user.avatarUrl.isEmpty()) {
        auto* picture = new NetworkImage(QUrl(user.avatarUrl));
        picture->setCircle(true);
        picture->setFixedSize(36, 36);
        layout->addWidget(picture);
    } else {
        auto* letter = new QLabel(user.name.isEmpty() ? u"؟"_s : user.name.left(1));
        letter->setTextFormat(Qt::PlainText); // another user's text
        letter->setFixedSize(36, 36);
        letter->setAlignment(Qt::AlignCenter);
        // The radius of 18 is half the side of 36, which turns the square label into a circle.
        letter->setStyleSheet(u"background:%1;color:%2;border-radius:18px;font-weight:bold;"_s.arg(
            AppTheme::css(letter, u"infoFill"_s), AppTheme::css(letter, u"initialText"_s)));
        layout->addWidget(letter);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    auto* name = new QLabel(user.name.isEmpty() ? u"مستخدم"_s : user.name);
    name->setTextFormat(Qt::PlainText); // another user's text
    name->setObjectName(u"mentionName"_s);
    QFont bold = name->font();
    bold.setBold(true);
    name->setFont(bold);
    texts->addWidget(name);
    if (!user.username.isEmpty()) {
        // "@" has no direction of its own, so without isolation it could end up on the wrong side
        // of the username in right-to-left text.
        auto* handle = new QLabel(TextDirection::isolate(u"@"_s + user.username));
        handle->setTextFormat(Qt::PlainText); // another user's text
        handle->setObjectName(u"mentionHandle"_s);
        handle->setStyleSheet(u"color:%1;"_s.arg(AppTheme::css(handle, u"mutedText"_s)));
        texts->addWidget(handle);
    }
    layout->addLayout(texts, 1);
    return row;
}

} // namespace

MentionSuggestionList::MentionSuggestionList(std::function<void(const MentionUser&)> onChosen,
                                             QWidget* parent)
    : QFrame(parent)
    , m_onChosen(std::move(onChosen))
    , m_stack(new QStackedWidget)
    , m_list(new QListWidget) {
    setObjectName(u"mentionSuggestions"_s);
    setAttribute(Qt::WA_StyledBackground);
    // The rule names this object, which keeps the border and the rounding off the child widgets.
    setStyleSheet(u"#mentionSuggestions{background:palette(base);border-radius:8px;"
                  "border:1px solid %1;}"_s.arg(AppTheme::css(this, u"placeholderFill"_s)));
    setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);

    auto* spinner = new LoadingSpinner;
    auto* spinnerBox = new QWidget;
    auto* spinnerLayout = new QHBoxLayout(spinnerBox);
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    auto* empty = new QLabel(u"لا توجد نتائج"_s);
    empty->setObjectName(u"mentionNoResults"_s);
    empty->setAlignment(Qt::AlignCenter);
    m_list->setFocusPolicy(Qt::NoFocus);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setObjectName(u"mentionSuggestionRows"_s);
    // The row is looked up at the time of the click. It is also the index in m_users, since
    // setContent() adds one item per user in the same order.
    connect(m_list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(m_list->row(item)); });
    // The order of these three calls fixes the page numbers 0, 1 and 2 that setContent() selects
    // by.
    m_stack->addWidget(spinnerBox);
    m_stack->addWidget(empty);
    m_stack->addWidget(m_list);
    layout->addWidget(m_stack);
}

void MentionSuggestionList::setContent(const QList<MentionUser>& users, bool loading) {
    m_users = users;
    m_list->clear();
    for (const MentionUser& user : users) {
        auto* item = new QListWidgetItem(m_list);
        QWidget* row = mentionRow(user);
        // An item does not take its size from the widget set on it, so without this hint the row
        // would not get the height it needs.
        item->setSizeHint(row->sizeHint());
        m_list->setItemWidget(item, row);
    }
    // Loading wins over the rows: with three users and loading true the spinner shows, with
    // loading false page 2 does, and with no users page 1.
    m_stack->setCurrentIndex(loading ? 0 : (users.isEmpty() ? 1 : 2));
}

int MentionSuggestionList::rowCount() const {
    return m_list->count();
}

void MentionSuggestionList::choose(int row) {
    // Both bounds are checked because callers other than the click handler can pass any number.
    if (row < 0 || row >= m_users.size() || !m_onChosen)
        return;
    // The handler removes this list; the user is copied first.
    const MentionUser user = m_users.at(row);
    m_onChosen(user);
}

} // namespace halvio
