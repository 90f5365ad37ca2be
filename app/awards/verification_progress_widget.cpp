/*
 * Builds the card that shows how close a user is to the blue mark and lets them apply for it. The
 * constructor turns one UserStats value into child widgets in a fixed order: heading, followers
 * card, criteria box with a closing note, request button and, while the condition is unmet, a
 * hint. The figures are read once and nothing refreshes them, so a caller whose stats change has
 * to build a new widget. Pressing the button runs the caller's onRequest; no request is sent from
 * here.
 */
#include "app/awards/verification_progress_widget.h"

#include "app/awards/awards_ui.h"
#include "app/badges/verified_badge.h"
#include "app/core/app_theme.h"
#include "app/core/number_format_util.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The pixmap is asked for at the parent's device pixel ratio, so the icon stays sharp on a scaled
// display. The parent is read for this and must not be null.
QLabel* progressIcon(const QString& name, const QColor& color, int size, QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setPixmap(Icons::pixmap(name, color, size, parent->devicePixelRatioF()));
    return l;
}

// The text label is named after the box with "_text" added, so verificationNote holds a label
// called verificationNote_text.
QFrame* progressNoteBox(const QString& iconName, const QString& text, const QColor& color, int px,
                        const QString& objectName, QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(objectName);
    // The #name selector keeps the border on this frame. QLabel derives from QFrame, so a bare
    // QFrame rule would also draw a border round the icon and the text inside.
    box->setStyleSheet(u"QFrame#%1{background:%2;border:1px solid %3;border-radius:8px;}"_s.arg(
        objectName, AwardsUi::rgba(color, 15), AwardsUi::rgba(color, 51)));
    auto* row = new QHBoxLayout(box);
    row->addWidget(progressIcon(iconName, color, 18, box), 0, Qt::AlignTop);
    auto* l = AwardsUi::label(text, box, px, false, color);
    l->setObjectName(objectName + u"_text"_s);
    row->addWidget(l, 1);
    return box;
}

} // namespace

QString VerificationProgressWidget::percentText(const UserStats& stats) {
    return QString::number(int(stats.followersProgress() * 100)) + u"%"_s;
}

