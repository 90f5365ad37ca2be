/*
 * Lays out the long terms page from the data in sections() and opens the targets of its links and
 * buttons. The constructor adds the header, notice, contents list, section cards and closing card
 * from top to bottom. richParagraph() stores each link's target in m_targets and writes its index
 * into the link's href; follow() turns a clicked href back into that target. Links and footer
 * buttons alike end in m_opener, which is openTarget() unless the caller supplies another.
 * openTarget() then either pushes a route or builds a page and pushes it on the navigator.
 */
#include "app/info/morvex_terms_page.h"

#include "app/core/app_theme.h"
#include "app/core/navigation.h"
#include "app/core/route_table.h"
#include "app/info/about_us_page.h"
#include "app/info/faq_page.h"
#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "app/info/privacy_policy_page.h"
#include "platform/ui/navigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kLink(0xB7, 0x1C, 0x1C);

// Finds a route by comparing the path with each row in turn. A path without a row gives no value
// and openTarget() then returns false, so a new route link in the sections needs a row here too.
std::optional<Route> routeOf(const QString& path) {
    static const QList<std::pair<QString, Route>> table{
        {routes::privacyPolicy, Route::PrivacyPolicy},
        {routes::faq, Route::Faq},
        {routes::aboutUs, Route::AboutUs},
        {routes::reportProblem, Route::ReportProblem},
        {routes::helpCenter, Route::HelpCenter},
        {routes::securityPrivacy, Route::SecurityPrivacy},
        {routes::dmca, Route::Dmca},
        {routes::deleteAccount, Route::DeleteAccount},
        {routes::contactUs, Route::ContactUs},
    };
    for (const auto& [p, r] : table)
        if (p == path)
            return r;
    return std::nullopt;
}

// The forms send to the support inbox of the root the page is shown on: they open by route.
std::optional<Route> formRouteOf(const QString& name) {
    if (name == u"ContactUsPage")
        return Route::ContactUs;
    if (name == u"SupportCenterPage")
        return Route::HelpCenter;
    return std::nullopt;
}

// The page comes back without a parent, for the caller to push. An unlisted name gives null, and
// that includes the two form pages, which formRouteOf() handles.
QWidget* pageNamed(const QString& name) {
    if (name == u"AboutUsPage")
        return new AboutUsPage();
    if (name == u"FAQPage")
        return new FAQPage();
    if (name == u"PrivacyPolicyPage")
        return new PrivacyPolicyPage();
    return nullptr;
}

} // namespace

bool MorvexTermsPage::openTarget(QWidget* from, const Target& target) {
    if (target.kind == Target::Kind::Route) {
        const std::optional<Route> route = routeOf(target.name);
        // An unknown path stops at the first operand, so nothing is pushed and the result is
        // false.
        return route && pushRoute(from, *route);
    }
    // The form names are tried before pageNamed(), which does not list them: without this step
    // "ContactUsPage" would count as unknown and the link would do nothing.
    if (const std::optional<Route> form = formRouteOf(target.name))
        return pushRoute(from, *form);
    QWidget* page = pageNamed(target.name);
    if (!page)
        return false;
    Navigator::of(from).push(page);
    return true;
}

MorvexTermsPage::MorvexTermsPage(QWidget* parent)
    : MorvexTermsPage(&MorvexTermsPage::openTarget, parent) {}

