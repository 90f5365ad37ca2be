/*
 * Builds the widgets that full-screen media pages lay over their black background: round icon
 * buttons, a menu button, dark panels and a position chip. The three local widget classes only
 * paint; the static functions create them, set names, sizes and colours, and return them for the
 * page to place. White text comes from whitePalette(), which the menu, the panels and the page
 * itself share. The functions keep no state, and ownership follows the parent passed in.
 */
#include "app/media/media_page_chrome.h"

#include "platform/ui/icons.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPalette>
#include <QToolButton>
#include <QVBoxLayout>

namespace halvio {

namespace {
// Paints the panel: black at 85 %, a white-12 % border, corner radius 12.
class MediaDarkPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(255, 255, 255, 31), 1));
        p.setBrush(QColor(0, 0, 0, 217));
        // The half-pixel inset puts the 1 px pen on whole pixels: on a panel 100 wide the line's
        // centre runs from 0.5 to 99.5, so the border is neither cut off nor blurred.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    }
};

// Paints black at its alpha behind the label's text, with fully rounded ends.
class MediaPositionChip : public QLabel {
public:
    MediaPositionChip(int alpha, QWidget* parent)
        : QLabel(parent)
        , m_alpha(alpha) {}

protected:
    // The inner block ends the first painter before QLabel opens its own, since a widget can have
    // only one active painter at a time. The order also keeps the text above the background.
    void paintEvent(QPaintEvent* event) override {
        {
            QPainter p(this);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0, 0, 0, m_alpha));
            p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        QLabel::paintEvent(event);
    }

private:
    int m_alpha;
};

// Paints a round translucent background behind a tool button's icon.
class MediaRoundButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    // Replaces the style's drawing completely, so no frame, text or menu arrow appears. Pressing
    // is shown by the darker alpha, 160 instead of 115.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, isDown() ? 160 : 115));
        // Qt caps a radius at half the side, so a 36 px button becomes a circle; above 40 px the
        // shape would turn into a rounded square.
        p.drawRoundedRect(QRectF(rect()), 20, 20);
        const QSize s = iconSize();
        icon().paint(&p, QRect(QPoint((width() - s.width()) / 2, (height() - s.height()) / 2), s));
    }
};

// Works on a copy and keeps the other roles. Setting a role without a colour group covers the
// disabled and inactive states too, so that text is white as well.
QPalette whitePalette(QPalette palette) {
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText,
                            QPalette::BrightText, QPalette::PlaceholderText})
        palette.setColor(role, Qt::white);
    return palette;
}
} // namespace

QToolButton* MediaPageChrome::roundButton(const QString& icon, int size, const QString& objectName,
                                          QWidget* parent) {
    auto* button = new MediaRoundButton(parent);
    button->setObjectName(objectName);
    button->setAccessibleName(objectName);
    button->setIcon(Icons::icon(icon, Qt::white, size));
    button->setIconSize({size, size});
    // The 12 extra pixels are 6 on each side: a 24 px icon gives a 36 px button, and the paint
    // code centres the icon in it.
    button->setFixedSize(size + 12, size + 12);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QToolButton* MediaPageChrome::moreMenu(const QList<MenuItem>& items, const QString& objectName,
                                       std::function<void(const QString&)> chosen,
                                       QWidget* parent) {
    auto* button = roundButton(QStringLiteral("more_vert"), 24, objectName, parent);
    // The button is the menu's parent because setMenu() does not take ownership; the menu goes
    // when the button does.
    auto* menu = new QMenu(button);
    menu->setObjectName(objectName + QStringLiteral("_menu"));
    QPalette palette = whitePalette(menu->palette());
    palette.setColor(QPalette::Window, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    menu->setPalette(palette);
    for (const MenuItem& item : items) {
        QAction* action = menu->addAction(Icons::icon(item.icon, Qt::white, 20), item.text);
        // The value travels in the action's data, so one handler serves all items and the visible
        // text can change without affecting callers.
        action->setData(item.value);
        // Names derive from the button's: with "viewer" and the value "save" the action is
        // "viewer_save" and the menu "viewer_menu".
        action->setObjectName(objectName + u'_' + item.value);
    }
    QObject::connect(menu, &QMenu::triggered, button,
                     [chosen = std::move(chosen)](QAction* action) {
                         if (chosen)
                             chosen(action->data().toString());
                     });
    button->setMenu(menu);
    // The menu opens on press, with no delay and no separate click action of the button.
    button->setPopupMode(QToolButton::InstantPopup);
    return button;
}

// "save" and "send" are the values that the `chosen` callback of moreMenu() receives, so handlers
// must compare against exactly these.
QList<MediaPageChrome::MenuItem> MediaPageChrome::imageMenuItems(bool withSend) {
    QList<MenuItem> items{
        {QStringLiteral("save"), QStringLiteral("download"), QStringLiteral("حفظ الصورة")}};
    if (withSend)
        items.append(
            {QStringLiteral("send"), QStringLiteral("send"), QStringLiteral("إرسال في الدردشة")});
    return items;
}

QWidget* MediaPageChrome::darkPanel(const MediaBarBuilder& builder, int inset, QWidget* parent) {
    if (!builder)
        return nullptr;
    auto* panel = new MediaDarkPanel(parent);
    // Set before the builder runs, so that widgets it creates inside the panel inherit the white
    // text.
    panel->setPalette(whitePalette(panel->palette()));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(inset, inset, inset, inset);
    // A builder may return null; the panel is then still returned, just empty.
    if (QWidget* content = builder(panel)) {
        // A palette that the builder set on its widget would win over the inherited one, so the
        // white roles are applied to that widget directly.
        content->setPalette(whitePalette(content->palette()));
        layout->addWidget(content);
    }
    return panel;
}

void MediaPageChrome::makeBlack(QWidget* page) {
    QPalette palette = whitePalette(page->palette());
    palette.setColor(QPalette::Window, Qt::black);
    page->setPalette(palette);
    // A child widget does not paint its Window colour by itself; without this the black would not
    // show.
    page->setAutoFillBackground(true);
}

QLabel* MediaPageChrome::positionChip(int alpha, QFont::Weight weight, int inset,
                                      const QString& objectName, QWidget* parent) {
    auto* chip = new MediaPositionChip(alpha, parent);
    chip->setObjectName(objectName);
    // Starts from the chip's own font, so the family stays and only size and weight change.
    QFont font = chip->font();
    font.setPixelSize(14);
    font.setWeight(weight);
    chip->setFont(font);
    chip->setContentsMargins(inset, 6, inset, 6);
    chip->setAlignment(Qt::AlignCenter);
    chip->setLayoutDirection(Qt::LeftToRight);
    return chip;
}

} // namespace halvio
