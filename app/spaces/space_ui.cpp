/*
 * Builds the widgets and messages that pages are put together from, with no state of its own:
 * every function is static and whatever it makes is handed to the caller or to a Qt parent.
 * label() is the base of the text in title bars, cards and empty states, so a change there reaches
 * all three. Cards, buttons and secondary labels take their colours inside AppTheme::onThemeChange
 * callbacks, while the snack bars and the round picture's ground use fixed colours. choose() is
 * the one coroutine: it shows a sheet and resumes with the key that a button popped.
 */
#include "app/spaces/space_ui.h"

#include "app/core/app_theme.h"
#include "app/media/cached_image.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A picture clipped to a circle, or the icon on a pale blue disc.
class RoundPicture : public QWidget {
public:
    // The size is fixed here, so the image geometry and the round mask are worked out once and
    // need no resize handling.
    RoundPicture(const QString& url, int size, const QString& icon, QWidget* parent)
        : QWidget(parent)
        , m_icon(icon) {
        setFixedSize(size, size);
        // Blank text and the literal word "null" both count as no picture; m_image then stays null
        // and paintEvent draws the icon.
        if (!url.trimmed().isEmpty() && url != u"null") {
            m_image = new CachedImage(QUrl(url), CachedImage::Fit::Cover, size, size, this);
            m_image->setGeometry(0, 0, size, size);
            QPainterPath path;
            path.addEllipse(QRectF(0, 0, size, size));
            m_image->setMask(QRegion(path.toFillPolygon().toPolygon()));
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The image is a child covering the whole widget, so the disc and icon belong only to the
        // case where none was created.
        if (m_image)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE3, 0xF2, 0xFD));
        p.drawEllipse(rect());
        // The icon takes six tenths of the width, rounded down, and is centred: a 48 pixel disc
        // gets a 28 pixel icon placed 10 pixels in.
        const int s = width() * 6 / 10;
        p.drawPixmap((width() - s) / 2, (height() - s) / 2,
                     Icons::pixmap(m_icon, QColor(0x1E, 0x88, 0xE5), s));
    }

private:
    QString m_icon;
    CachedImage* m_image = nullptr;
};

} // namespace

// `body` is written without a check and must not be null, unlike the optional out pointers of
// titleBar() and card(). A negative spacing leaves the style's own spacing in place.
QVBoxLayout* SpaceUi::scrolledColumn(QWidget* page, QVBoxLayout* root, QWidget** body,
                                     int spacing) {
    auto* scroll = new QScrollArea(page);
    // Lets the body follow the viewport's width, which word-wrapped labels need; otherwise it
    // would stay at its own size.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    *body = new QWidget(scroll);
    auto* column = new QVBoxLayout(*body);
    column->setContentsMargins(16, 8, 16, 16);
    if (spacing >= 0)
        column->setSpacing(spacing);
    // The layout has to be on the body before this call, as QScrollArea requires; the scroll area
    // then owns the body.
    scroll->setWidget(*body);
    root->addWidget(scroll, 1);
    return column;
}

QWidget* SpaceUi::titleBar(QWidget* page, const QString& title, QLabel** titleLabel) {
    auto* bar = new QWidget(page);
    bar->setObjectName(u"spaceTitleBar"_s);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"back"_s);
    // The page reads right to left, where the way back points right, hence the forward arrow.
    back->setIcon(Icons::icon(u"arrow_forward"_s, AppTheme::getIconColor(page)));
    back->setToolTip(u"رجوع"_s);
    back->setAutoRaise(true);
    // With the page as context object the connection ends when the page is destroyed, so the
    // captured pointer is not used after that. Without a navigator, or with nothing to go back to,
    // the click does nothing.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator* n = Navigator::maybeOf(page); n && n->canGoBack())
            n->goBack();
    });
    row->addWidget(back);
    auto* text = label(title, bar, true);
    text->setObjectName(u"spaceTitle"_s);
    QFont f = text->font();
    f.setPointSizeF(f.pointSizeF() * 1.2);
    text->setFont(f);
    row->addWidget(text, 1);
    if (titleLabel)
        *titleLabel = text;
    Navigator::markOwnBack(page);
    return bar;
}

// The frame is returned without being placed in a layout. Content added through `body` lands below
// the title, which is already in the column.
QFrame* SpaceUi::card(QWidget* parent, QVBoxLayout** body, const QString& title) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(u"spaceCard"_s);
    frame->setFrameShape(QFrame::StyledPanel);
    // The selector names the object because QLabel is itself a QFrame: a bare QFrame rule would
    // give every label in the card a border too. Renaming the object drops the style.
    AppTheme::onThemeChange(frame, [frame] {
        frame->setStyleSheet(
            u"QFrame#spaceCard{background:%1;border:1px solid %2;border-radius:12px;}"_s.arg(
                AppTheme::css(AppTheme::getSurfaceColor(frame)),
                AppTheme::css(AppTheme::getBorderColor(frame))));
    });
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(8);
    if (!title.isEmpty())
        column->addWidget(label(title, frame, true));
    if (body)
        *body = column;
    return frame;
}

