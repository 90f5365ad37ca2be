/*
 * Builds the two side panels of the profile screen, one with statistics and the bio, the other
 * with action buttons. Both start from the same fixed-width frame and read the page's state once
 * while being built, so later changes show only when a panel is built again. Clicks are passed to
 * the page's ProfileParts, which opens the matching screen.
 */
#include "app/profiles/profile_side_panels.h"

#include "app/profiles/profile_labels.h"
#include "app/profiles/profile_page.h"
#include "app/profiles/profile_page_rules.h"
#include "app/profiles/profile_parts.h"
#include "platform/ui/icons.h"
#include "platform/ui/line_cap.h"
#include "platform/ui/theme_data.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// This QColor constructor ignores the alpha byte, so the accent is opaque whatever the first two
// digits say.
const QColor kPanelAccent{QRgb(0xFFB71C1C)};

// Installs a vertical layout that the builders below fetch through layout() and fill. The actions
// builder casts it to QVBoxLayout, so the layout type must stay in step with that cast.
QWidget* panelFrame(QWidget* parent, const QString& name) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(name);
    panel->setFixedWidth(ProfilePageRules::kSidePanelWidth);
    panel->setAutoFillBackground(true);
    // Only the surface is the panel's own; the rest of its colours follow a theme switch.
    const auto paint = [panel] {
        // Starts from an empty palette with just the Window role set; copying the full application
        // palette here would pin the other colours to the current theme.
        QPalette surface;
        surface.setColor(QPalette::Window, QApplication::palette().color(QPalette::Base));
        panel->setPalette(surface);
    };
    paint();
    ThemeData::current().listen(panel, [paint](const ThemeData&) { paint(); });
    auto* column = new QVBoxLayout(panel);
    column->setSpacing(12);
    return panel;
}

QWidget* sideCard(QWidget* parent, const QString& title, const QStringList& lines) {
    auto* card = new QFrame(parent);
    card->setObjectName(u"profileSideCard"_s);
    card->setFrameShape(QFrame::StyledPanel);
    auto* column = new QVBoxLayout(card);
    column->addWidget(makeProfileBoldLabel(title, card));
    for (const QString& text : lines) {
        auto* line = new QLabel(text, card);
        line->setObjectName(u"profileSideLine"_s);
        // The bio is text written by a user, and plain format shows any markup in it literally
        // instead of letting the label interpret it.
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        // Absolute: a plain right in this right-to-left card would be mirrored to the left.
        line->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        ThemeData::setRole(line, ThemeData::Role::secondaryText);
        LineCap::apply(line, 3);
        column->addWidget(line);
    }
    return card;
}

QPushButton* sideAction(QWidget* parent, const QString& name, const QString& icon,
                        const QString& label) {
    auto* button = new QPushButton(Icons::icon(icon, kPanelAccent, 20), label, parent);
    button->setObjectName(name);
    // font() gives no way to edit the button's font in place, so a copy is changed and set back.
    QFont bold = button->font();
    bold.setBold(true);
    button->setFont(bold);
    return button;
}

} // namespace

// The post figure is the number of posts the page holds now, not the count in its stats(). The
// follower figures come from the profile and read 0 until one is loaded.
QStringList ProfileSidePanels::statsLines(const ProfilePage& page) {
    const auto& profile = page.profile();
    return {u"المنشورات: "_s + QString::number(page.posts().size()),
            u"المتابعون: "_s + QString::number(profile ? profile->followersCount : 0),
            u"يتابع: "_s + QString::number(profile ? profile->followingCount : 0)};
}

// Trimming comes before the empty test, so a bio of only spaces also gets the placeholder text.
QString ProfileSidePanels::bioLine(const ProfilePage& page) {
    const QString bio = page.profile() ? page.profile()->bio.trimmed() : QString();
    return bio.isEmpty() ? u"لا توجد نبذة بعد."_s : bio;
}

QWidget* ProfileSidePanels::buildInfoPanel(ProfilePage& page, QWidget* parent) {
    QWidget* panel = panelFrame(parent, u"profileInfoPanel"_s);
    panel->layout()->addWidget(sideCard(panel, u"إحصائيات الحساب"_s, statsLines(page)));
    panel->layout()->addWidget(sideCard(panel, u"نبذة مختصرة"_s, {bioLine(page)}));
    return panel;
}

QWidget* ProfileSidePanels::buildActionsPanel(ProfilePage& page, QWidget* parent) {
    QWidget* panel = panelFrame(parent, u"profileActionsPanel"_s);
    static_cast<QVBoxLayout*>(panel->layout())->setSpacing(8);
    using Open = void (ProfileParts::*)(ProfilePage&);
    // Takes a pointer to a ProfileParts method, so each button differs only in its texts and
    // target. The helper captures locals by reference and must be called only within this
    // function.
    const auto add = [&](const QString& name, const QString& icon, const QString& label,
                         Open open) {
        QPushButton* button = sideAction(panel, name, icon, label);
        // The page is the connection's context object, so the connection ends with it and the
        // captured reference is not used afterwards. `open` is copied because the click comes
        // after this function has returned, and parts() is looked up at the click.
        QObject::connect(button, &QPushButton::clicked, &page,
                         [&page, open] { (page.parts().*open)(page); });
        panel->layout()->addWidget(button);
    };
    // Ownership is read here once, so the choice of buttons stays fixed for the life of the panel.
    if (page.isOwnProfile()) {
        add(u"profileSideVisitors"_s, u"visibility"_s, u"زوار الملف الشخصي"_s,
            &ProfileParts::openVisitors);
        add(u"profileSideEdit"_s, u"edit"_s, u"تعديل الملف"_s, &ProfileParts::openPictureSheet);
    } else {
        add(u"profileSideOptions"_s, u"more_horiz"_s, u"خيارات الحساب"_s,
            &ProfileParts::openOptions);
    }
    return panel;
}

} // namespace halvio
