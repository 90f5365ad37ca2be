/*
 * Finds the opener that serves a widget, and supplies a placeholder page for targets nobody
 * provides. attach hangs a small link object under a host widget; of looks for such a link on the
 * caller and its parents, then throughout the window, and finally falls back to a process-wide
 * NotAvailableOpener. That class and the default methods of ScreenOpener, apart from
 * showVideosTab, end in showNotAvailable, which pushes a page through the caller's Navigator.
 * Attach before the first lookup, since a miss is logged and answered by the fallback.
 */
#include "app/core/screen_opener.h"

#include "app/core/core_logging.h"
#include "platform/ui/navigator.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The link between a host widget and its opener: a child of the host, so it goes with it.
class ScreenOpenerLink : public QObject {
public:
    // The host as QObject parent deletes the link with itself; the opener is just pointed to, so
    // the link's end leaves it alone.
    ScreenOpenerLink(ScreenOpener* opener, QObject* host)
        : QObject(host)
        , opener(opener) {}
    ScreenOpener* opener;
};

ScreenOpener* attachedTo(const QObject* object) {
    // Direct children are enough, as of climbs the parents itself. The link class has no Q_OBJECT
    // macro, so dynamic_cast tells links from other children.
    for (QObject* child : object->children())
        if (auto* link = dynamic_cast<ScreenOpenerLink*>(child))
            return link->opener;
    return nullptr;
}

// Every target says it is not there yet: what a window without the home area gets.
class NotAvailableOpener : public ScreenOpener {
public:
    // The pure virtual targets need an override here; stories, notes and the other optional ones
    // fall to the defaults of ScreenOpener.
    void openPostFullView(QWidget* from, const Post&, bool) override {
        showNotAvailable(from, u"المنشور"_s);
    }
    void openPostActionMenu(QWidget* from, const Post&) override {
        showNotAvailable(from, u"خيارات المنشور"_s);
    }
    void openPostHideOptions(QWidget* from, const Post&) override {
        showNotAvailable(from, u"إخفاء المنشور"_s);
    }
    void openShareOptions(QWidget* from, const Post&) override {
        showNotAvailable(from, u"مشاركة"_s);
    }
    void openReactionDetails(QWidget* from, const Post&) override {
        showNotAvailable(from, u"التفاعلات"_s);
    }
    // The callback is left uncalled, as no new value was stored.
    void openCommentPermissionSheet(QWidget* from, const QString&, const QString&,
                                    std::function<void(QString)>) override {
        showNotAvailable(from, u"من يمكنه التعليق"_s);
    }
    QCoro::Task<bool> openArticleEditor(QWidget* from) override {
        showNotAvailable(from, u"مقال"_s);
        // Tells the awaiting caller that no article was published.
        co_return false;
    }
    void openProfile(QWidget* from, const QString&, const QString&) override {
        showNotAvailable(from, u"الملف الشخصي"_s);
    }
    void showUserBadges(QWidget* from, const QString&, const QString&) override {
        showNotAvailable(from, u"الشارات"_s);
    }
    void openUserStatistics(QWidget* from, const QString&, const QString&) override {
        showNotAvailable(from, u"الإحصائيات"_s);
    }
    void openUserAwards(QWidget* from, const QString&) override {
        showNotAvailable(from, u"الجوائز"_s);
    }
    void openUserLevels(QWidget* from, const QString&) override {
        showNotAvailable(from, u"المستويات"_s);
    }
    void openVerifyAccount(QWidget* from) override {
        showNotAvailable(from, u"طلب توثيق الحساب"_s);
    }
    void openChat(QWidget* from, const QString&, const QString&, const QString&) override {
        showNotAvailable(from, u"رسالة"_s);
    }
    QCoro::Task<> changeEmail(QWidget* from) override {
        showNotAvailable(from, u"تغيير البريد الإلكتروني"_s);
        co_return;
    }
};

} // namespace

ScreenOpener::~ScreenOpener() = default;

