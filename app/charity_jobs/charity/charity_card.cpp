/*
 * Shows one charity item as a card and lets the viewer register interest or phone the person.
 * build() throws away the old sections and makes new ones from _item, and refreshActions then
 * fills in the count and the interest button that _buildActions created. A click on that button
 * runs toggleOnce inside m_toggle; the service's answer updates m_interested and _item, and only
 * the action row is refreshed, not the whole card. Helpers at the top supply the wrapping chip
 * row, palette colouring and a cached avatar icon.
 */
#include "app/charity_jobs/charity/charity_card.h"

#include "app/badges/interactive_verified_badge.h"
#include "app/charity_jobs/charity/charity_rules.h"
#include "app/charity_jobs/charity/charity_service.h"
#include "app/core/error_utils.h"
#include "platform/ui/icon_chip.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayout>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

Q_DECLARE_LOGGING_CATEGORY(lcCharity)

namespace {

// Lays its children out in rows that wrap (12 apart, lines 8 apart).
class WrapRow : public QWidget {
public:
    explicit WrapRow(QWidget* parent)
        : QWidget(parent) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Takes over the widget as a child and asks the parent layout to measure again. It does not
    // position the widget; that happens on the next resize, so chips are best added before the row
    // is laid out, as _buildDetails does.
    void add(QWidget* w) {
        w->setParent(this);
        m_items.append(w);
        updateGeometry();
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // A row that is still narrow is measured as if it were 200 wide, so the hint does not stack
    // every chip on a line of its own.
    QSize sizeHint() const override { return {200, place(std::max(width(), 200), false)}; }

protected:
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // Measures and positions with the same loop, so the height reported always matches the layout
    // applied. For a width of 200 and chips 90, 90 and 60 wide, all 24 high, the second starts at
    // 102 and ends at 192; the third would start at 204, so it wraps to y = 32 and the result is
    // 56. An empty row gives 0.
    int place(int width, bool apply) const {
        int x = 0, y = 0, line = 0;
        for (QWidget* w : m_items) {
            const QSize s = w->sizeHint();
            // The test for x > 0 keeps a chip wider than the whole row at the start of its line
            // instead of leaving an empty line above it.
            if (x > 0 && x + s.width() > width) {
                x = 0;
                y += line + 8;
                line = 0;
            }
            if (apply) {
                // Positions are counted from the leading edge and mirrored for right-to-left: in a
                // width of 200, a first chip 90 wide goes to 110.
                const int left = layoutDirection() == Qt::RightToLeft ? width - x - s.width() : x;
                w->setGeometry(left, y, s.width(), s.height());
            }
            x += s.width() + 12;
            line = std::max(line, s.height());
        }
        return y + line;
    }
    QList<QWidget*> m_items;
};

// The text colour of a label or flat button through its palette, not a style sheet of its own.
void colourText(QWidget* w, const QColor& colour) {
    // Both roles are set because a label draws its text with WindowText and a button with
    // ButtonText.
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, colour);
    p.setColor(QPalette::ButtonText, colour);
    w->setPalette(p);
}

// The person icon on its tinted disc, drawn once per kind and scale.
QPixmap avatarDisc(bool anonymous, qreal dpr) {
    // Lives as long as the program and is shared by all cards. The colours are constants, so the
    // key needs only the kind and the scale; a colour taken from the theme would have to become
    // part of it.
    static QHash<QString, QPixmap> made;
    const QString key = QString::number(anonymous) + u'|' + QString::number(dpr);
    if (const auto it = made.constFind(key); it != made.constEnd())
        return *it;
    // At a scale of 2 this allocates 80 by 80 real pixels, while the ratio set next lets the
    // drawing below keep its 40 by 40 coordinates.
    QPixmap pixmap(QSize(40, 40) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QColor disc(0x00, 0x96, 0x88);
    disc.setAlphaF(0.15);
    p.setBrush(disc);
    p.drawEllipse(QRectF(0, 0, 40, 40));
    Icons::icon(anonymous ? u"person_outline"_s : u"person"_s, QColor(0x00, 0x69, 0x5C))
        .paint(&p, QRect(8, 8, 24, 24));
    // Painting has to end before the pixmap is copied into the cache.
    p.end();
    made.insert(key, pixmap);
    return pixmap;
}

// The alpha goes into the name as its first two digits, so #424242 at 0.5 becomes #80424242.
QString tinted(const QColor& c, qreal alpha) {
    QColor t = c;
    t.setAlphaF(alpha);
    return t.name(QColor::HexArgb);
}

} // namespace

// The starting interest is read from m_options because the parameter has already been moved from.
// This relies on m_options being declared before m_interested.
CharityCard::CharityCard(CharityItem item, Options options, QWidget* parent)
    : QFrame(parent)
    , _item(std::move(item))
    , m_options(std::move(options))
    , m_interested(m_options.interested) {
    setObjectName(u"charityCard"_s);
    setFrameShape(QFrame::NoFrame);
    // The card paints its own ground: a style sheet here would be resolved again for every
    // widget inside it, each time a card scrolls in.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(12);
    build();
}

void CharityCard::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ThemeData& theme = ThemeData::of(this);
    p.setPen(QPen(theme.colors.border, 1));
    p.setBrush(theme.colors.card);
    // The half-pixel inset keeps the one-pixel border inside the widget: at a width of 300 the
    // line runs from 0.5 to 299.5 and covers 0 to 300.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    QFrame::paintEvent(event);
}

