/*
 * Shows the posts of one place in a right-to-left page: a bar with a back button and the place's
 * name above a stack that holds a busy label, an empty label and a list. The constructor builds
 * these widgets, shows the busy label and starts one read. When the read ends, the result is
 * stored, the loading flag drops and the stack is switched to match.
 */
#include "app/places/page/posts_by_location_page.h"

#include "app/places/places_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PostsByLocationPage::PostsByLocationPage(QString locationId, QString locationName, PlacesApi& api,
                                         QWidget* parent)
    : QWidget(parent)
    , m_locationId(std::move(locationId))
    , m_locationName(std::move(locationName))
    , m_api(api) {
    setObjectName(u"postsByLocationPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    const ThemeData& theme = ThemeData::of(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"postsByLocationBack"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    back->setIcon(Icons::icon(u"arrow_forward"_s, theme.colors.icon));
    // maybeOf can give null and the page may be the bottom one; in both cases a click does
    // nothing.
    connect(back, &QToolButton::clicked, this, [this] {
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
    });
    row->addWidget(back);
    auto* title = new QLabel(u"منشورات في "_s + m_locationName, bar);
    title->setObjectName(u"postsByLocationTitle"_s);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    row->addWidget(title, 1);
    column->addWidget(bar);

    auto* body = new QWidget(this);
    m_stack = new QStackedLayout(body);
    auto* busy = new QLabel(u"…"_s, body);
    busy->setObjectName(u"postsByLocationLoading"_s);
    busy->setAlignment(Qt::AlignCenter);
    // The order of the addWidget calls fixes the indexes that showState uses: 0 busy, 1 empty, 2
    // list.
    m_stack->addWidget(busy);
    auto* empty = new QLabel(u"لا توجد منشورات في هذا المكان"_s, body);
    empty->setObjectName(u"postsByLocationEmpty"_s);
    empty->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(empty);
    m_list = new QListWidget(body);
    m_list->setObjectName(u"postsByLocationList"_s);
    m_list->setWordWrap(true);
    m_stack->addWidget(m_list);
    column->addWidget(body, 1);
    showState();
    spawn(_load(), u"posts of a place"_s);
}

// Sizes count UTF-16 units: 120 pass unchanged, while 121 become the first 120 plus three dots,
// 123 in all.
QString PostsByLocationPage::subtitleFor(const Post& post) {
    const QString text = post.content;
    if (text.isEmpty())
        return u"صورة/وسائط"_s;
    if (text.size() > 120)
        return text.left(120) + u"..."_s;
    return text;
}

void PostsByLocationPage::showState() {
    if (_loading) {
        m_stack->setCurrentIndex(0);
        return;
    }
    // A failed read also comes back from the API as an empty list and ends here.
    if (_posts.isEmpty()) {
        m_stack->setCurrentIndex(1);
        return;
    }
    m_list->clear();
    for (const Post& p : _posts) {
        auto* item = new QListWidgetItem(p.userName + u"\n"_s + subtitleFor(p), m_list);
        item->setData(Qt::UserRole, p.id);
    }
    m_stack->setCurrentIndex(2);
}

QCoro::Task<> PostsByLocationPage::_load() {
    // The page can be closed while the read is pending, so this guard is checked after the await
    // before any member is touched.
    QPointer self{this};
    _loading = true;
    PlacesApi* api = &m_api;
    const QString id = m_locationId;
    const QList<Post> posts = co_await api->getPostsByLocation(id);
    if (!self)
        co_return;
    _posts = posts;
    _loading = false;
    showState();
    Q_EMIT loaded();
}

} // namespace halvio
