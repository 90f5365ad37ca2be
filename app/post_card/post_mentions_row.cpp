/*
 * Shows the mentioned people in one line whose shape depends on their number, and lists all of
 * them in a sheet on request. setPeople stores the list and rebuilds the line; showList later
 * reads the stored list, so the sheet shows whoever was set last. Taps from chips, faces and sheet
 * rows all end in the one callback given at construction.
 */
#include "app/post_card/post_mentions_row.h"

#include "app/core/app_theme.h"
#include "app/post_card/post_avatar.h"
#include "app/post_card/post_card_labels.h"
#include "app/post_card/tap_area.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

PostMentionsRow::PostMentionsRow(OpenProfile openProfile, QWidget* parent)
    : QWidget(parent)
    , m_openProfile(std::move(openProfile)) {
    setObjectName(u"postMentions"_s);
    auto* mentions = new QVBoxLayout(this);
    mentions->setContentsMargins(12, 6, 12, 6);
    hide();
}

void PostMentionsRow::setPeople(const QList<PostPerson>& people, const QString& readerId) {
    m_people = people;
    // The old line is removed before the check for an empty list, so a card reused for a post
    // without mentions keeps nobody from the previous one.
    PostCardLabels::clear(this);
    setVisible(!m_people.isEmpty());
    if (m_people.isEmpty())
        return;
    // The cast holds because the constructor installs a vertical layout and nothing here replaces
    // it.
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    const QString& me = readerId;
    // Names for the sentence, in order of preference: "أنت" for the reader, then the name, the
    // user name, and "مستخدم" when both are empty. An empty reader id matches nobody, so a person
    // without an id is not taken for the reader.
    auto displayName = [&me](const PostPerson& person) {
        if (!me.isEmpty() && person.id == me)
            return u"أنت"_s;
        if (!person.name.isEmpty())
            return person.name;
        if (!person.username.isEmpty())
            return person.username;
        return u"مستخدم"_s;
    };
    const QColor grey = PostCardLabels::grey();
    auto* row = new QWidget(this);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    // One to four people get a chip each; from five on the line would grow too long, and the faces
    // with a sentence take over.
    if (m_people.size() < 5) {
        for (const PostPerson& person : m_people) {
            auto* chip = new TapArea(row);
            chip->setObjectName(u"mentionChip"_s);
            auto* chipLine = new QHBoxLayout(chip);
            chipLine->setContentsMargins(0, 0, 0, 0);
            chipLine->setSpacing(6);
            chipLine->addWidget(
                new PostAvatar(person.avatarUrl, person.name, 20, QColor(0xEEEEEE), chip));
            chipLine->addWidget(
                PostCardLabels::text(person.name.isEmpty() ? person.username : person.name, 12,
                                     QFont::Normal, chip, grey));
            // Copies for the lambda: the tap may come after setPeople has replaced the list this
            // reference points into.
            const QString id = person.id;
            const QString username = person.username;
            connect(chip, &TapArea::tapped, this,
                    [this, id, username] { m_openProfile(id, username); });
            line->addWidget(chip);
        }
    } else {
        auto* faces = new QWidget(row);
        // The faces sit at x = 0, 18 and 36 and are 24 wide, so each covers 6 pixels of the one
        // before and the last ends at 36 + 24 = 60. Changing the step, the size or the number of
        // faces means changing this width too.
        faces->setFixedSize(60, 28);
        // Three entries are certain to exist, as this branch starts at five people; the same holds
        // for the two names read below.
        for (int i = 0; i < 3; ++i) {
            const PostPerson& person = m_people.at(i);
            auto* face = new TapArea(faces);
            face->setGeometry(i * 18, 2, 24, 24);
            auto* avatar =
                new PostAvatar(person.avatarUrl, person.name, 24, QColor(0xEEEEEE), face);
            // With neither name nor user name there is no letter to draw, so a question mark
            // stands in; names made only of spaces count as missing.
            if (person.name.trimmed().isEmpty() && person.username.trimmed().isEmpty())
                avatar->setFallbackLetter(u"؟"_s);
            const QString id = person.id;
            const QString username = person.username;
            connect(face, &TapArea::tapped, this,
                    [this, id, username] { m_openProfile(id, username); });
        }
        line->addWidget(faces);
        // The names are placed inside HTML and must be escaped, or characters such as "<" in a
        // name would change the markup.
        QString text = u"تمت الإشارة إلى <b>"_s + displayName(m_people.at(0)).toHtmlEscaped() +
                       u"</b> و <b>"_s + displayName(m_people.at(1)).toHtmlEscaped() + u"</b> و "_s;
        line->addWidget(PostCardLabels::text(text, 13, QFont::Normal, row, grey));
        // Counts everyone the sentence does not name: seven people give "5+". The third face is
        // part of that number, since only two names are written out.
        auto* more = new QPushButton(QString::number(m_people.size() - 2) + u"+"_s, row);
        more->setObjectName(u"mentionsMore"_s);
        more->setFlat(true);
        more->setStyleSheet(u"color: %1; font-weight: bold; border: none;"_s.arg(
            AppTheme::css(more, u"infoText"_s)));
        connect(more, &QPushButton::clicked, this, &PostMentionsRow::showList);
        line->addWidget(more);
        line->addWidget(PostCardLabels::text(u" آخرين"_s, 13, QFont::Normal, row, grey));
    }
    // The stretch takes the leftover width, so the items stay together instead of spreading over
    // the line.
    line->addStretch();
    layout->addWidget(row);
}

void PostMentionsRow::showList() {
    // The method is public and can be called with nobody set; no empty sheet opens then.
    if (m_people.isEmpty())
        return;
    auto* sheet = new QWidget;
    sheet->setObjectName(u"mentionedListSheet"_s);
    sheet->setLayoutDirection(Qt::RightToLeft);
    auto* column = new QVBoxLayout(sheet);
    auto* title = new QHBoxLayout;
    title->addWidget(PostCardLabels::text(u"الأشخاص المشار إليهم"_s, 16, QFont::Bold, sheet), 1);
    auto* close = new QToolButton(sheet);
    close->setAutoRaise(true);
    close->setIcon(Icons::icon(u"close"_s, PostCardLabels::grey(), 20));
    connect(close, &QToolButton::clicked, sheet, [sheet] { closeSheet(sheet); });
    title->addWidget(close);
    column->addLayout(title);
    // Everyone is listed, the two people already named in the line included.
    for (const PostPerson& person : m_people) {
        auto* row = new TapArea(sheet);
        row->setObjectName(u"mentionedRow"_s);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 4, 8, 4);
        line->addWidget(new PostAvatar(person.avatarUrl, person.name, 36, QColor(0xEEEEEE), row));
        line->addWidget(PostCardLabels::text(person.name.isEmpty() ? person.username : person.name,
                                             14, QFont::Normal, row),
                        1);
        const QString id = person.id;
        const QString username = person.username;
        // The handler holds a copy of the callback and not this widget, and its receiver is the
        // sheet, so a tap still works after the line has been deleted. The sheet is closed before
        // the profile opens.
        connect(row, &TapArea::tapped, sheet, [open = m_openProfile, sheet, id, username] {
            closeSheet(sheet);
            open(id, username);
        });
        column->addWidget(row);
    }
    BottomSheetOptions options;
    options.maxHeightFraction = 0.75;
    options.cornerRadius = 12;
    showBottomSheet(this, sheet, options);
}

} // namespace halvio