// stats is read during construction and no reference to it is kept, so the caller's object may go
// away afterwards. onRequest may be empty.
VerificationProgressWidget::VerificationProgressWidget(const UserStats& stats,
                                                       std::function<void()> onRequest,
                                                       QWidget* parent)
    : QFrame(parent) {
    setObjectName(u"verificationProgress"_s);
    // The callback restyles the outer frame. The info and warning colours below are read once and
    // go into the child widgets as fixed values.
    AppTheme::onThemeChange(this, [this] {
        setStyleSheet(u"QFrame#verificationProgress{background:%1;border-radius:16px;"
                      u"border:1px solid %2;}"_s.arg(AppTheme::getSurfaceColor(this).name(),
                                                     AppTheme::getBorderColor(this).name()));
    });
    const QColor info = AppTheme::getInfoColor(this);
    const QColor warning = AppTheme::getWarningColor(this);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 16, 16, 16);
    col->setSpacing(12);
    // This layout has no widget behind it until col takes it in, so the badge and the label are
    // given their parent explicitly.
    auto* head = new QHBoxLayout;
    head->addWidget(new VerifiedBadge(24, QColor::fromRgba(0xFFB71C1C), this));
    head->addWidget(AwardsUi::label(u"توثيق الحساب"_s, this, 20, true), 1);
    col->addLayout(head);
    col->addWidget(AwardsUi::label(u"احصل على علامة التوثيق الزرقاء"_s, this, 14, false,
                                   AppTheme::getTextSecondaryColor(this)));
    // One flag drives the followers card, the button's text, icon and fill, and the hint below it,
    // so these parts cannot disagree.
    const bool met = stats.blueMet();
    col->addWidget(_buildRequirementCard(info, stats.followersCount, met,
                                         stats.followersStatusMessage(),
                                         stats.followersProgress()));
    auto* criteria = new QFrame(this);
    criteria->setObjectName(u"verificationCriteriaBox"_s);
    criteria->setStyleSheet(
        u"QFrame#verificationCriteriaBox{background:%1;border:1px solid %2;"
        u"border-radius:12px;}"_s.arg(AwardsUi::rgba(info, 15), AwardsUi::rgba(info, 51)));
    auto* cc = new QVBoxLayout(criteria);
    auto* ch = new QHBoxLayout;
    ch->addWidget(progressIcon(u"info"_s, info, 18, criteria));
    ch->addWidget(AwardsUi::label(u"معايير التوثيق في هالفيو"_s, criteria, 16, true), 1);
    cc->addLayout(ch);
    // The item is made as a child of this widget. Adding it to the layout of criteria moves it
    // under that frame, which owns it from then on.
    cc->addWidget(_buildCriteriaItem(
        u"التفاعل العالي"_s,
        u"نحن نقوم بتوثيق تلقائياً الحسابات التي تحظى بتفاعل كبير ومستمر من المجتمع (إعجابات، "
        u"تعليقات، مشاركات، مشاهدات)."_s,
        u"trending_up"_s));
    cc->addWidget(_buildCriteriaItem(
        u"النشاط الدوري"_s,
        u"الحسابات الأكثر نشاطاً والتي تنشر بانتظام وتشارك بشكل دائم فرصها أوضح في الحصول على "
        u"العلامة."_s,
        u"schedule"_s));
    cc->addWidget(_buildCriteriaItem(
        u"المعلومات الحقيقية"_s,
        u"نحن نتحقق من الحسابات التي تستخدم بيانات حقيقية ودقيقة مثل: الاسم الكامل، تاريخ "
        u"الميلاد، البلد، المدينة، الجنس، روابط مواقع التواصل الاجتماعي، وباقي المعلومات "
        u"المطلوبة في هالفيو."_s,
        u"verified_user"_s));
    cc->addWidget(_buildCriteriaItem(
        u"المصداقية والنزاهة"_s,
        u"الحسابات التي تتعمد التضليل أو نشر محتوى مخالف يتم استبعادها مباشرة من نظام "
        u"التوثيق."_s,
        u"security"_s));
    cc->addWidget(_buildCriteriaItem(
        u"السمعة الجيدة"_s,
        u"الأولوية تعطى للشخصيات العامة، المشاريع، المؤثرين، والمؤسسات التي لديها حضور وسمعة "
        u"حقيقية خارج هالفيو."_s,
        u"star"_s));
    cc->addWidget(
        progressNoteBox(u"warning"_s,
                        u"ملاحظة: عملية الحصول على العلامة الزرقاء ليست حقاً مضموناً للجميع، بل "
                        u"امتياز يُمنح فقط لأصحاب الحسابات البارزة التي تلبي جميع الشروط "
                        u"بصرامة."_s,
                        warning, 13, u"verificationNote"_s, criteria));
    col->addWidget(criteria);
    m_button = new QPushButton(met ? u"تقديم طلب التوثيق"_s : u"تحقق من الشروط أولاً"_s, this);
    m_button->setObjectName(u"blueRequestButton"_s);
    m_button->setIcon(Icons::icon(met ? u"send"_s : u"lock"_s, met ? Qt::white : Qt::gray, 18));
    // Both are needed: the condition met and an action given. With the condition met but no
    // action, as when VerifyAccountScreen passes an empty one during a running request, the button
    // keeps its send text and fill but cannot be pressed.
    m_button->setEnabled(met && onRequest);
    m_button->setMinimumHeight(44);
    if (met)
        AwardsUi::filledButton(m_button, QColor(0xB71C1C), Qt::white, 12);
    QFont buttonFont = m_button->font();
    buttonFont.setPixelSize(16);
    buttonFont.setWeight(QFont::DemiBold);
    m_button->setFont(buttonFont);
    // The lambda holds its own copy of onRequest, because the parameter ends with the constructor.
    // Calling an empty std::function throws, so none is connected.
    if (onRequest)
        connect(m_button, &QPushButton::clicked, this, [onRequest] { onRequest(); });
    col->addWidget(m_button);
    if (!met)
        col->addWidget(progressNoteBox(u"info"_s,
                                       u"يجب استيفاء جميع الشروط قبل إمكانية تقديم طلب التوثيق"_s,
                                       warning, 14, u"verificationUnmetNote"_s, this));
}

