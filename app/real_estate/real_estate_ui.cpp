/*
 * Builds the bar, headings and chips of the real-estate screens and turns prices, field contents,
 * links and errors into what the user reads. Widgets are created with a parent, which owns them,
 * and take their colours from the theme. Messages go through success, failure and info, which
 * differ only in the colour handed to showOutcome; openLink uses info when it cannot open an
 * address. errorMessage depends on the exception being handled at that moment, so it belongs
 * inside a catch block.
 */
#include "app/real_estate/real_estate_ui.h"

#include "app/core/error_utils.h"
#include "app/core/user_facing_error.h"
#include "app/notifications/outcome_message.h"
#include "app/real_estate/real_estate_context.h"
#include "app/real_estate/real_estate_property.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/text_direction.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio::real_estate_ui {

QWidget* appBar(QWidget* page, const QString& title, const QString& backName) {
    auto* bar = new QWidget(page);
    bar->setObjectName(backName + u"Bar"_s);
    auto* row = new QHBoxLayout(bar);
    auto* back = new QToolButton(bar);
    back->setObjectName(backName);
    back->setAutoRaise(true);
    back->setToolTip(u"رجوع"_s);
    back->setIcon(Icons::icon(u"arrow_forward"_s, ThemeData::of(page).colors.icon));
    // The page is the connection's context object, so the handler goes away with the page and its
    // captured pointer is not used afterwards. The navigator is looked up on each click, and a
    // page with none, or with nothing beneath it, stays where it is.
    QObject::connect(back, &QToolButton::clicked, page, [page] {
        if (Navigator* navigator = Navigator::maybeOf(page); navigator && navigator->canPop())
            navigator->pop();
    });
    row->addWidget(back);
    // The stretch of 1 gives the title all the width the back button leaves, and a long title
    // wraps within it.
    row->addWidget(heading(title, bar, 18), 1);
    return bar;
}

QLabel* heading(const QString& text, QWidget* parent, int pixelSize) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    f.setBold(true);
    f.setPixelSize(pixelSize);
    label->setFont(f);
    label->setWordWrap(true);
    return label;
}

QString shownPrice(const RealEstateProperty& listing) {
    return TextDirection::rightToLeftLine(listing.getFormattedPrice());
}

QPushButton* chip(const QString& text, const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(objectName);
    b->setCheckable(true);
    b->setCursor(Qt::PointingHandCursor);
    // The height is tied to the 15px radius in the style below: half of 30 makes the ends full
    // semicircles. Change one and the other has to follow.
    b->setFixedHeight(30);
    // Rounded, outlined; the chosen one filled with the primary colour.
    const auto look = [b](const ThemeData& theme) {
        const ThemeData::Colors& c = theme.colors;
        // The five colours are filled in by position: border, surface, text, primary, text on
        // primary. %4 serves the hover border as well as the checked fill and border, so the
        // argument order matters more than the order of appearance.
        b->setStyleSheet(u"QPushButton { border: 1px solid %1; border-radius: 15px; "
                         "padding: 0px 14px; background: %2; color: %3; }"
                         "QPushButton:hover { border-color: %4; }"
                         "QPushButton:checked { background: %4; border-color: %4; color: %5; "
                         "font-weight: bold; }"_s.arg(c.border.name(), c.surface.name(),
                                                      c.textPrimary.name(), c.primary.name(),
                                                      c.onPrimary.name()));
    };
    // Styled once directly, so the chip has its colours from the start; the same function is then
    // registered to restyle it when the theme changes.
    look(ThemeData::of(b));
    ThemeData::current().listen(b, look);
    return b;
}

void openLink(const RealEstateContext& context, QWidget* from, const QUrl& url) {
    // The address is checked before the opener, so a bad link gets its own message even on a
    // device that cannot open links.
    if (!url.isValid() || url.isEmpty()) {
        info(from, u"هذا الرابط غير متاح"_s);
        return;
    }
    if (!context.openLink) {
        info(from, u"لا يمكن فتح الروابط على هذا الجهاز"_s);
        return;
    }
    context.openLink(url);
}

void success(QWidget* from, const QString& text) {
    showOutcome(from, text, OutcomeColour::success);
}

void failure(QWidget* from, const QString& text) {
    showOutcome(from, text, OutcomeColour::failure);
}

void info(QWidget* from, const QString& text) {
    showOutcome(from, text);
}

// The edit must not be null. "  villa " gives "villa", while a field of spaces alone gives none,
// the same as an empty one.
std::optional<QString> textOrNone(const QLineEdit* edit) {
    const QString t = edit->text().trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

QString errorMessage() {
    try {
        // Rethrows the exception being handled so that its type can be sorted out here. With no
        // exception in flight a bare throw ends the program through std::terminate.
        throw;
    } catch (const UserFacingError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return ErrorUtils::errorText(e);
    } catch (...) {
        return u"خطأ غير معروف"_s;
    }
}

} // namespace halvio::real_estate_ui
