/*
 * Builds ready-styled widgets for the charity screens. Each builder hands the caller's parent to
 * the new widget, so Qt's parent tree owns it and the caller only has to place it in a layout. The
 * button styling instead works on a button that already exists.
 */
#include "app/charity_jobs/charity/charity_ui.h"

#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QLabel* CharityUi::pageTitle(const QString& text, const QString& objectName, QWidget* parent) {
    auto* title = new QLabel(text, parent);
    title->setObjectName(objectName);
    QFont f = title->font();
    f.setBold(true);
    f.setPixelSize(18);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    title->setMinimumHeight(52);
    return title;
}

QTabBar* CharityUi::tabBar(const QList<QPair<QString, QString>>& tabs, const QString& objectName,
                           QWidget* parent) {
    const QColor icon = ThemeData::of(parent).colors.icon;
    auto* bar = new QTabBar(parent);
    bar->setObjectName(objectName);
    bar->setExpanding(true);
    bar->setDrawBase(false);
    for (const auto& [name, label] : tabs)
        bar->addTab(Icons::icon(name, icon), label);
    return bar;
}

// `column` must point at a real variable, as it is written without a check. The layout is
// installed on the body before setWidget(), the order QScrollArea needs for its content to show.
QScrollArea* CharityUi::scrollingColumn(QWidget* parent, QVBoxLayout** column, int margin,
                                        int spacing) {
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    *column = new QVBoxLayout(body);
    (*column)->setContentsMargins(margin, margin, margin, margin);
    (*column)->setSpacing(spacing);
    scroll->setWidget(body);
    return scroll;
}

// Replaces the button's own style sheet. The disabled tone is written as HexArgb because the plain
// name() drops alpha: #2e7d32 at half alpha becomes #802e7d32.
void CharityUi::fill(QPushButton* button, const QColor& tone, int radius) {
    QColor faded = tone;
    faded.setAlphaF(0.5);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        u"QPushButton { background: %1; color: %2; border: none; border-radius: %3px;"
        u" padding: 10px; font-weight: bold; }"
        u" QPushButton:disabled { background: %4; }"_s.arg(tone.name(), QColor(Qt::white).name(),
                                                           QString::number(radius),
                                                           faded.name(QColor::HexArgb)));
}

} // namespace halvio