// progress is a fraction from 0 to 1, used for both the percent label and the bar. met is passed
// in and not worked out again from count, so the caller has to keep the two consistent.
QWidget* VerificationProgressWidget::_buildRequirementCard(const QColor& accent, qint64 count,
                                                           bool met, const QString& message,
                                                           double progress) {
    auto* box = new QFrame(this);
    box->setObjectName(u"followersRequirement"_s);
    // A dynamic property, so the state can be read from the widget by name without parsing its
    // texts or colours.
    box->setProperty("met", met);
    const QColor text = met ? accent : AppTheme::getTextPrimaryColor(this);
    box->setStyleSheet(
        met ? u"QFrame#followersRequirement{background:%1;border:2px solid %2;border-radius:12px;}"_s
                  .arg(AwardsUi::rgba(accent, 26), accent.name())
            : u"QFrame#followersRequirement{background:%1;border:1px solid %2;border-radius:12px;}"_s
                  .arg(AppTheme::getSurfaceColor(this).name(),
                       AppTheme::getBorderColor(this).name()));
    auto* col = new QVBoxLayout(box);
    auto* top = new QHBoxLayout;
    top->addWidget(progressIcon(u"people"_s, text, 20, box));
    top->addWidget(AwardsUi::label(u"عدد المتابعين"_s, box, 14, true, text), 1);
    if (met) {
        auto* check = progressIcon(u"check_circle"_s, accent, 20, box);
        check->setObjectName(u"followersMet"_s);
        top->addWidget(check);
    }
    col->addLayout(top);
    auto* line = new QHBoxLayout;
    auto* counts = AwardsUi::label(NumberFormatUtil::prettyCount(count) + u" / "_s +
                                       NumberFormatUtil::prettyCount(UserStats::kBlueFollowers),
                                   box, 18, true, text);
    counts->setObjectName(u"followersCounts"_s);
    line->addWidget(counts, 1);
    auto* percent =
        AwardsUi::label(QString::number(int(progress * 100)) + u"%"_s, box, 14, true, text);
    percent->setObjectName(u"followersPercent"_s);
    line->addWidget(percent);
    col->addLayout(line);
    auto* bar = new QProgressBar(box);
    bar->setRange(0, 1000);
    // The range of 1000 gives the bar steps of a tenth of a percent: 0.1234 sets 123 here while
    // the label says 12%. QProgressBar ignores a value outside its range, so a progress above 1
    // would not fill the bar.
    bar->setValue(int(progress * 1000));
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    // The radius of 4 is half the fixed height of 8, which makes the ends round. Change the two
    // together.
    bar->setStyleSheet(u"QProgressBar{background:%1;border:none;border-radius:4px;}"
                       u"QProgressBar::chunk{background:%2;border-radius:4px;}"_s.arg(
                           AppTheme::getBorderColor(this).name(), accent.name()));
    col->addWidget(bar);
    auto* status = AwardsUi::label(message, box, 12, false, text);
    status->setObjectName(u"followersMessage"_s);
    QFont f = status->font();
    f.setItalic(true);
    status->setFont(f);
    col->addWidget(status);
    return box;
}

// The icon is held at the top so that it stays beside the title when the description runs over
// several lines. The texts take the remaining width.
QWidget* VerificationProgressWidget::_buildCriteriaItem(const QString& title,
                                                        const QString& description,
                                                        const QString& iconName) {
    const QColor info = AppTheme::getInfoColor(this);
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 2, 0, 2);
    line->addWidget(progressIcon(iconName, info, 16, row), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(AwardsUi::label(title, row, 14, true, info));
    texts->addWidget(
        AwardsUi::label(description, row, 12, false, AppTheme::getTextSecondaryColor(this)));
    line->addLayout(texts, 1);
    return row;
}

} // namespace halvio
