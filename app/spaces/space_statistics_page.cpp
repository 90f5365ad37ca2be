/*
 * Lays out a space's figures as tiles and rows and fills in the likes later. The constructor draws
 * what it can from the Space it is given and puts a dash where the likes are needed; loadLikes()
 * then replaces the two dashes through m_likes and m_engagement. The static helpers work from
 * their arguments alone and need no page.
 */
#include "app/spaces/space_statistics_page.h"

#include "app/spaces/space_services.h"
#include "app/spaces/space_ui.h"
#include "app/spaces/spaces_api.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

SpaceStatisticsPage::SpaceStatisticsPage(const Space& space, SpaceServices& services,
                                         QWidget* parent)
    : QWidget(parent)
    , m_space(space)
    , m_api(services.api->ownedBy(this)) {
    setObjectName(u"spaceStatisticsPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(SpaceUi::titleBar(this, u"إحصائيات المساحة"_s));
    QWidget* body = nullptr;
    QVBoxLayout* column = SpaceUi::scrolledColumn(this, root, &body);

    QVBoxLayout* card = nullptr;
    column->addWidget(SpaceUi::card(body, &card));
    auto* identity = new QHBoxLayout;
    identity->addWidget(SpaceUi::roundPicture(space.avatar(), 50, u"dashboard"_s, body));
    auto* names = new QVBoxLayout;
    names->addWidget(SpaceUi::label(space.name, body, true));
    names->addWidget(SpaceUi::label(u"بواسطة "_s + space.ownerName, body, false, true));
    identity->addLayout(names, 1);
    card->addLayout(identity);

    column->addWidget(SpaceUi::card(body, &card, u"الإحصائيات الرئيسية"_s));
    auto* grid = new QGridLayout;
    // Returns the box for the grid together with its figure label. Only the likes tile keeps the
    // label, since its value arrives after the page is built.
    const auto tile = [body](const QString& icon, const QColor& colour, const QString& value,
                             const QString& label, const QString& name) {
        auto* box = new QWidget(body);
        box->setObjectName(name);
        // The selector carries the box's object name, so the tint does not spread to the labels
        // inside. Alpha 35 is 23 in hex, which makes the followers tile #231e88e5.
        box->setStyleSheet(u"QWidget#%1{background:%2;border-radius:10px;}"_s.arg(
            name, QColor(colour.red(), colour.green(), colour.blue(), 35).name(QColor::HexArgb)));
        auto* v = new QVBoxLayout(box);
        auto* i = new QLabel(box);
        i->setPixmap(Icons::pixmap(icon, colour, 26));
        v->addWidget(i, 0, Qt::AlignCenter);
        auto* figure = SpaceUi::label(value, box, true);
        figure->setObjectName(name + u"Value"_s);
        figure->setAlignment(Qt::AlignCenter);
        QFont f = figure->font();
        f.setPointSizeF(f.pointSizeF() * 1.6);
        figure->setFont(f);
        v->addWidget(figure);
        auto* l = SpaceUi::label(label, box, false, true);
        l->setAlignment(Qt::AlignCenter);
        v->addWidget(l);
        return std::pair{box, figure};
    };
    grid->addWidget(tile(u"people"_s, QColor(0x1E, 0x88, 0xE5),
                         QString::number(space.followersCount), u"المتابعون"_s, u"statFollowers"_s)
                        .first,
                    0, 0);
    grid->addWidget(tile(u"article"_s, QColor(0x43, 0xA0, 0x47), QString::number(space.postsCount),
                         u"المنشورات"_s, u"statPosts"_s)
                        .first,
                    0, 1);
    grid->addWidget(tile(u"visibility"_s, QColor(0xFB, 0x8C, 0x00),
                         QString::number(space.viewsCount), u"المشاهدات"_s, u"statViews"_s)
                        .first,
                    1, 0);
    auto likes =
        tile(u"thumb_up"_s, QColor(0xE5, 0x39, 0x35), u"—"_s, u"الإعجابات"_s, u"statLikes"_s);
    m_likes = likes.second;
    grid->addWidget(likes.first, 1, 1);
    card->addLayout(grid);

    column->addWidget(SpaceUi::card(body, &card, u"إحصائيات إضافية"_s));
    // The card pointer is captured as it stands here, so the lambda must be defined after the card
    // that holds these rows is created.
    const auto row = [body, card](const QString& label, const QString& value, const QString& name) {
        auto* line = new QHBoxLayout;
        line->addWidget(SpaceUi::label(label, body, false, true));
        line->addStretch(1);
        auto* v = SpaceUi::label(value, body, true);
        v->setObjectName(name);
        line->addWidget(v);
        card->addLayout(line);
        return v;
    };
    row(u"تاريخ الإنشاء"_s, dateText(space.createdAt), u"statCreated"_s);
    row(u"آخر تحديث"_s, dateText(space.updatedAt), u"statUpdated"_s);
    row(u"متوسط المشاهدات لكل منشور"_s,
        QString::number(averageViews(space.viewsCount, space.postsCount)), u"statAverage"_s);
    m_engagement = row(u"معدل التفاعل"_s, u"—"_s, u"statEngagement"_s);

    column->addWidget(SpaceUi::card(body, &card, u"نصائح لتحسين الأداء"_s));
    for (const QString& tip :
         {u"انشر محتوى بانتظام لزيادة التفاعل"_s, u"استخدم الصور والفيديوهات لجذب المتابعين"_s,
          u"تفاعل مع تعليقات المتابعين"_s, u"شارك محتوى مفيد وقيم"_s})
        card->addWidget(SpaceUi::label(u"• "_s + tip, body));
    column->addStretch(1);
    // Started last: a QCoro task runs at once up to its first suspension, and loadLikes() writes
    // to labels built above.
    spawn(loadLikes(), u"space likes"_s);
}

SpaceStatisticsPage::~SpaceStatisticsPage() = default;

// 7 views over 2 posts make 3.5 and give 4. The check comes first because a count of zero would be
// the divisor.
qint64 SpaceStatisticsPage::averageViews(qint64 views, qint64 posts) {
    if (posts < 1)
        return 0;
    return qint64(std::llround(double(views) / double(posts)));
}

// 30 likes on 400 views give 7.5%. Zero likes is a known figure and gives 0.0%, unlike an absent
// count, which gives the dash.
QString SpaceStatisticsPage::engagementText(std::optional<qint64> likes, qint64 views) {
    if (!likes || views <= 0)
        return u"—"_s;
    return QString::number(double(*likes) / double(views) * 100.0, 'f', 1) + u"%"_s;
}

// Takes the day in the reader's time zone and writes no leading zeros: 5 March 2024 reads
// 5/3/2024. An invalid time gives 0/0/0, because QDate returns zero for each part.
QString SpaceStatisticsPage::dateText(const QDateTime& t) {
    const QDate d = t.toLocalTime().date();
    return u"%1/%2/%3"_s.arg(d.day()).arg(d.month()).arg(d.year());
}

// Without a count both dashes stay. The percentage uses the views copied at construction, so it
// agrees with the number on the views tile.
QCoro::Task<> SpaceStatisticsPage::loadLikes() {
    QPointer self{this};
    const QString id = m_space.id;
    const std::optional<qint64> likes = co_await m_api->getSpaceLikesCount(id);
    if (!self || !likes)
        co_return;
    m_likes->setText(QString::number(*likes));
    m_engagement->setText(engagementText(likes, m_space.viewsCount));
}

} // namespace halvio
