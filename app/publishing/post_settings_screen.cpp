/*
 * Builds the settings page shown before a post is published and turns its controls into a
 * PostPublishOptions. User signals write into plain members, and refresh() pushes the two target
 * flags back to the switches and choice boxes, so the members, not the widgets, are what result()
 * reads. Turning on the space or community switch clears the other one's flag, while an id passed
 * to the constructor stays fixed. Two coroutines fill the choice boxes once the widgets exist. The
 * publish button asks result() for the options, then either pops them off the Navigator or shows
 * why it cannot.
 */
#include "app/publishing/post_settings_screen.h"

#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

QLabel* settingsSectionTitle(const QString& text) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(14);
    label->setFont(f);
    return label;
}

// The value goes in as item data and only the label is shown, so handlers can read codes such as
// "followers" whatever the wording on screen.
QComboBox* settingsChoices(const QString& objectName,
                           const QList<QPair<QString, QString>>& entries) {
    auto* box = new QComboBox;
    box->setObjectName(objectName);
    for (const auto& [value, label] : entries)
        box->addItem(label, value);
    return box;
}

// findData gives -1 for a value that is not in the list, and the box then shows its first entry,
// which is "everyone" in both lists using this. Only the box moves here; the stored member keeps
// what the constructor received.
void selectValue(QComboBox* box, const QString& value) {
    const int at = box->findData(value);
    box->setCurrentIndex(at < 0 ? 0 : at);
}

} // namespace