QColor CharityCard::_getTypeColor(CharityType type) {
    return charity::colour(type);
}

// Rebuilds every section from the new item. The viewer's interest is not part of the item, so
// m_interested stays as it was.
void CharityCard::setItem(CharityItem item) {
    _item = std::move(item);
    build();
}

void CharityCard::build() {
    // The old widgets are released through the event loop, since a rebuild may be started from a
    // signal of one of them.
    while (QLayoutItem* old = m_column->takeAt(0)) {
        if (QWidget* w = old->widget())
            w->deleteLater();
        delete old;
    }
    m_column->addWidget(_buildUserInfo());
    m_column->addWidget(_buildContent());
    // This test is also the precondition of _buildImage, which takes the first address without
    // checking.
    if (!_item.images.isEmpty())
        m_column->addWidget(_buildImage());
    m_column->addWidget(_buildDetails());
    m_column->addWidget(_buildActions());
    // Has to follow _buildActions, which points m_count and m_interest at the new widgets and
    // leaves both without text.
    refreshActions();
}

QWidget* CharityCard::_buildUserInfo() {
    const ThemeData& theme = ThemeData::of(this);
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    // Avatar, name and badge all depend on this flag. Anything added here that identifies the
    // person has to test it too.
    const bool anonymous = _item.isAnonymous;
    if (!anonymous && !_item.userAvatar.isEmpty()) {
        auto* avatar = new NetworkImage(QUrl(_item.userAvatar), row);
        avatar->setObjectName(u"charityCardAvatar"_s);
        avatar->setCircle(true);
        avatar->setFixedSize(40, 40);
        h->addWidget(avatar);
    } else {
        auto* avatar = new QLabel(row);
        avatar->setObjectName(u"charityCardAvatarIcon"_s);
        avatar->setFixedSize(40, 40);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setAccessibleName(anonymous ? u"person_outline"_s : u"person"_s);
        avatar->setPixmap(avatarDisc(anonymous, avatar->devicePixelRatioF()));
        h->addWidget(avatar);
    }
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* nameRow = new QHBoxLayout();
    nameRow->setSpacing(4);
    auto* name = new QLabel(anonymous ? charity::anonymousName() : _item.userName, row);
    name->setObjectName(u"charityCardName"_s);
    QFont nf = name->font();
    nf.setBold(true);
    nf.setPixelSize(14);
    name->setFont(nf);
    nameRow->addWidget(name);
    if (_item.isVerified && !anonymous) {
        auto* badge = new InteractiveVerifiedBadge(16, _item.userName, _item.userId, row);
        badge->setObjectName(u"charityCardBadge"_s);
        nameRow->addWidget(badge);
    }
    if (anonymous) {
        auto* hidden = new QLabel(row);
        hidden->setObjectName(u"charityCardAnonymousMark"_s);
        hidden->setPixmap(
            Icons::icon(u"visibility_off"_s, theme.colors.textSecondary).pixmap(14, 14));
        nameRow->addWidget(hidden);
    }
    nameRow->addStretch();
    names->addLayout(nameRow);
    // The age is worked out once per build and does not advance while the card stays on screen.
    auto* age = new QLabel(_item.formattedTime(), row);
    age->setObjectName(u"charityCardAge"_s);
    QFont af = age->font();
    af.setPixelSize(12);
    age->setFont(af);
    colourText(age, theme.colors.textSecondary);
    names->addWidget(age);
    h->addLayout(names, 1);
    auto* marks = new QVBoxLayout();
    marks->setSpacing(4);
    auto* type = new IconChip({}, charity::label(_item.type), _getTypeColor(_item.type), row);
    type->setObjectName(u"charityCardType"_s);
    // The alignment keeps the chip at its own width instead of stretching it over the column. Qt
    // mirrors AlignLeft in right-to-left layouts, so it means the leading edge.
    marks->addWidget(type, 0, Qt::AlignLeft);
    // The flag is independent of the type, so a donation marked urgent shows both chips.
    if (_item.isUrgent) {
        auto* urgent = new IconChip({}, u"طارئ"_s, charity::colour(CharityType::urgent), row);
        urgent->setObjectName(u"charityCardUrgent"_s);
        marks->addWidget(urgent, 0, Qt::AlignLeft);
    }
    h->addLayout(marks);
    return row;
}

