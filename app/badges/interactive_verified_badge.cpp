/*
 * Puts a clickable layer round the plain verification mark. A left click opens a dialog that
 * explains the mark, and its request button closes the dialog and goes on to the verification
 * page. One class serves both tiers: m_gold, fixed at construction, picks the mark, colours, texts
 * and requirements. The tooltip takes its language when the badge is built, while the dialog asks
 * for it at each opening.
 */
#include "app/badges/interactive_verified_badge.h"

#include "app/badges/gold_verified_badge.h"
#include "app/badges/verified_badge.h"
#include "app/core/screen_opener.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kAmber = QColor::fromRgba(0xFFDAA520);
const QColor kBlue = QColor::fromRgba(0xFF1877F2);

// Plain text format keeps QLabel from reading a string as markup and keeps its line breaks, which
// the criteria list relies on. A pixelSize of 0 leaves the inherited size alone.
QLabel* textLabel(const QString& text, QWidget* parent, int pixelSize = 0, bool bold = false) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    if (pixelSize > 0)
        f.setPixelSize(pixelSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

} // namespace

// Without a gold flag the badge is the blue one; the constructor below does the work for both.
InteractiveVerifiedBadge::InteractiveVerifiedBadge(int size, const QString& displayName,
                                                   const QString& userId, QWidget* parent)
    : InteractiveVerifiedBadge(size, displayName, userId, false, parent) {}

// Sizes below 8 are raised to 8, so 3 gives an 8 pixel badge. The body uses m_size and not size,
// so the frame and the mark inside share the corrected value.
InteractiveVerifiedBadge::InteractiveVerifiedBadge(int size, const QString& displayName,
                                                   const QString& userId, bool gold,
                                                   QWidget* parent)
    : QWidget(parent)
    , m_size(std::max(8, size))
    , m_displayName(displayName)
    , m_userId(userId)
    , m_gold(gold) {
    setObjectName(gold ? u"goldVerifiedBadge"_s : u"verifiedBadge"_s);
    setFixedSize(m_size, m_size);
    setCursor(Qt::PointingHandCursor);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* mark = gold ? static_cast<QWidget*>(new GoldVerifiedBadge(m_size, {}, this))
                         : new VerifiedBadge(m_size, {}, this);
    // The person's tooltip is the one shown: the plain mark's own stays for its other uses.
    mark->setToolTip({});
    // Lets clicks pass through the mark to this widget, whose mouseReleaseEvent handles them.
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(mark);
    setToolTip(_getTooltipMessage());
}

// A missing name is told by isNull(), so an empty but non-null name is used as it is. In English
// the name X on a gold badge gives "X has gold verification", with the hint to click on a second
// line.
QString InteractiveVerifiedBadge::_getTooltipMessage() const {
    const QString name = m_displayName.isNull() ? u"هذا المستخدم"_s : m_displayName;
    if (m_gold)
        return name + (VerifiedBadge::arabicTexts()
                           ? u" لديه شارة التحقق الذهبية\nانقر لمعرفة المزيد"_s
                           : u" has gold verification\nClick to learn more"_s);
    return name + (VerifiedBadge::arabicTexts() ? u" هنا شارة تحقق\nانقر لمعرفة المزيد"_s
                                                : u" here are verified\nClick to learn more"_s);
}

// Acts on release and checks the position, so pressing on the badge and letting go outside it
// opens nothing. position() is relative to this widget, as is rect().
void InteractiveVerifiedBadge::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        _showVerificationInfo();
    QWidget::mouseReleaseEvent(event);
}

// One line of the requirements list: a tick, the text and a short tag. The tick is green on the
// blue badge, while the tag follows the badge's own colour.
QWidget* InteractiveVerifiedBadge::_buildRequirement(const QString& text, const QString& tag,
                                                     QWidget* parent) const {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 2, 0, 2);
    auto* icon = new QLabel(row);
    icon->setPixmap(Icons::pixmap(u"check_circle"_s, m_gold ? kAmber : QColor(0x4C, 0xAF, 0x50), 16,
                                  devicePixelRatioF()));
    layout->addWidget(icon);
    layout->addWidget(textLabel(text, row), 1);
    auto* chip = textLabel(tag, row, 11, true);
    // textLabel turns wrapping on; the tag has to stay on one line, and the text beside it takes
    // the spare width and wraps instead.
    chip->setWordWrap(false);
    const QColor tint = m_gold ? kAmber : kBlue;
    // The arg calls fill the lowest numbered marker left, so their order has to match: red, green,
    // blue, then the colour name. The alpha of 38 out of 255 is about 15%.
    chip->setStyleSheet(u"QLabel{background:rgba(%1,%2,%3,38);color:%4;border-radius:8px;"
                        u"padding:2px 8px;}"_s.arg(tint.red())
                            .arg(tint.green())
                            .arg(tint.blue())
                            .arg(tint.name()));
    layout->addWidget(chip);
    return row;
}

