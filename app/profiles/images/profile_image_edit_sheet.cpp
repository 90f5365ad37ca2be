/*
 * Builds the sheet from plain widgets and makes each of its four buttons close the sheet with an
 * Action as the result. No button runs a callback itself: open() shows the sheet, waits for that
 * result and only then starts the matching function of the ProfilePictureSheet, on the screen that
 * asked for it. The constructor hands texts and addresses to the child widgets and keeps none of
 * the data, while open() holds a copy of its own until the sheet has closed.
 */
#include "app/profiles/images/profile_image_edit_sheet.h"

#include "app/core/app_theme.h"
#include "app/profiles/identity/avatar_painting.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// The caller picks how solid the ground is: 255 is opaque on the avatar, 200 lets about a fifth of
// the cover show through. The radius of 16 is half the fixed side of 32, which turns the square
// button into a circle. The button joins no layout, so each caller has to position it with move().
QToolButton* cameraButton(QWidget* parent, const QString& objectName, int alpha) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setToolTip(u"تغيير الصورة"_s);
    button->setIcon(Icons::icon(u"photo_camera"_s, QColor(0x1C, 0x1E, 0x21), 18));
    button->setIconSize({18, 18});
    button->setFixedSize(32, 32);
    QColor ground = ThemeData::of(parent).colors.extra(u"onScrim"_s);
    ground.setAlpha(alpha);
    button->setStyleSheet(
        u"QToolButton{background:%1;border-radius:16px;border:none;}"_s.arg(AppTheme::css(ground)));
    return button;
}

// The round picture of the sheet: the address's picture, or a letter on light grey.
class EditSheetAvatar : public QWidget {
public:
    EditSheetAvatar(const QString& address, const QString& letter, QWidget* parent)
        : QWidget(parent)
        , m_letter(letter) {
        // The size has to be fixed before rect() is read below: the picture is placed once,
        // without a layout, and would otherwise get the default size of a widget that has not been
        // shown.
        setFixedSize(88, 88);
        if (!address.isEmpty()) {
            auto* image = new NetworkImage(QUrl(address), this);
            image->setCircle(true);
            image->setFit(NetworkImage::Fit::Cover);
            image->setGeometry(rect());
        }
    }

protected:
    // This runs with or without a picture. A child widget paints after its parent, so a
    // NetworkImage covers the letter wherever it draws something.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(AvatarPainting::grey300);
        painter.drawEllipse(rect());
        AvatarPainting::paintCentredText(painter, rect(), m_letter, Qt::white, 28, true);
    }

private:
    QString m_letter;
};

} // namespace

// Trimming comes before the test, so a name made of blanks counts as missing: "  " with the user
// name " abc" gives "a".
QString ProfileImageEditSheet::avatarLetter(const QString& name, const QString& userName) {
    const QString n = name.trimmed();
    if (!n.isEmpty())
        return n.left(1);
    const QString u = userName.trimmed();
    return u.isEmpty() ? u"?"_s : u.left(1);
}