QWidget* SpaceUi::emptyState(const QString& icon, const QString& title, const QString& message,
                             QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName(u"spaceEmptyState"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(24, 40, 24, 40);
    auto* picture = new QLabel(box);
    picture->setPixmap(Icons::pixmap(icon, QColor(0x9E, 0x9E, 0x9E), 64));
    picture->setAlignment(Qt::AlignCenter);
    column->addWidget(picture);
    auto* heading = label(title, box, true);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading);
    if (!message.isEmpty()) {
        auto* line = label(message, box, false, true);
        line->setAlignment(Qt::AlignCenter);
        column->addWidget(line);
    }
    return box;
}

QWidget* SpaceUi::roundPicture(const QString& url, int size, const QString& fallbackIcon,
                               QWidget* parent) {
    return new RoundPicture(url, size, fallbackIcon, parent);
}

QPushButton* SpaceUi::button(const QString& text, const QString& icon, const QString& objectName,
                             bool filled, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    // The icon name and `filled` are captured by value, since the callback outlives this call. The
    // icon is drawn again along with the sheet.
    AppTheme::onThemeChange(b, [b, icon, filled] {
        const QColor blue(0x1E, 0x88, 0xE5);
        if (!icon.isEmpty())
            b->setIcon(Icons::icon(icon, filled ? QColor(Qt::white) : blue, 18));
        // Each arg() call belongs to its own literal: three colours for the filled look, two for
        // the outlined one. The placeholders and arguments must be changed together.
        const QString sheet =
            filled
                ? u"QPushButton{background:%1;color:%2;border:none;border-radius:8px;padding:7px "
                  u"14px;}"
                  u"QPushButton:disabled{background:%3;}"_s.arg(
                      AppTheme::css(blue), AppTheme::css(QColor(Qt::white)),
                      AppTheme::css(QColor(0x90, 0xCA, 0xF9)))
                : u"QPushButton{background:transparent;color:%1;border:1px solid %2;border-radius:8px;padding:7px 14px;}"_s
                      .arg(AppTheme::css(AppTheme::getTextPrimaryColor(b)),
                           AppTheme::css(AppTheme::getBorderColor(b)));
        b->setStyleSheet(sheet);
    });
    return b;
}

QLabel* SpaceUi::label(const QString& text, QWidget* parent, bool bold, bool secondary) {
    auto* l = new QLabel(text, parent);
    // Texts may come from users, so markup in them is shown as typed and not rendered.
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    if (secondary)
        AppTheme::onThemeChange(l, [l] {
            // Starts from the label's present palette and replaces one role, leaving the others
            // alone.
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, AppTheme::getTextSecondaryColor(l));
            l->setPalette(p);
        });
    return l;
}

void SpaceUi::success(QWidget* context, const QString& text) {
    showSnackBar(context, text, {.background = QColor(0x43, 0xA0, 0x47), .textColor = Qt::white});
}

void SpaceUi::failure(QWidget* context, const QString& text) {
    showSnackBar(context, text, {.background = QColor(0xE5, 0x39, 0x35), .textColor = Qt::white});
}

void SpaceUi::neutral(QWidget* context, const QString& text, const QColor& colour) {
    showSnackBar(context, text, {.background = colour, .textColor = Qt::white});
}

// The parameters are taken by value because the coroutine is suspended while the sheet is open and
// references could dangle. Choice keys should not be empty, as an empty answer already means
// closed.
QCoro::Task<QString> SpaceUi::choose(QWidget* context, QString objectName, QList<Choice> choices) {
    auto* content = new QWidget;
    content->setObjectName(objectName);
    auto* column = new QVBoxLayout(content);
    for (const Choice& c : choices) {
        auto* entry =
            new QPushButton(Icons::icon(c.icon, AppTheme::getIconColor(context)), c.label, content);
        // Each entry gets its own name from the sheet's and the key: "sort" and "new" give
        // "sort_new".
        entry->setObjectName(objectName + u"_"_s + c.key);
        entry->setFlat(true);
        entry->setStyleSheet(u"QPushButton{text-align:right;padding:10px;}"_s);
        const QString key = c.key;
        // The navigator is looked up at the click, when the content sits inside the sheet; the
        // popped key becomes the awaited answer.
        QObject::connect(entry, &QPushButton::clicked, content,
                         [content, key] { Navigator::of(content).pop(key); });
        column->addWidget(entry);
    }
    const PageResult shown = showBottomSheet(context, content);
    const QVariant answer = co_await shown;
    co_return answer.toString();
}

// Only 1 and 2 are restricted; 0 and any unknown number read as public.
QString SpaceUi::privacyLabel(int privacy) {
    switch (privacy) {
    case 1:
        return u"خاصة"_s;
    case 2:
        return u"للمتابعين فقط"_s;
    default:
        return u"عامة"_s;
    }
}

} // namespace halvio
