/*
 * Gives widgets the editor's fixed colours by two routes: style sheets for buttons, slider, card
 * and error line, and palettes for the page ground and the app bar. The functions keep no state
 * and change just the widget they are given, except that appBar() builds a new bar and connects
 * its back button to the page's navigator.
 */
#include "app/profiles/images/profile_image_editor_theme.h"

#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

QString ProfileImageEditorTheme::primaryButtonStyle() {
    return u"QPushButton{background:#1877F2;color:white;border:none;border-radius:10px;"
           u"padding:14px 12px;font-weight:600;}"
           u"QPushButton:disabled{background:#8FB8F5;}"_s;
}

QString ProfileImageEditorTheme::secondaryButtonStyle() {
    return u"QPushButton{background:transparent;color:#1C1E21;border:1px solid rgba(0,0,0,33);"
           u"border-radius:10px;padding:14px 12px;font-weight:600;}"
           u"QPushButton:disabled{color:rgba(0,0,0,90);}"_s;
}

void ProfileImageEditorTheme::stylePrimary(QPushButton* button) {
    button->setStyleSheet(primaryButtonStyle());
    button->setCursor(Qt::PointingHandCursor);
}

void ProfileImageEditorTheme::styleSecondary(QPushButton* button) {
    button->setStyleSheet(secondaryButtonStyle());
    button->setCursor(Qt::PointingHandCursor);
}

// The rules match horizontal sliders only. The handle is 16 high on a groove of 4, and the margin
// of -6 above and below (4 + 6 + 6 = 16) lets it stand out evenly on both sides.
void ProfileImageEditorTheme::styleZoomSlider(QSlider* slider) {
    slider->setStyleSheet(
        u"QSlider::groove:horizontal{height:4px;background:rgba(0,0,0,33);border-radius:2px;}"
        u"QSlider::sub-page:horizontal{background:#1877F2;border-radius:2px;}"
        u"QSlider::add-page:horizontal{background:rgba(0,0,0,33);border-radius:2px;}"
        u"QSlider::handle:horizontal{background:#1877F2;width:16px;height:16px;"
        u"margin:-6px 0;border-radius:8px;}"_s);
}

// The card's object name must be set before this call, because it is read once to form the
// selector. That selector keeps the white ground and the border off the card's children.
void ProfileImageEditorTheme::styleCard(QWidget* card) {
    card->setStyleSheet(u"#%1{background:white;border:1px solid rgba(0,0,0,15);"
                        u"border-radius:16px;}"_s.arg(card->objectName()));
}

void ProfileImageEditorTheme::styleError(QWidget* label) {
    label->setStyleSheet(u"color:#D32F2F;"_s);
}

// Starts from the page's current palette, so roles not named here keep their colours. Children
// without colours of their own inherit the result.
void ProfileImageEditorTheme::applyPage(QWidget* page) {
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, pageGround);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::WindowText, QColor(0x1C, 0x1E, 0x21));
    palette.setColor(QPalette::Text, QColor(0x1C, 0x1E, 0x21));
    palette.setColor(QPalette::ButtonText, QColor(0x1C, 0x1E, 0x21));
    page->setPalette(palette);
    // Without this a plain child widget does not paint its Window colour, and whatever lies behind
    // the page would show through.
    page->setAutoFillBackground(true);
}

// The bar becomes a child of the page but is put into no layout; the caller has to place it.
QWidget* ProfileImageEditorTheme::appBar(const QString& title, QWidget* page) {
    auto* bar = new QFrame(page);
    bar->setObjectName(u"editorAppBar"_s);
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Window, Qt::white);
    bar->setPalette(palette);
    bar->setAutoFillBackground(true);
    bar->setFixedHeight(56);
    auto* shadow = new QGraphicsDropShadowEffect(bar);
    shadow->setBlurRadius(2);
    shadow->setOffset(0, 0.5);
    shadow->setColor(QColor(0, 0, 0, 60));
    bar->setGraphicsEffect(shadow);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(8, 0, 16, 0);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"editorBack"_s);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    // In a right-to-left interface going back points to the right, hence the forward arrow.
    back->setIcon(Icons::icon(u"arrow_forward"_s, Qt::black, 24));
    back->setIconSize({24, 24});
    // The page is also the connection's context object, so the lambda cannot run with a page that
    // is gone.
    QObject::connect(back, &QToolButton::clicked, page,
                     [page] { Navigator::of(page).pop(QVariant(false)); });
    auto* label = new QLabel(title, bar);
    label->setObjectName(u"editorTitle"_s);
    QFont font = label->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.15);
    label->setFont(font);
    // Black whatever the application's theme says about labels.
    label->setStyleSheet(u"color:#000000;background:transparent;"_s);
    layout->addWidget(back);
    layout->addWidget(label, 1);
    return bar;
}

} // namespace halvio