ProfileImageEditSheet::ProfileImageEditSheet(const ProfilePictureSheet& sheet, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"profileEditSheet"_s);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* avatar =
        new EditSheetAvatar(sheet.avatarUrl, avatarLetter(sheet.name, sheet.userName), this);
    auto* avatarCamera = cameraButton(avatar, u"editSheetAvatarCamera"_s, 255);
    // Both coordinates are 88 - 32 = 56, the lower right corner in either layout direction. The
    // fixed sizes already apply before the first show, so width() and height() can be relied on
    // here.
    avatarCamera->move(avatar->width() - avatarCamera->width(),
                       avatar->height() - avatarCamera->height());
    header->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    // A blank name falls back by the same trimmed test as avatarLetter(), so the label and the
    // letter come from the same source.
    auto* name = new QLabel(sheet.name.trimmed().isEmpty() ? sheet.userName : sheet.name, this);
    // By default a QLabel guesses the format and would render a name that looks like HTML as
    // markup. As plain text it appears exactly as typed; the bio below gets the same treatment.
    name->setTextFormat(Qt::PlainText);
    name->setObjectName(u"editSheetName"_s);
    QFont bold = name->font();
    bold.setBold(true);
    bold.setPixelSize(18);
    name->setFont(bold);
    auto* bio = new QLabel(this);
    bio->setTextFormat(Qt::PlainText);
    bio->setObjectName(u"editSheetBio"_s);
    bio->setWordWrap(true);
    // Room for two lines and 2 spare pixels: with a line spacing of 17 the limit is 36. A longer
    // bio is cut off there instead of pushing the cover down.
    bio->setMaximumHeight(bio->fontMetrics().lineSpacing() * 2 + 2);
    bio->setText(sheet.bio);
    QPalette grey = bio->palette();
    grey.setColor(QPalette::WindowText, AvatarPainting::grey600);
    bio->setPalette(grey);
    texts->addWidget(name);
    texts->addWidget(bio);
    header->addLayout(texts, 1);
    layout->addLayout(header);

    layout->addWidget(new QLabel(u"صورة الغلاف"_s, this));
    auto* cover = new QFrame(this);
    cover->setObjectName(u"editSheetCover"_s);
    cover->setFixedHeight(120);
    // The selector names the frame, so the ground and the rounded corners do not spread to the
    // camera button or the picture inside it.
    cover->setStyleSheet(u"#editSheetCover{background:%1;border-radius:8px;}"_s.arg(
        AppTheme::css(cover, u"placeholderFill"_s)));
    if (!sheet.coverUrl.isEmpty()) {
        auto* picture = new NetworkImage(QUrl(sheet.coverUrl), cover);
        picture->setFit(NetworkImage::Fit::Cover);
        picture->setCornerRadius(8);
        // Only the picture goes into this layout. The camera button stays outside it, or the
        // layout would override the position set at the end.
        auto* fill = new QVBoxLayout(cover);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->addWidget(picture);
    }
    auto* coverCamera = cameraButton(cover, u"editSheetCoverCamera"_s, 200);
    layout->addWidget(cover);

    auto* editInfo =
        new QPushButton(Icons::icon(u"edit"_s, Qt::white, 18), u"تعديل المعلومات الشخصية"_s, this);
    editInfo->setObjectName(u"editSheetInfo"_s);
    editInfo->setMinimumHeight(44);
    auto* cancel = new QPushButton(u"إلغاء"_s, this);
    cancel->setObjectName(u"editSheetCancel"_s);
    cancel->setMinimumHeight(44);
    layout->addWidget(editInfo);
    layout->addWidget(cancel);

    // The action travels as an int inside the QVariant, and open() casts it back.
    auto close = [this](Action action) { closeSheet(this, QVariant(int(action))); };
    connect(avatarCamera, &QToolButton::clicked, this, [close] { close(Action::ChangeAvatar); });
    connect(coverCamera, &QToolButton::clicked, this, [close] { close(Action::ChangeCover); });
    connect(editInfo, &QPushButton::clicked, this, [close] { close(Action::EditInfo); });
    connect(cancel, &QPushButton::clicked, this, [close] { close(Action::None); });

    // 8 in from the lower end corner (the left one in right-to-left).
    coverCamera->raise();
    // The y is 120 - 8 - 32 = 80. The 120 repeats the fixed height given to the cover above, so
    // the two must change together.
    coverCamera->move(8, 120 - 8 - coverCamera->height());
}

// Without a context nothing is shown and no callback runs. The data is taken by value because the
// continuation below needs it after the caller has returned.
void ProfileImageEditSheet::open(QWidget* context, ProfilePictureSheet sheet) {
    if (!context)
        return;
    BottomSheetOptions options;
    options.heightFraction = 0.45;
    options.minDragFraction = 0.45;
    options.maxDragFraction = 0.9;
    const PageResult shown = showBottomSheet(context, new ProfileImageEditSheet(sheet), options);
    QPointer<QWidget> screen{context};
    shown.then(context, [screen, sheet](const QVariant& result) {
        // The screen can be destroyed while the sheet is up; the choice is then dropped.
        if (!screen)
            return;
        // A result without a number converts to 0, which is Action::None, so None has to stay the
        // first enumerator for such a close to do nothing.
        const auto action = Action(result.toInt());
        // Each function is tested before the call, so one that was not set makes its button merely
        // close the sheet. The two picture changes are started through spawn(), whereas editInfo
        // is called directly.
        if (action == Action::ChangeAvatar && sheet.changeAvatar)
            spawn(sheet.changeAvatar(screen, sheet.reload), u"avatar change"_s);
        else if (action == Action::ChangeCover && sheet.changeCover)
            spawn(sheet.changeCover(screen, sheet.reload), u"cover change"_s);
        else if (action == Action::EditInfo && sheet.editInfo)
            sheet.editInfo();
    });
}

} // namespace halvio
