/*
 * Builds a right-to-left form, collects picture paths and publishes the result through the charity
 * service. Picked files pass through addPicked into m_images, and showImages redraws the thumbnail
 * strip from that list, so each change to the list has to be followed by showImages. Saving
 * validates the fields and starts publish inside m_save, which keeps a second publication from
 * starting while one runs. The outcome comes back as a sound, a snack bar and a signal, and after
 * a success the page is popped if its navigator allows it.
 */
#include "app/charity_jobs/charity/add_charity_page.h"

#include "app/charity_jobs/charity/charity_form_fields.h"
#include "app/charity_jobs/charity/charity_pictures.h"
#include "app/charity_jobs/charity/charity_rules.h"
#include "app/charity_jobs/charity/charity_service.h"
#include "app/charity_jobs/charity/charity_ui.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/sound/sound_service.h"
#include "platform/media/media_picker.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

SnackBarOptions coloured(const QColor& ground) {
    SnackBarOptions bar;
    bar.background = ground;
    bar.textColor = Qt::white;
    return bar;
}

} // namespace

// Only a donation has wording of its own here. Request and urgent share the help-request text, as
// they do in saveLabel and successMessage.
QString AddCharityPage::appBarTitle(CharityType type) {
    return type == CharityType::donation ? u"إضافة تبرع"_s : u"طلب مساعدة"_s;
}

QString AddCharityPage::saveLabel(CharityType type) {
    return type == CharityType::donation ? u"نشر التبرع"_s : u"نشر الطلب"_s;
}

QString AddCharityPage::successMessage(CharityType type) {
    return type == CharityType::donation ? u"تم نشر التبرع بنجاح"_s : u"تم نشر الطلب بنجاح"_s;
}

AddCharityPage::AddCharityPage(CharityType type, CharityServices services, QWidget* parent)
    : QWidget(parent)
    , m_type(type)
    , m_services(std::move(services)) {
    setObjectName(u"addCharityPage"_s);
    setLayoutDirection(Qt::RightToLeft);
    setAutoFillBackground(true);
    const ThemeData& theme = ThemeData::of(this);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme.colors.background);
    setPalette(pal);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QLabel* bar = CharityUi::pageTitle(appBarTitle(type), u"addCharityTitle"_s, this);
    bar->setStyleSheet(u"background: %1; color: %2;"_s.arg(QColor(0x00, 0x89, 0x7B).name(),
                                                           QColor(Qt::white).name()));
    outer->addWidget(bar);

    QVBoxLayout* column = nullptr;
    QScrollArea* scroll = CharityUi::scrollingColumn(this, &column);
    // The layout's own widget becomes the parent of the fields and the button. The two cards are
    // created with the page as parent and move into this widget when the column takes them.
    QWidget* body = column->parentWidget();
    column->addWidget(typeCard());
    m_fields = new CharityFormFields({.type = type, .hints = true}, body);
    column->addWidget(m_fields);
    column->addWidget(imagesCard());
    m_saveButton = new QPushButton(saveLabel(type), body);
    m_saveButton->setObjectName(u"addCharitySave"_s);
    m_saveButton->setMinimumHeight(50);
    CharityUi::fill(m_saveButton, charity::colour(type));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { _saveCharity(); });
    column->addWidget(m_saveButton);
    column->addStretch();
    outer->addWidget(scroll, 1);
    // The urgent page starts with the urgent flag already set in the form, because itemFromForm
    // reads the flag from the fields and not from the type.
    if (type == CharityType::urgent)
        m_fields->setUrgent(true);
    // Needs the strip and the stacked area that imagesCard created, so it has to come after that
    // call. With no pictures yet it selects the placeholder.
    showImages();
}

QWidget* AddCharityPage::typeCard() {
    const QColor tone = charity::colour(m_type);
    auto* card = new QWidget(this);
    card->setObjectName(u"addCharityTypeCard"_s);
    auto* h = new QHBoxLayout(card);
    auto* mark = new QLabel(card);
    mark->setFixedSize(48, 48);
    mark->setAlignment(Qt::AlignCenter);
    const QString icon =
        m_type == CharityType::donation ? u"volunteer_activism"_s : u"help_outline"_s;
    mark->setPixmap(Icons::icon(icon, tone).pixmap(28, 28));
    QColor tint = tone;
    tint.setAlphaF(0.12);
    // HexArgb keeps the alpha in the colour's name; the plain name() would drop it and give a
    // solid ground.
    mark->setStyleSheet(u"background: %1; border-radius: 8px;"_s.arg(tint.name(QColor::HexArgb)));
    h->addWidget(mark);
    auto* texts = new QVBoxLayout();
    auto* title = new QLabel(charity::label(m_type), card);
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);
    texts->addWidget(title);
    // Unlike the titles, the subtitle tells all three types apart.
    const QString subtitle = m_type == CharityType::donation  ? u"أريد التبرع بشيء"_s
                             : m_type == CharityType::request ? u"أحتاج للمساعدة"_s
                                                              : u"حالة مستعجلة"_s;
    texts->addWidget(new QLabel(subtitle, card));
    h->addLayout(texts, 1);
    return card;
}

