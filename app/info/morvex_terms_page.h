#pragma once

#include "app/settings/settings_page_frame.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace halvio {

// The long form of the terms: a notice, a table of contents, fourteen sections of paragraphs,
// bulleted subsections and paragraphs with links, and a closing card. Its links and buttons
// open the other information pages, the support forms and two account screens.
class MorvexTermsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    // Where a link goes: a route path pushed on the router, or a page pushed directly.
    struct Target {
        enum class Kind { Route, Page } kind;
        QString name; // the route path, or the page's class name
    };
    struct Piece {
        QString text;
        std::optional<Target> link; // none: plain text
    };
    struct Block {
        enum class Kind { Paragraph, SubSection, Links } kind;
        QString text;        // paragraph text, subsection title or leading text
        QStringList bullets; // subsection lines, each starting with "• "
        QList<Piece> pieces; // the paragraph's pieces after its leading text
    };
    struct Section {
        QString heading;
        QList<Block> blocks;
    };
    static const QList<Section>& sections();

    // Opens `target` over `from`; false for an unknown one.
    using Opener = std::function<bool(QWidget* from, const Target& target)>;
    static bool openTarget(QWidget* from, const Target& target);

    explicit MorvexTermsPage(QWidget* parent = nullptr);
    MorvexTermsPage(Opener opener, QWidget* parent);

    // Every link label of the page with its target, in page order (the notice's first).
    QList<std::pair<QLabel*, Target>> links() const { return m_links; }
    QList<QPushButton*> footerButtons() const { return m_footer; }
    // Follows the link `href` of one of the page's labels.
    void follow(const QString& href);

private:
    QLabel* richParagraph(const QString& leading, const QList<Piece>& pieces);

    Opener m_opener;
    QList<std::pair<QLabel*, Target>> m_links;
    QList<Target> m_targets;
    QList<QPushButton*> m_footer;
};

} // namespace halvio