// Builds the dialog afresh for each click and returns its content. content has no parent until
// showDialog takes it at the end; the widgets made here hang below it and go when it goes.
QWidget* InteractiveVerifiedBadge::_showVerificationInfo() {
    const bool ar = VerifiedBadge::arabicTexts();
    auto* content = new QWidget;
    content->setObjectName(u"verificationInfo"_s);
    // Set from the badge's language and not left to the application, so the layout direction
    // matches the texts. The child widgets inherit it.
    content->setLayoutDirection(ar ? Qt::RightToLeft : Qt::LeftToRight);
    content->setMinimumWidth(320);
    content->setMaximumWidth(460);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 20, 20, 16);
    layout->setSpacing(10);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_gold ? static_cast<QWidget*>(new GoldVerifiedBadge(24, {}, content))
                               : new VerifiedBadge(24, {}, content));
    const QString title = m_gold ? (ar ? u"حساب موثق ذهبي"_s : u"Gold Verified Account"_s)
                                 : (ar ? u"حساب موثق"_s : u"Verified Account"_s);
    auto* titleLabel = textLabel(title, content, 18, true);
    titleLabel->setObjectName(u"verificationInfoTitle"_s);
    titleRow->addWidget(titleLabel, 1);
    layout->addLayout(titleRow);
    layout->addWidget(
        textLabel(m_gold ? (ar ? u"هذا الحساب حصل على التوثيق الذهبي من قبل فريقنا"_s
                               : u"This account has received gold verification from our team"_s)
                         : (ar ? u"هذا الحساب تم التحقق من هويته من قبل فريقنا"_s
                               : u"This account has been verified by our team"_s),
                  content, 16));
    layout->addWidget(textLabel(
        m_gold ? (ar ? u"شروط الحصول على شارة التحقق الذهبية:"_s
                     : u"Requirements for gold verification:"_s)
               : (ar ? u"شروط الحصول على شارة التحقق:"_s : u"Requirements for verification:"_s),
        content, 0, true));
    // Gold lists three requirements and blue a single one, the followers count.
    if (m_gold) {
        layout->addWidget(
            _buildRequirement(ar ? u"مدير أو مسؤول في المنصة"_s : u"Platform admin or moderator"_s,
                              ar ? u"إدارة"_s : u"Admin"_s, content));
        layout->addWidget(_buildRequirement(ar ? u"مساحة بتفاعل قوي (50,000+ عضو)"_s
                                               : u"High-engagement space (50,000+ members)"_s,
                                            u"50K+"_s, content));
        layout->addWidget(_buildRequirement(ar ? u"مساهمة استثنائية للمجتمع"_s
                                               : u"Exceptional community contribution"_s,
                                            ar ? u"تميز"_s : u"Excellence"_s, content));
    } else {
        // The limit is written out in the texts here, while the progress card reads
        // UserStats::kBlueFollowers. If that limit changes, these strings have to be changed by
        // hand.
        layout->addWidget(
            _buildRequirement(ar ? u"10,000 متابع على الأقل"_s : u"At least 10,000 followers"_s,
                              u"10,000+"_s, content));
    }
    auto* box = new QFrame(content);
    box->setObjectName(u"verificationCriteria"_s);
    const QColor tint = m_gold ? kAmber : kBlue;
    // The selector names this frame because the labels inside are QFrames too and would otherwise
    // get the border. An alpha of 26 out of 255 is about 10%.
    box->setStyleSheet(u"QFrame#verificationCriteria{background:rgba(%1,%2,%3,26);"
                       u"border:1px solid %4;border-radius:10px;}"_s.arg(tint.red())
                           .arg(tint.green())
                           .arg(tint.blue())
                           .arg(tint.name()));
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->addWidget(textLabel(
        m_gold ? (ar ? u"معايير التوثيق الذهبي في هالفيو:"_s
                     : u"Gold Verification Criteria in هالفيو:"_s)
               : (ar ? u"معايير التوثيق في هالفيو:"_s : u"Verification Criteria in هالفيو:"_s),
        box, 0, true));
    // The whole list is one label, with a line break between the points. A new point goes into
    // both the Arabic and the English string of its tier.
    boxLayout->addWidget(textLabel(
        m_gold ? (ar ? u"• مكانة قيادية أو إدارية رسمية\n• تأثير كبير ومستدام على المجتمع\n"
                       u"• تفاعل استثنائي وحضور قوي\n• سمعة متميزة ومصداقية عالية\n"
                       u"• مساهمات نوعية ومؤثرة"_s
                     : u"• Official leadership or administrative position\n• Significant and "
                       u"sustained community impact\n• Exceptional engagement and strong "
                       u"presence\n• Distinguished reputation and high credibility\n• "
                       u"Qualitative and impactful contributions"_s)
               : (ar ? u"• التفاعل العالي والمستمر من المجتمع\n• النشاط الدوري والمشاركة "
                       u"المستمرة\n• استخدام معلومات حقيقية ودقيقة\n• المصداقية والنزاهة في "
                       u"المحتوى\n• السمعة الجيدة والحضور الحقيقي"_s
                     : u"• High and continuous community engagement\n• Regular activity and "
                       u"continuous participation\n• Use of real and accurate information\n• "
                       u"Credibility and integrity in content\n• Good reputation and real "
                       u"presence"_s),
        box));
    layout->addWidget(box);
    auto* note = textLabel(
        m_gold ? (ar ? u"شارة التحقق الذهبية تعني أن هذا الحساب ذو مكانة خاصة ومؤثرة."_s
                     : u"The gold verification badge means this account has special and "
                       u"influential status."_s)
               : (ar ? u"شارة التحقق تعني أن هذا الحساب موثوق وتم التحقق من هويته."_s
                     : u"The verification badge means this account is trusted and verified."_s),
        content);
    QFont italic = note->font();
    italic.setItalic(true);
    note->setFont(italic);
    QPalette notePalette = note->palette();
    // The note is dimmed by drawing it in the palette's placeholder colour, which suits light and
    // dark palettes without a fixed value. The palette is read as the dialog is built.
    notePalette.setColor(QPalette::WindowText, notePalette.color(QPalette::PlaceholderText));
    note->setPalette(notePalette);
    layout->addWidget(note);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* close = new QPushButton(ar ? u"إغلاق"_s : u"Close"_s, content);
    close->setObjectName(u"verificationInfoClose"_s);
    close->setFlat(true);
    auto* request =
        new QPushButton(m_gold ? (ar ? u"طلب التوثيق الذهبي"_s : u"Request Gold Verification"_s)
                               : (ar ? u"طلب التوثيق"_s : u"Request Verification"_s),
                        content);
    request->setObjectName(u"verificationInfoRequest"_s);
    // The blue badge's request button keeps the default look; the gold one gets the amber fill
    // with black text.
    if (m_gold)
        request->setStyleSheet(
            u"QPushButton{background:%1;color:%2;border-radius:8px;"
            u"padding:6px 14px;}"_s.arg(kAmber.name(), QColor(Qt::black).name()));
    actions->addWidget(close);
    actions->addWidget(request);
    layout->addLayout(actions);
    // content is the context object, so the connection ends with the dialog and the captured
    // pointer is not used after that.
    QObject::connect(close, &QPushButton::clicked, content, [content] { closeDialog(content); });
    // The badge can be deleted while its dialog is open, for instance when the view around it is
    // rebuilt. The pointer then turns null, and the request button still closes the dialog but
    // opens no page.
    QPointer<InteractiveVerifiedBadge> self{this};
    QObject::connect(request, &QPushButton::clicked, content, [content, self] {
        // Closing comes first, so the dialog is not left open over the page that follows.
        closeDialog(content);
        if (self)
            self->_navigateToVerificationPage();
    });
    showDialog(this, content);
    return content;
}

// Both tiers take this path. The call hands over the badge itself and no tier, so m_gold is not
// passed on as an argument.
void InteractiveVerifiedBadge::_navigateToVerificationPage() {
    ScreenOpener::of(this).openVerifyAccount(this);
}

} // namespace halvio