QWidget* CharityCard::_buildContent() {
    const ThemeData& theme = ThemeData::of(this);
    auto* box = new QWidget(this);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(4);
    auto* title = new QLabel(_item.title, box);
    title->setObjectName(u"charityCardTitle"_s);
    title->setWordWrap(true);
    QFont tf = title->font();
    tf.setPixelSize(16);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    v->addWidget(title);
    // At most three lines of the description, cut with an ellipsis.
    QString text = _item.description.left(600);
    auto* description = new QLabel(box);
    description->setObjectName(u"charityCardDescription"_s);
    description->setWordWrap(true);
    QFont df = description->font();
    df.setPixelSize(14);
    description->setFont(df);
    colourText(description, theme.colors.textSecondary);
    const QStringList lines = text.split(u'\n');
    // The cut counts line breaks and characters, not wrapped lines. Four short lines keep the
    // first three, and a single line of 500 characters keeps 240, each with an ellipsis added. A
    // text of exactly 240 characters on one line is shown whole.
    if (lines.size() > 3 || text.size() < _item.description.size() || text.size() > 240)
        text = lines.mid(0, 3).join(u'\n').left(240) + u"…"_s;
    description->setText(text);
    v->addWidget(description);
    return box;
}

QWidget* CharityCard::_buildImage() {
    auto* stack = new QStackedWidget(this);
    stack->setObjectName(u"charityCardPicture"_s);
    stack->setFixedHeight(200);
    auto* image = new NetworkImage(QUrl(_item.images.first()), stack);
    image->setObjectName(u"charityCardImage"_s);
    image->setFit(NetworkImage::Fit::Cover);
    image->setCornerRadius(8);
    stack->addWidget(image);
    auto* broken = new QLabel(stack);
    broken->setObjectName(u"charityCardBrokenImage"_s);
    broken->setAlignment(Qt::AlignCenter);
    broken->setPixmap(Icons::icon(u"broken_image"_s, QColor(0x9E, 0x9E, 0x9E)).pixmap(50, 50));
    broken->setStyleSheet(u"background: %1; border-radius: 8px;"_s.arg(
        ThemeData::of(this).colors.surfaceContainerHighest.name()));
    stack->addWidget(broken);
    // The stack is the connection's context and the parent of both pages, so the handler cannot
    // outlive what it captures. It only switches towards the broken icon, never back.
    connect(image, &NetworkImage::stateChanged, stack, [stack, broken](NetworkImage::State s) {
        if (s == NetworkImage::State::Error)
            stack->setCurrentWidget(broken);
    });
    // Covers an image that had already failed before the connection was made and would not report
    // that change again.
    if (image->state() == NetworkImage::State::Error)
        stack->setCurrentWidget(broken);
    return stack;
}