QWidget* AddCharityPage::imagesCard() {
    const ThemeData& theme = ThemeData::of(this);
    auto* card = new QWidget(this);
    card->setObjectName(u"addCharityImagesCard"_s);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout();
    auto* camera = new QLabel(card);
    camera->setPixmap(Icons::icon(u"photo_camera"_s, theme.colors.icon).pixmap(18, 18));
    head->addWidget(camera);
    auto* heading = new QLabel(u"الصور"_s, card);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    head->addWidget(heading, 1);
    auto* add = new QPushButton(Icons::icon(u"add_photo_alternate"_s, theme.colors.primaryText),
                                u"إضافة صور"_s, card);
    add->setObjectName(u"addCharityPickImages"_s);
    add->setFlat(true);
    connect(add, &QPushButton::clicked, this,
            [this] { spawn(_pickImages(), u"charity pictures"_s); });
    head->addWidget(add);
    v->addLayout(head);
    m_imageArea = new QStackedWidget(card);
    m_imageArea->setFixedHeight(108);
    auto* placeholder = new QLabel(u"اضغط لإضافة صور"_s, m_imageArea);
    placeholder->setObjectName(u"addCharityNoImages"_s);
    placeholder->setAlignment(Qt::AlignCenter);
    placeholder->setStyleSheet(u"background: %1; border-radius: 8px; color: %2;"_s.arg(
        theme.colors.surfaceContainerHighest.name(), theme.colors.textSecondary.name()));
    // The placeholder has to be added before the scroll area, because showImages selects the pages
    // by index: 0 for no pictures, 1 for the strip.
    m_imageArea->addWidget(placeholder);
    auto* scroll = new QScrollArea(m_imageArea);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_strip = new QWidget(scroll);
    m_strip->setObjectName(u"addCharityImageStrip"_s);
    m_stripRow = new QHBoxLayout(m_strip);
    m_stripRow->setContentsMargins(0, 0, 0, 0);
    m_stripRow->setSpacing(8);
    scroll->setWidget(m_strip);
    m_imageArea->addWidget(scroll);
    v->addWidget(m_imageArea);
    return card;
}

// Rebuilds the whole strip from m_images instead of patching it, so positions in the strip and
// indexes in the list always agree.
void AddCharityPage::showImages() {
    // takeAt hands over the layout item but not its widget, so both are disposed of separately;
    // the trailing stretch is an item without a widget. deleteLater matters because this can run
    // inside the click of a remove button that sits on one of these thumbnails, and deleting it at
    // once would destroy the sender during its own signal.
    while (QLayoutItem* old = m_stripRow->takeAt(0)) {
        if (QWidget* w = old->widget())
            w->deleteLater();
        delete old;
    }
    for (int i = 0; i < int(m_images.size()); ++i) {
        auto* thumb = new QLabel(m_strip);
        thumb->setObjectName(u"addCharityThumb_"_s + QString::number(i));
        thumb->setFixedSize(100, 100);
        const QImage image = CharityPictures::thumbnail(m_images.at(i), QSize(100, 100));
        // Cuts the middle 100 by 100 out of the thumbnail: one of 150 by 100 is copied from x =
        // 25, y = 0. A null image leaves the label blank, but it still gets a remove button, so
        // the picture can be taken out.
        if (!image.isNull())
            thumb->setPixmap(QPixmap::fromImage(image.copy(
                QRect((image.width() - 100) / 2, (image.height() - 100) / 2, 100, 100))));
        auto* remove = new QToolButton(thumb);
        remove->setObjectName(u"addCharityRemoveImage_"_s + QString::number(i));
        remove->setToolTip(u"إزالة"_s);
        remove->setIcon(Icons::icon(u"close"_s, Qt::white, 14));
        remove->setFixedSize(22, 22);
        remove->setStyleSheet(u"background: %1; border-radius: 11px;"_s.arg(
            charity::colour(CharityType::urgent).name()));
        remove->move(4, 4);
        // Capturing the index by value works because every change to the list rebuilds the strip.
        // After picture 0 of three is removed, the remaining two get new buttons with 0 and 1.
        connect(remove, &QToolButton::clicked, this, [this, i] { _removeImage(i); });
        m_stripRow->addWidget(thumb);
    }
    m_stripRow->addStretch();
    m_imageArea->setCurrentIndex(m_images.isEmpty() ? 0 : 1);
}