ScreenOpener& ScreenOpener::of(QWidget* from) {
    // The nearest link wins, so one attached to an inner widget overrides the root widget's for
    // everything below it.
    for (QObject* at = from; at; at = at->parent())
        if (ScreenOpener* opener = attachedTo(at))
            return *opener;
    // A null widget skips both searches and gets the fallback, whose showNotAvailable then does
    // nothing for it.
    if (from) {
        // Sheets and overlays may hang off the window rather than below the root widget.
        for (auto* link : from->window()->findChildren<QObject*>())
            if (auto* found = dynamic_cast<ScreenOpenerLink*>(link))
                return *found->opener;
    }
    qCWarning(lcService)
        << "no screen opener attached to the window; targets show as not available";
    // Created at the first miss and kept for the life of the process, so the returned reference
    // stays valid.
    static NotAvailableOpener* fallback = new NotAvailableOpener;
    return *fallback;
}

void ScreenOpener::attach(QWidget* host, ScreenOpener* opener) {
    for (QObject* child : host->children())
        if (auto* link = dynamic_cast<ScreenOpenerLink*>(child))
            delete link;
    if (opener)
        new ScreenOpenerLink(opener, host);
}

QString ScreenOpener::notAvailableText() {
    return u"هذه الصفحة غير متاحة بعد"_s;
}

// The page is returned without a parent, so the caller has to hand it on; showNotAvailable gives
// it to the Navigator.
QWidget* ScreenOpener::notAvailablePage(const QString& title, const QString& objectName) {
    auto* page = new QWidget();
    page->setObjectName(objectName.isEmpty() ? u"notAvailablePage"_s : objectName);
    page->setAccessibleName(title);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    auto* heading = new QLabel(title, page);
    heading->setObjectName(u"notAvailableTitle"_s);
    // Some titles come from data, such as a place's name or a note's title; plain text keeps
    // markup in them from being rendered.
    heading->setTextFormat(Qt::PlainText);
    heading->setAlignment(Qt::AlignCenter);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    // An empty title hides the heading, so no blank line sits above the text.
    heading->setVisible(!title.isEmpty());
    layout->addWidget(heading);
    auto* text = new QLabel(notAvailableText(), page);
    text->setObjectName(u"notAvailableText"_s);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addStretch();
    return page;
}

void ScreenOpener::openStoryViewer(QWidget* from, const QString&) {
    showNotAvailable(from, u"القصص"_s);
}

void ScreenOpener::openStory(QWidget* from, const QString&) {
    showNotAvailable(from, u"القصص"_s);
}

void ScreenOpener::openStoryComposer(QWidget* from, const QString&, const QString&, const QString&,
                                     const QString&) {
    showNotAvailable(from, u"القصص"_s);
}

// The one default that pushes no page: false leaves the next step to the caller.
bool ScreenOpener::showVideosTab(QWidget*) {
    return false;
}

// The place's name becomes the heading; with an empty name the page shows just its text.
void ScreenOpener::openPostsByLocation(QWidget* from, const QString&, const QString& name) {
    showNotAvailable(from, name);
}

void ScreenOpener::openNote(QWidget* from, const QString&, const QString& title) {
    showNotAvailable(from, title);
}

void ScreenOpener::openNotesSearch(QWidget* from) {
    showNotAvailable(from, u"المذكرات"_s);
}

void ScreenOpener::openCharityPage(QWidget* from) {
    showNotAvailable(from, QStringLiteral("الصدقات"));
}

void ScreenOpener::openJobSeekers(QWidget* from) {
    showNotAvailable(from, QStringLiteral("البحث عن عمل"));
}

void ScreenOpener::openProperty(QWidget* from, const QString&) {
    showNotAvailable(from, QStringLiteral("العقار"));
}

void ScreenOpener::openPersonalTool(QWidget* from, const QString& label) {
    showNotAvailable(from, label);
}

void ScreenOpener::openStudioAnalytics(QWidget* from) {
    showNotAvailable(from, u"التحليلات"_s);
}

void ScreenOpener::openEarnings(QWidget* from) {
    showNotAvailable(from, u"الربح"_s);
}

void ScreenOpener::openActivityLog(QWidget* from) {
    showNotAvailable(from, u"سجل النشاطات"_s);
}

// Null is ignored, as the Navigator is looked up from this widget. Being static, the method serves
// the defaults here and NotAvailableOpener alike.
void ScreenOpener::showNotAvailable(QWidget* from, const QString& title) {
    if (from)
        Navigator::of(from).push(notAvailablePage(title));
}

void ScreenOpener::openProduct(QWidget* from, const QString&) {
    showNotAvailable(from, QStringLiteral("تفاصيل المنتج"));
}

void ScreenOpener::openMarketplace(QWidget* from) {
    showNotAvailable(from, QStringLiteral("السوق"));
}

} // namespace halvio