// The opener is stored before the body runs, and every link and button calls it through m_opener.
// Passing another one redirects them all without changing the layout.
MorvexTermsPage::MorvexTermsPage(Opener opener, QWidget* parent)
    : SettingsPageFrame(u"شروط خدمة هالفيو"_s, u"morvex_terms_page"_s, parent)
    , m_opener(std::move(opener)) {
    QVBoxLayout* col = content();
    col->addWidget(InfoBlocks::header(QString(), u"شروط خدمة هالفيو"_s,
                                      u"الشروط والأحكام الشاملة لاستخدام منصة هالفيو"_s, this));
    auto* notice = new InfoCard(this);
    // The same red at two strengths: alpha 26 of 255 is about 10% for the fill, and 110 is about
    // 43% for the border.
    notice->setFill(QColor(0xB7, 0x1C, 0x1C, 26));
    notice->setBorder(QColor(0xB7, 0x1C, 0x1C, 110));
    notice->column()->addWidget(
        InfoStyle::label(u"آخر تحديث: 7 سبتمبر 2025"_s, 15, true, InfoStyle::fixed(kLink), notice));
    // This is the first call of richParagraph(), so its link gets index 0 and heads m_links.
    // Moving it below the section loop would change the page order that links() promises.
    QLabel* effective =
        richParagraph(u"تاريخ السريان: فوري. للاستفسارات، "_s,
                      {Piece{u"اتصل بنا"_s, Target{Target::Kind::Page, u"ContactUsPage"_s}}});
    effective->setParent(notice);
    // richParagraph() has already asked for the secondary colour, so the red must be set after
    // that call.
    InfoStyle::setColour(effective, InfoStyle::fixed(kLink));
    notice->column()->addWidget(effective);
    col->addWidget(notice);

    auto* contents = new InfoCard(this);
    contents->setObjectName(u"morvex_contents"_s);
    contents->column()->addWidget(
        InfoStyle::label(u"فهرس المحتويات"_s, 18, true, InfoStyle::primary(), contents));
    // The entries are plain labels, not links. They come from the same list as the cards below, so
    // the headings and their order cannot drift apart.
    for (const Section& s : sections())
        contents->column()->addWidget(
            InfoStyle::label(s.heading, 14, false, InfoStyle::secondary(), contents));
    col->addWidget(contents);

    for (const Section& s : sections()) {
        auto* card = new InfoCard(this);
        card->setAccessibleName(s.heading);
        card->column()->addWidget(
            InfoStyle::label(s.heading, 20, true, InfoStyle::primary(), card));
        for (const Block& b : s.blocks) {
            switch (b.kind) {
            case Block::Kind::Paragraph: {
                QLabel* l = InfoStyle::body(b.text, 16, InfoStyle::secondary(), 1.6, card);
                l->setAlignment(Qt::AlignJustify);
                card->column()->addWidget(l);
                break;
            }
            case Block::Kind::SubSection:
                card->column()->addWidget(
                    InfoStyle::label(b.text, 16, true, InfoStyle::primary(), card));
                // The bullets become one label: they are joined with newlines, which body() turns
                // into line breaks. Three bullets give two breaks.
                card->column()->addWidget(
                    InfoStyle::body(b.bullets.join(u'\n'), 15, InfoStyle::secondary(), 1.5, card));
                break;
            case Block::Kind::Links: {
                QLabel* l = richParagraph(b.text, b.pieces);
                l->setParent(card);
                card->column()->addWidget(l);
                break;
            }
            }
        }
        col->addWidget(card);
    }

    // The empty line leaves the rights notice alone at index 0. The inserts at 0, 1 and 2 below
    // then put the thanks, the promise and the buttons above it, and the notice ends at index 3.
    auto* closing = InfoBlocks::closing(QString(), this);
    closing->setBorder(AppTheme::getBorderColor(this));
    auto* thanks =
        InfoStyle::label(u"شكراً لك على اختيار هالفيو"_s, 20, true, InfoStyle::primary(), closing);
    thanks->setAlignment(Qt::AlignCenter);
    closing->column()->insertWidget(0, thanks);
    auto* promise = InfoStyle::label(u"نحن ملتزمون بتقديم أفضل تجربة تواصل اجتماعي لك"_s, 14, false,
                                     InfoStyle::secondary(), closing);
    promise->setAlignment(Qt::AlignCenter);
    closing->column()->insertWidget(1, promise);
    auto* buttons = new QHBoxLayout;
    for (const auto& [label, name] :
         QList<std::pair<QString, QString>>{{u"من نحن"_s, u"AboutUsPage"_s},
                                            {u"اتصل بنا"_s, u"ContactUsPage"_s},
                                            {u"الدعم"_s, u"SupportCenterPage"_s}}) {
        auto* b = new QPushButton(label, closing);
        b->setObjectName(u"morvex_footer_"_s + name);
        // Each button's handler keeps its own copy of the target, because the list looped over is
        // a temporary that is gone once the loop ends.
        const Target target{Target::Kind::Page, name};
        connect(b, &QPushButton::clicked, this, [this, target] { m_opener(this, target); });
        m_footer.append(b);
        buttons->addWidget(b);
    }
    closing->column()->insertLayout(2, buttons);
    col->addWidget(closing);
    col->addStretch(1);
}

QLabel* MorvexTermsPage::richParagraph(const QString& leading, const QList<Piece>& pieces) {
    // Every text is escaped: the only markup is the links' own.
    QString html = leading.toHtmlEscaped();
    for (const Piece& piece : pieces) {
        if (!piece.link) {
            html += piece.text.toHtmlEscaped();
            continue;
        }
        // The size before the append is the position the target is about to take. m_targets is
        // shared by all paragraphs, so numbering runs on across the page: if one paragraph used 0
        // and 1, the next link is "link:2". Entries must not be removed or reordered later, or
        // existing links would open the wrong target.
        const int index = int(m_targets.size());
        m_targets.append(*piece.link);
        // Both values go in with one arg() call, so a "%1" or "%2" inside the link text is not
        // taken for a placeholder.
        html += u"<a href=\"link:%1\" style=\"color:#B71C1C; font-weight:bold;\">%2</a>"_s.arg(
            QString::number(index), piece.text.toHtmlEscaped());
    }
    auto* label = new QLabel(this);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignJustify);
    label->setText(u"<div style=\"line-height:160%\">"_s + html + u"</div>"_s);
    // Links work by mouse and keyboard, but the text cannot be selected. QLabel does not open
    // links itself by default, so a click arrives as linkActivated.
    label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setCursor(Qt::PointingHandCursor);
    QFont f = label->font();
    f.setPixelSize(16);
    label->setFont(f);
    InfoStyle::setColour(label, InfoStyle::secondary());
    connect(label, &QLabel::linkActivated, this, [this](const QString& href) { follow(href); });
    // One entry is added per link, so a paragraph with two links appears twice with the same
    // label.
    for (const Piece& piece : pieces)
        if (piece.link)
            m_links.append({label, *piece.link});
    return label;
}

void MorvexTermsPage::follow(const QString& href) {
    if (!href.startsWith(u"link:"_s))
        return;
    // "link:" is five characters long, so "link:12" leaves "12" and opens m_targets[12]. An empty
    // or non-numeric rest fails the conversion, and a negative or too large number fails the range
    // check; in these cases nothing opens.
    bool ok = false;
    const int index = href.mid(5).toInt(&ok);
    if (!ok || index < 0 || index >= m_targets.size())
        return;
    m_opener(this, m_targets[index]);
}

} // namespace halvio
