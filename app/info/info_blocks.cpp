/*
 * Builds the cards, labels and drop-down that the information pages put in their columns. The
 * functions keep no state: those that make widgets create them under the given parent, and all of
 * these but sections() return the widget for the caller to place or extend. Text goes through
 * InfoStyle, so its colours follow the theme unless a look brings a fixed one. sections() runs
 * section() over a list with one shared look, and proseLook() supplies such a look for long pages.
 */
#include "app/info/info_blocks.h"

#include "app/core/app_theme.h"
#include "app/info/info_card.h"
#include "app/info/support_contacts.h"
#include "platform/ui/icons.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

InfoCard* InfoBlocks::header(const QString& icon, const QString& title, const QString& line,
                             QWidget* parent) {
    auto* card = new InfoCard(parent, 16);
    card->setObjectName(u"info_header"_s);
    // With an empty icon name no label is made, so the title moves to the top of the card instead
    // of sitting under a blank gap.
    if (!icon.isEmpty()) {
        auto* glyph = new QLabel(card);
        glyph->setAlignment(Qt::AlignCenter);
        glyph->setPixmap(Icons::pixmap(icon, InfoStyle::brandRed, 56));
        card->column()->addWidget(glyph);
    }
    auto* t = InfoStyle::label(title, 26, true, InfoStyle::primary(), card);
    t->setAlignment(Qt::AlignCenter);
    card->column()->addWidget(t);
    if (!line.isEmpty()) {
        auto* l = InfoStyle::label(line, 15, false, InfoStyle::secondary(), card);
        l->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(l);
    }
    return card;
}

InfoCard* InfoBlocks::section(const QString& heading, const QString& body, const SectionLook& look,
                              QWidget* parent) {
    auto* card = new InfoCard(parent);
    // A look that leaves these two colours unset passes invalid ones on, and the card then paints
    // with the theme's colours.
    card->setFill(look.fill);
    card->setBorder(look.border);
    card->setAccessibleName(heading);
    auto* h = InfoStyle::label(heading, look.headingSize, true, look.heading, card);
    h->setObjectName(u"info_section_heading"_s);
    card->column()->addWidget(h);
    card->column()->addWidget(
        InfoStyle::body(body, look.bodySize, look.body, look.lineHeight, card));
    return card;
}

InfoBlocks::SectionLook InfoBlocks::proseLook() {
    SectionLook look;
    look.headingSize = 20;
    look.bodySize = 16;
    look.heading = InfoStyle::fixed(InfoStyle::brandRed);
    look.body = InfoStyle::primary();
    return look;
}

void InfoBlocks::sections(QVBoxLayout* column, const QList<std::pair<QString, QString>>& sections,
                          const SectionLook& look, QWidget* parent) {
    for (const auto& [heading, body] : sections)
        column->addWidget(section(heading, body, look, parent));
}

QComboBox* InfoBlocks::choices(const QString& objectName, const QStringList& items,
                               const QString& selected, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(objectName);
    box->addItems(items);
    // indexOf gives -1 for a text that is not in the list, and the lower bound of 0 turns that
    // into the first item. A match in third place gives 2 and is kept.
    box->setCurrentIndex(std::max(0, static_cast<int>(items.indexOf(selected))));
    return box;
}

QLabel* InfoBlocks::heading(const QString& text, QWidget* parent) {
    return InfoStyle::label(text, 16, true, InfoStyle::primary(), parent);
}

InfoCard* InfoBlocks::closing(const QString& line, QWidget* parent) {
    auto* card = new InfoCard(parent);
    card->setObjectName(u"info_closing"_s);
    // With an empty line the rights notice is the card's sole item, at index 0. Pages that add
    // their own text insert it from index 0 on, which pushes the notice down.
    if (!line.isEmpty()) {
        auto* l = InfoStyle::label(line, 17, true, InfoStyle::primary(), card);
        l->setAlignment(Qt::AlignCenter);
        card->column()->addWidget(l);
    }
    auto* rights = InfoStyle::label(rightsNotice(), 12, false, InfoStyle::secondary(), card);
    rights->setAlignment(Qt::AlignCenter);
    card->column()->addWidget(rights);
    return card;
}

QString InfoBlocks::contactLines(bool labelled) {
    // The three parts are joined by two newlines with none at the end, so a caller that adds more
    // text must begin it with its own newline.
    const QString email = labelled ? u"📧 البريد الإلكتروني: "_s : u"📧 "_s;
    const QString phone = labelled ? u"📱 الهاتف: "_s : u"📱 "_s;
    const QString founder = labelled ? u"👤 المؤسس: "_s : u"👤 "_s;
    return email + SupportContacts::email() + u"\n"_s + phone + SupportContacts::phone() + u"\n"_s +
           founder + SupportContacts::founderName();
}

QString InfoBlocks::rightsNotice() {
    return u"© 2025 هالفيو. جميع الحقوق محفوظة"_s;
}

} // namespace halvio
