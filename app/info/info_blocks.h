#pragma once

#include "app/info/info_style.h"

#include <QList>
#include <QString>

#include <utility>

class QComboBox;
class QVBoxLayout;
class QLabel;
class QWidget;

namespace halvio {

class InfoCard;

// Builders of the blocks the information pages share.
class InfoBlocks {
public:
    // A centred card: an optional icon (brand red), a large bold title and a line under it.
    static InfoCard* header(const QString& icon, const QString& title, const QString& line,
                            QWidget* parent);
    // A section card: the heading, then the body.
    struct SectionLook {
        int headingSize = 18;
        int bodySize = 14;
        InfoStyle::Colour heading = InfoStyle::primary();
        InfoStyle::Colour body = InfoStyle::secondary();
        QColor fill = {};   // invalid: the theme's surface
        QColor border = {}; // invalid: the theme's border
        qreal lineHeight = 1.6;
    };
    static InfoCard* section(const QString& heading, const QString& body, const SectionLook& look,
                             QWidget* parent);
    // The look of the long pages' prose: larger text, the headings in the brand red.
    static SectionLook proseLook();
    // One section card a heading and body, in order, added to `column`.
    static void sections(QVBoxLayout* column, const QList<std::pair<QString, QString>>& sections,
                         const SectionLook& look, QWidget* parent);
    // A drop-down of fixed choices, the first of `selected` chosen.
    static QComboBox* choices(const QString& objectName, const QStringList& items,
                              const QString& selected, QWidget* parent);
    static QLabel* heading(const QString& text, QWidget* parent);
    // A centred closing card: `line` (when given) over the rights notice.
    static InfoCard* closing(const QString& line, QWidget* parent);
    // The three contact lines (e-mail, telephone, founder) with their emoji and labels.
    static QString contactLines(bool labelled);
    // The "© 2025 هالفيو. جميع الحقوق محفوظة" line.
    static QString rightsNotice();
};

} // namespace halvio