// An empty id counts as no id, so m_fixedSpace and m_fixedCommunity hold either a non-empty id or
// nothing. The flags and chosen ids are initialised from those two, which works because the header
// declares the fixed members first; moving them below would read them before they exist.
PostSettingsScreen::PostSettingsScreen(QString commentPermission, QString postVisibility,
                                       std::optional<QString> spaceId,
                                       std::optional<QString> communityId, Services services,
                                       QWidget* parent)
    : QWidget(parent)
    , m_fixedSpace(spaceId && !spaceId->isEmpty() ? spaceId : std::nullopt)
    , m_fixedCommunity(communityId && !communityId->isEmpty() ? communityId : std::nullopt)
    , m_services(std::move(services))
    , m_commentPermission(std::move(commentPermission))
    , m_visibility_(std::move(postVisibility))
    , m_toSpace(m_fixedSpace.has_value())
    , m_toCommunity(m_fixedCommunity.has_value())
    , m_chosenSpace(m_fixedSpace)
    , m_chosenCommunity(m_fixedCommunity) {
    setObjectName(u"postSettingsScreen"_s);
    // A QWidget subclass does not paint a style sheet background by itself; this attribute makes
    // it do so.
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    auto* back = new QToolButton;
    back->setObjectName(u"postSettingsBack"_s);
    back->setAutoRaise(true);
    back->setIcon(Icons::icon(u"arrow_forward"_s, ThemeData::of(this).colors.icon, 24));
    back->setToolTip(u"رجوع"_s);
    // Leaves without a value, unlike _publishNow, which pops the options.
    connect(back, &QToolButton::clicked, this, [this] { Navigator::of(this).pop(); });
    bar->addWidget(back);
    auto* title = new QLabel(u"إعدادات المنشور"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(18);
    title->setFont(tf);
    bar->addWidget(title, 1);
    auto* publish = new QPushButton(u"نشر الآن"_s);
    publish->setObjectName(u"publishNow"_s);
    publish->setFlat(true);
    QFont pf = publish->font();
    pf.setBold(true);
    publish->setFont(pf);
    connect(publish, &QPushButton::clicked, this, &PostSettingsScreen::_publishNow);
    bar->addWidget(publish);
    outer->addLayout(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(16, 8, 16, 16);
    layout->setSpacing(10);

    layout->addWidget(settingsSectionTitle(u"التعليقات"_s));
    layout->addWidget(new QLabel(u"من يمكنه التعليق"_s));
    m_comment = settingsChoices(
        u"commentPermission"_s,
        {{u"everyone"_s, u"الجميع"_s}, {u"followers"_s, u"المتابعون"_s}, {u"none"_s, u"لا أحد"_s}});
    selectValue(m_comment, m_commentPermission);
    // activated fires only when the user picks an entry, so the selectValue call above cannot
    // write into m_commentPermission. An entry without data falls back to "everyone".
    connect(m_comment, &QComboBox::activated, this, [this](int index) {
        const QString value = m_comment->itemData(index).toString();
        m_commentPermission = value.isEmpty() ? u"everyone"_s : value;
    });
    layout->addWidget(m_comment);

    layout->addWidget(settingsSectionTitle(u"المشاركة"_s));
    m_spaceSwitch = new QCheckBox(u"المشاركة في مساحتي"_s);
    m_spaceSwitch->setObjectName(u"publishToSpace"_s);
    // clicked, unlike toggled, is not sent by setChecked. refresh() can therefore set both
    // switches from inside the toggle handlers without calling them again.
    connect(m_spaceSwitch, &QCheckBox::clicked, this, &PostSettingsScreen::_togglePublishToSpace);
    layout->addWidget(m_spaceSwitch);
    m_spaceSubtitle =
        new QLabel(m_fixedSpace ? u"تم تحديد المساحة من الصفحة الحالية"_s : u"اختياري"_s);
    layout->addWidget(m_spaceSubtitle);
    m_spaceBox = new QComboBox;
    m_spaceBox->setObjectName(u"chooseSpace"_s);
    m_spaceBox->setPlaceholderText(u"اختر المساحة"_s);
    m_spaceBox->setToolTip(u"اختر المساحة"_s);
    // Only a pick records the choice, even a pick of the entry shown first.
    connect(m_spaceBox, &QComboBox::activated, this,
            [this](int index) { m_chosenSpace = m_spaceBox->itemData(index).toString(); });
    layout->addWidget(m_spaceBox);

    m_communitySwitch = new QCheckBox(u"المشاركة في المجتمع"_s);
    m_communitySwitch->setObjectName(u"publishToCommunity"_s);
    connect(m_communitySwitch, &QCheckBox::clicked, this,
            &PostSettingsScreen::_togglePublishToCommunity);
    layout->addWidget(m_communitySwitch);
    m_communitySubtitle =
        new QLabel(m_fixedCommunity ? u"تم تحديد المجتمع من الصفحة الحالية"_s : u"اختياري"_s);
    layout->addWidget(m_communitySubtitle);
    m_communityBox = new QComboBox;
    m_communityBox->setObjectName(u"chooseCommunity"_s);
    m_communityBox->setToolTip(u"اختر المجتمع"_s);
    connect(m_communityBox, &QComboBox::activated, this,
            [this](int index) { m_chosenCommunity = m_communityBox->itemData(index).toString(); });
    layout->addWidget(m_communityBox);

    layout->addWidget(settingsSectionTitle(u"الرؤية"_s));
    layout->addWidget(new QLabel(u"من يمكنه رؤية المنشور"_s));
    m_visibility = settingsChoices(
        u"postVisibility"_s, {{u"everyone"_s, u"الجميع"_s}, {u"followers"_s, u"المتابعون فقط"_s}});
    selectValue(m_visibility, m_visibility_);
    // As with the comment box, only a user's pick reaches m_visibility_; until then it keeps the
    // value given to the constructor.
    connect(m_visibility, &QComboBox::activated, this, [this](int index) {
        const QString value = m_visibility->itemData(index).toString();
        m_visibility_ = value.isEmpty() ? u"everyone"_s : value;
    });
    layout->addWidget(m_visibility);

    layout->addWidget(settingsSectionTitle(u"محتوى"_s));
    m_ai = new QCheckBox(u"المحتوى من الذكاء الاصطناعي"_s);
    m_ai->setObjectName(u"aiContent"_s);
    // toggled also fires when code calls setChecked, so m_isAi follows the box either way. Nothing
    // in refresh() touches this box.
    connect(m_ai, &QCheckBox::toggled, this, [this](bool on) { m_isAi = on; });
    layout->addWidget(m_ai);
    layout->addWidget(new QLabel(u"اختياري"_s));
    layout->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // Must come after all four target widgets are created and placed in the layout. It
    // dereferences them, and making a box without a parent visible would open it as a window of
    // its own.
    refresh();
    // Both lists are asked for once, whether or not a switch is on.
    spawn(loadSpaces(), u"post settings spaces"_s);
    spawn(loadCommunities(), u"post settings communities"_s);
}

// Clears first, so a repeated fill replaces the entries instead of adding to them. The name is
// shown and the id is kept as item data, which is what the pick handlers store. The chosen id
// itself is left alone.
void PostSettingsScreen::fill(QComboBox* box, const Targets& targets) {
    box->clear();
    for (const auto& [id, name] : targets)
        box->addItem(name, id);
}

// Fetches into a local list and touches the page only after the wait. An unset service, or one
// that throws a std::exception, gives an empty list, and m_spacesLoaded still becomes true: the
// flag means the attempt is over, not that it succeeded.
QCoro::Task<> PostSettingsScreen::loadSpaces() {
    QPointer self{this};
    Targets list;
    try {
        if (m_services.getUserSpaces)
            list = co_await m_services.getUserSpaces();
    } catch (const std::exception&) {
        // A failed list leaves the choice empty.
    }
    // The page may have been closed and deleted while the request ran. The QPointer is null then,
    // and any member access after this point would read freed memory.
    if (!self)
        co_return;
    m_spaces = list;
    m_spacesLoaded = true;
    fill(m_spaceBox, m_spaces);
    refresh();
    Q_EMIT listsChanged();
}

// Runs the same steps as loadSpaces, independently of it. The two may end in either order, so
// listsChanged can arrive while listsLoaded() is still false.
QCoro::Task<> PostSettingsScreen::loadCommunities() {
    QPointer self{this};
    Targets list;
    try {
        if (m_services.getUserCommunities)
            list = co_await m_services.getUserCommunities();
    } catch (const std::exception&) {
    }
    if (!self)
        co_return;
    m_communities = list;
    m_communitiesLoaded = true;
    fill(m_communityBox, m_communities);
    refresh();
    Q_EMIT listsChanged();
}

// Copies the stored flags to the widgets and can be called at any time after construction. A
// choice box shows only when its switch is on and no id was fixed, since a fixed target leaves
// nothing to choose.
void PostSettingsScreen::refresh() {
    m_spaceSwitch->setChecked(m_toSpace);
    m_communitySwitch->setChecked(m_toCommunity);
    m_spaceBox->setVisible(m_toSpace && !m_fixedSpace);
    m_communityBox->setVisible(m_toCommunity && !m_fixedCommunity);
}

// The checkbox has already flipped itself when this runs. With a fixed space no flag changes, and
// refresh() sets the tick back to the stored one.
void PostSettingsScreen::_togglePublishToSpace(bool on) {
    if (!m_fixedSpace) {
        m_toSpace = on;
        if (on) {
            // One switch turns the other off. The community picked earlier is dropped too, so
            // turning that switch on again needs a new pick, but a fixed community id is kept.
            m_toCommunity = false;
            if (!m_fixedCommunity)
                m_chosenCommunity.reset();
        } else {
            m_chosenSpace.reset();
        }
    }
    refresh();
}

// Mirror of _togglePublishToSpace: a fixed community ignores the click, turning on clears the
// space flag and any picked space, and turning off forgets the picked community.
void PostSettingsScreen::_togglePublishToCommunity(bool on) {
    if (!m_fixedCommunity) {
        m_toCommunity = on;
        if (on) {
            m_toSpace = false;
            if (!m_fixedSpace)
                m_chosenSpace.reset();
        } else {
            m_chosenCommunity.reset();
        }
    }
    refresh();
}

// Reads the members only and changes nothing, so it can be asked repeatedly. It refuses when a
// switch is on, no id is fixed and nothing was picked; the space is checked first. `notice` may be
// null and is written only on refusal.
std::optional<PostPublishOptions> PostSettingsScreen::result(QString* notice) const {
    const bool spaceChosen = m_chosenSpace && !m_chosenSpace->isEmpty();
    const bool communityChosen = m_chosenCommunity && !m_chosenCommunity->isEmpty();
    if (m_toSpace && !m_fixedSpace && !spaceChosen) {
        if (notice)
            *notice = u"اختر المساحة أولاً"_s;
        return std::nullopt;
    }
    if (m_toCommunity && !m_fixedCommunity && !communityChosen) {
        if (notice)
            *notice = u"اختر المجتمع أولاً"_s;
        return std::nullopt;
    }
    PostPublishOptions options;
    options.commentPermission = m_commentPermission;
    options.visibility = m_visibility_;
    // A fixed id wins whatever the switch says; otherwise the picked id counts only while its
    // switch is on. With no fixed ids, the space switch on and "s1" picked, spaceId becomes "s1"
    // and communityId stays empty.
    options.spaceId = m_fixedSpace ? m_fixedSpace : (m_toSpace ? m_chosenSpace : std::nullopt);
    options.communityId =
        m_fixedCommunity ? m_fixedCommunity : (m_toCommunity ? m_chosenCommunity : std::nullopt);
    options.isAiContent = m_isAi;
    return options;
}

// Each refusal in result() fills the notice before returning nothing, so the snack bar has text to
// show and the page stays open. On success the options travel inside a QVariant, which needs the
// metatype declared next to PostPublishOptions.
void PostSettingsScreen::_publishNow() {
    QString notice;
    const std::optional<PostPublishOptions> options = result(&notice);
    if (!options) {
        showSnackBar(this, notice);
        return;
    }
    Navigator::of(this).pop(QVariant::fromValue(*options));
}

} // namespace halvio