QWidget* CharityCard::_buildDetails() {
    auto* row = new WrapRow(this);
    row->setObjectName(u"charityCardDetails"_s);
    // The chips are created without a parent; add() makes the row their owner.
    row->add(new IconChip(charity::icon(_item.category), charity::label(_item.category),
                          charity::colour(_item.category)));
    row->add(new IconChip(u"info_outline"_s, charity::label(_item.condition),
                          charity::colour(_item.condition)));
    row->add(new IconChip(u"location_on"_s, _item.city, QColor(0x75, 0x75, 0x75)));
    row->add(new IconChip(u"local_shipping"_s, charity::label(_item.deliveryMethod),
                          QColor(0x19, 0x76, 0xD2)));
    return row;
}

QWidget* CharityCard::_buildActions() {
    const ThemeData& theme = ThemeData::of(this);
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    auto* people = new QLabel(row);
    people->setPixmap(Icons::icon(u"people"_s, theme.colors.textSecondary).pixmap(16, 16));
    h->addWidget(people);
    m_count = new QLabel(row);
    m_count->setObjectName(u"charityInterestCount"_s);
    colourText(m_count, theme.colors.textSecondary);
    h->addWidget(m_count);
    h->addStretch();
    // A number made only of spaces counts as none, so the card then has no call button.
    if (_item.phoneNumber && !_item.phoneNumber->trimmed().isEmpty()) {
        auto* call =
            new QPushButton(Icons::icon(u"phone"_s, QColor(0x2E, 0x7D, 0x32)), u"اتصال"_s, row);
        call->setObjectName(u"charityCallButton"_s);
        call->setFlat(true);
        call->setCursor(Qt::PointingHandCursor);
        colourText(call, QColor(0x2E, 0x7D, 0x32));
        // Copied for the handler, because toggleOnce replaces _item without rebuilding this row.
        const QString number = *_item.phoneNumber;
        connect(call, &QPushButton::clicked, this, [this, number] { _makePhoneCall(number); });
        h->addWidget(call);
    }
    m_interest = new QPushButton(row);
    m_interest->setObjectName(u"charityInterestButton"_s);
    m_interest->setCursor(Qt::PointingHandCursor);
    connect(m_interest, &QPushButton::clicked, this, [this] { _toggleInterest(); });
    h->addWidget(m_interest);
    return row;
}