// Each file lands in one of two lists: problemWith returns a reason for a refused file and nothing
// for a good one. One bad file therefore does not stop the others, and the reasons come back in
// the order of the files.
QStringList AddCharityPage::addPicked(const QStringList& files) {
    QStringList fine;
    QStringList refused;
    for (const QString& file : files) {
        if (const auto problem = CharityPictures::problemWith(file))
            refused.append(*problem);
        else
            fine.append(file);
    }
    m_images = CharityPictures::merged(m_images, fine);
    showImages();
    return refused;
}

QCoro::Task<> AddCharityPage::_pickImages() {
    // The page can be destroyed while the picker is open, so this guard is tested after the await
    // before any member is touched.
    QPointer self{this};
    media::MediaPicker* picker = m_services.picker;
    if (!picker) {
        showSnackBar(this, u"اختيار الصور غير متاح"_s);
        co_return;
    }
    const QStringList picked = co_await picker->pickFiles(this, media::MediaPicker::Kind::Image);
    if (!self || picked.isEmpty())
        co_return;
    // Taken before addPicked replaces m_images, since the limit test below needs the old count.
    // With 3 held and 4 picked it compares 7 with kMaxPictures. A refusal takes precedence over
    // the limit message, and only the first reason is shown.
    const int before = int(m_images.size());
    const QStringList refused = addPicked(picked);
    if (!refused.isEmpty())
        showSnackBar(this, refused.first(), coloured(ThemeData::of(this).colors.error));
    else if (before + picked.size() > CharityPictures::kMaxPictures)
        showSnackBar(this, u"يمكن إضافة 5 صور كحد أقصى"_s);
}

// The method is public, so an index outside the list is ignored rather than passed to removeAt.
void AddCharityPage::_removeImage(int index) {
    if (index < 0 || index >= m_images.size())
        return;
    m_images.removeAt(index);
    showImages();
}

// Takes a snapshot of the fields at the moment of the call, so later edits in the form do not
// reach the returned item. The type comes from the constructor, the country is fixed and the
// creation time is the local machine's clock in UTC.
CharityItem AddCharityPage::itemFromForm(const QStringList& images) const {
    CharityItem item;
    item.userName = QString();
    item.isAnonymous = m_fields->isAnonymous();
    item.title = m_fields->title();
    item.description = m_fields->description();
    item.type = m_type;
    item.category = m_fields->category();
    item.condition = m_fields->condition();
    item.deliveryMethod = m_fields->deliveryMethod();
    item.city = m_fields->city();
    item.country = u"السعودية"_s;
    item.phoneNumber = CharityRules::phoneValue(m_fields->phone());
    item.images = images;
    item.isUrgent = m_fields->isUrgent();
    item.createdAt = QDateTime::currentDateTimeUtc();
    return item;
}

// Derives the button's state from m_save alone, so it has to be called once a run has started and
// again after it has ended.
void AddCharityPage::refreshSave() {
    const bool busy = m_save.isRunning();
    m_saveButton->setEnabled(!busy);
    m_saveButton->setText(busy ? u"…"_s : saveLabel(m_type));
}

void AddCharityPage::_saveCharity() {
    // The running test comes first, so a call during a publication does not validate the form
    // again.
    if (m_save.isRunning() || !m_fields->validate())
        return;
    // The run has to start before refreshSave, which would otherwise find nothing running and
    // leave the button enabled.
    spawn(m_save.run([this] { return publish(); }), u"charity publication"_s);
    refreshSave();
}

QCoro::Task<> AddCharityPage::publish() {
    QPointer self{this};
    CharityService* service = m_services.charity;
    // The form as it stands; the pictures are uploaded first.
    const CharityItem item = itemFromForm({});
    // A copy, because the remove buttons still work during the upload and may change m_images
    // while the service is using the list.
    const QStringList files = m_images;
    QString failure;
    QString id;
    try {
        id = co_await service->publishCharityItem(item, files);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    // If the page has gone, the coroutine ends without sound, message or signal, even when the
    // service has finished the publication.
    if (!self)
        co_return;
    // m_save still counts as running while this coroutine executes, so a direct refresh would show
    // the busy state again. The queued call runs from the event loop afterwards, and Qt drops it
    // if the page is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { refreshSave(); }, Qt::QueuedConnection);
    if (!failure.isEmpty()) {
        SoundService::instance().playErrorSound();
        showSnackBar(this, u"خطأ في النشر: "_s + failure,
                     coloured(ThemeData::of(this).colors.error));
        Q_EMIT publishFailed(failure);
        co_return;
    }
    SoundService::instance().playSuccessSound();
    showSnackBar(this, successMessage(m_type), coloured(QColor(0x2E, 0x7D, 0x32)));
    Q_EMIT published(id);
    // Popping comes last because it can end the page's life. Without a navigator, or with nothing
    // to pop, the page stays open with its contents.
    if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
        navigator->pop();
}

} // namespace halvio