// Updates the existing widgets in place, so a toggle does not rebuild the card or create its image
// again.
void CharityCard::refreshActions() {
    if (m_count)
        m_count->setText(QString::number(_item.interestCount) + u" مهتم"_s);
    if (!m_interest)
        return;
    QColor ground;
    // Existing interest is tested before the type, so an interested viewer sees the same grey
    // button on every kind of item.
    if (m_interested) {
        m_interest->setText(u"مهتم"_s);
        m_interest->setIcon(Icons::icon(u"check"_s, Qt::white));
        ground = QColor(0x42, 0x42, 0x42);
    } else if (_item.type == CharityType::donation) {
        m_interest->setText(u"أنا مهتم"_s);
        m_interest->setIcon(Icons::icon(u"volunteer_activism"_s, Qt::white));
        ground = _getTypeColor(_item.type);
    } else {
        m_interest->setText(u"أريد المساعدة"_s);
        m_interest->setIcon(Icons::icon(u"help_outline"_s, Qt::white));
        ground = _getTypeColor(_item.type);
    }
    // The button is disabled for as long as the request runs, and the style below then draws its
    // ground at half opacity.
    m_interest->setEnabled(!m_toggle.isRunning());
    m_interest->setStyleSheet(u"QPushButton { background: %1; color: %2; border: none; "
                              u"border-radius: 8px; padding: 6px 12px; }"
                              u" QPushButton:disabled { background: %3; }"_s.arg(
                                  ground.name(), QColor(Qt::white).name(), tinted(ground, 0.5)));
}

void CharityCard::_toggleInterest() {
    // Without a service the click does nothing. A click during a running request is dropped, not
    // queued.
    if (m_toggle.isRunning() || !m_options.service)
        return;
    spawn(m_toggle.run([this] { return toggleOnce(); }), u"charity interest"_s);
    // Called once the flight has started, so that it finds m_toggle running and disables the
    // button.
    refreshActions();
}

QCoro::Task<> CharityCard::toggleOnce() {
    QPointer self{this};
    // The old state and the id are taken before the await, because setItem may replace _item while
    // the service is working.
    const bool was = m_interested;
    const QString id = _item.id;
    CharityService* service = m_options.service;
    QString failure;
    bool now = was;
    try {
        now = co_await service->toggleInterest(id);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    // The card may have been deleted during the wait, for example by its list, so nothing of it is
    // touched before this test.
    if (!self)
        co_return;
    if (failure.isEmpty()) {
        // The service's answer decides the new state, not the opposite of the old one. The count
        // is worked out from both, so it follows what actually happened.
        m_interested = now;
        _item =
            _item.withInterestCount(CharityRules::countAfterToggle(_item.interestCount, was, now));
        SnackBarOptions bar;
        bar.background = now ? QColor(0x2E, 0x7D, 0x32) : QColor(0x42, 0x42, 0x42);
        bar.textColor = Qt::white;
        showSnackBar(this, now ? u"تم تسجيل اهتمامك"_s : u"تم إلغاء الاهتمام"_s, bar);
    } else {
        SnackBarOptions bar;
        bar.background = ThemeData::of(this).colors.error;
        bar.textColor = Qt::white;
        showSnackBar(this, u"خطأ في الاهتمام: "_s + failure, bar);
    }
    // The flight ends after this returns; the button comes back then.
    QMetaObject::invokeMethod(
        this, [this] { refreshActions(); }, Qt::QueuedConnection);
    // Shows the new text and count at once, though the button stays disabled until the queued
    // refresh.
    refreshActions();
    // Emitted after a failure as well, then with the unchanged state. The callback below runs only
    // after a success and receives the updated item.
    Q_EMIT toggled(m_interested);
    if (failure.isEmpty() && m_options.afterInterestChange)
        m_options.afterInterestChange(_item, m_interested);
}

bool CharityCard::_makePhoneCall(const QString& number) {
    const QUrl link = CharityRules::dialLink(number);
    if (!link.isValid()) {
        qCDebug(lcCharity) << "خطأ في الاتصال: "
                           << "لا يمكن إجراء الاتصال";
        return false;
    }
    // A link opener given in the options replaces the system one entirely. The result tells
    // whether the link was opened, not whether a call took place.
    const bool opened =
        m_options.openLink ? m_options.openLink(link) : SafeLink::openWithSystem(link);
    if (!opened)
        qCDebug(lcCharity) << "خطأ في الاتصال: "
                           << "لا يمكن إجراء الاتصال";
    return opened;
}

} // namespace halvio
