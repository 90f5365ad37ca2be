/*
 * Builds the panel listing who reacted to one comment. The constructor lays out a spinner and
 * starts load(), which waits for the API's answer and passes it to show_(). That method empties
 * the column and fills it with a title and one row per reaction group. m_column is shared by these
 * steps and has to exist before load() starts, because the coroutine runs at once up to its first
 * real wait.
 */
#include "app/comments/thread/comment_reactions_sheet.h"

#include "app/comments/comments_api.h"
#include "app/comments/thread/comment_thread_text.h"
#include "app/core/loading_spinner.h"
#include "app/core/number_format_util.h"
#include "app/reactions/reaction_visuals.h"
#include "platform/ui/icons.h"
#include "platform/ui/lottie_view.h"
#include "platform/ui/network_image.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// Plain decimal digits first, then the Eastern Arabic forms: 12 becomes "١٢".
QString sheetDigits(int n) {
    return NumberFormatUtil::toEasternArabicDigits(QString::number(n));
}

} // namespace

// The sheet keeps a reference to the API, so the API must outlive it; the id is moved in and owned
// here.
CommentReactionsSheet::CommentReactionsSheet(CommentsApi& api, QString commentId, QWidget* parent)
    : QWidget(parent)
    , m_api(api)
    , m_commentId(std::move(commentId)) {
    setObjectName(u"commentReactionsSheet"_s);
    setLayoutDirection(Qt::RightToLeft);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(16, 12, 16, 12);
    auto* spinner = new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2);
    spinner->setObjectName(u"commentReactionsLoading"_s);
    spinner->setMinimumHeight(200);
    m_column->addWidget(spinner, 0, Qt::AlignCenter);
    spawn(load(), u"comment reactions"_s);
}

QString CommentReactionsSheet::_reactionTitle(ReactionType type) {
    switch (type) {
    case ReactionType::Like:
        return u"إعجاب"_s;
    case ReactionType::Dislike:
        return u"عدم الإعجاب"_s;
    case ReactionType::Celebrate:
        return u"احتفال"_s;
    case ReactionType::Support:
        return u"دعم"_s;
    case ReactionType::Love:
        return u"حب"_s;
    case ReactionType::Funny:
        return u"مضحك"_s;
    case ReactionType::Angry:
        return u"غاضب"_s;
    case ReactionType::Sad:
        return u"حزين"_s;
    case ReactionType::Insightful:
        return u"مفيد"_s;
    // Takes the kinds without a word of their own, including any added to the enum later; with a
    // default present the compiler's switch check does not point them out.
    default:
        return u"تفاعل"_s;
    }
}

QCoro::Task<> CommentReactionsSheet::load() {
    // The sheet may be closed while the request runs. The guarded pointer turns null then, and no
    // member may be touched after the wait until it has been checked.
    QPointer self{this};
    // A copy in the coroutine's frame stays valid during the wait even when the sheet, and
    // m_commentId with it, is gone.
    const QString id = m_commentId;
    const CommentReactionList list = co_await m_api.getCommentReactions(id);
    if (!self)
        co_return;
    m_loading = false;
    show_(list);
}

void CommentReactionsSheet::show_(const CommentReactionList& list) {
    // Removes what the column holds, at first the spinner. A layout item does not own its widget,
    // so the two are freed separately; deleteLater() leaves the widget alive until control is back
    // in the event loop.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    // The number is the list's own total, not a sum over the groups below.
    auto* title =
        commentThreadLabel(u"التفاعلات ("_s + sheetDigits(list.total) + u')', 16, QFont::Bold);
    title->setObjectName(u"commentReactionsTitle"_s);
    m_column->addWidget(title);
    m_column->addSpacing(8);
    for (const CommentReactionList::Group& group : list.reactions) {
        auto* row = new QWidget(this);
        row->setObjectName(u"commentReactionGroup"_s);
        row->setAccessibleName(toString(group.type));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 6, 0, 6);
        line->setSpacing(12);
        const QString still = ReactionVisuals::resourcePath(ReactionVisuals::assetPath(group.type));
        // Stays empty unless the kind is marked as animated and also has a path; the view then
        // gets only the still picture to work with.
        const QString animation =
            ReactionVisuals::hasLottie(group.type) &&
                    !ReactionVisuals::lottiePath(group.type).isEmpty()
                ? ReactionVisuals::resourcePath(ReactionVisuals::lottiePath(group.type))
                : QString();
        line->addWidget(new LottieView(animation, still, QSize(28, 28), row), 0, Qt::AlignTop);
        // Has no parent yet. The labels put into it are made without one too, and become children
        // of the row when the layout joins `line` below.
        auto* texts = new QVBoxLayout;
        auto* heading = commentThreadLabel(_reactionTitle(group.type) + u" ("_s +
                                               sheetDigits(group.count) + u')',
                                           14, QFont::Medium);
        heading->setObjectName(u"commentReactionGroupTitle"_s);
        texts->addWidget(heading);
        // A group may carry a count but no people; it then shows its heading alone.
        if (!group.users.isEmpty()) {
            auto* people = new QHBoxLayout;
            people->setSpacing(6);
            for (const CommentReactionList::Person& person : group.users) {
                auto* chip = new QWidget(row);
                chip->setObjectName(u"commentReactionPerson"_s);
                auto* chipLine = new QHBoxLayout(chip);
                chipLine->setContentsMargins(0, 0, 0, 0);
                chipLine->setSpacing(6);
                // Without an address no image widget is made and a drawn person glyph stands in,
                // rendered at the screen's pixel ratio so that it stays sharp.
                if (person.avatarUrl.isEmpty()) {
                    auto* glyph = new QLabel(chip);
                    glyph->setPixmap(Icons::pixmap(u"person"_s, QColor(0x75, 0x75, 0x75), 12,
                                                   devicePixelRatioF()));
                    chipLine->addWidget(glyph);
                } else {
                    auto* avatar = new NetworkImage(QUrl(person.avatarUrl), chip);
                    avatar->setCircle(true);
                    avatar->setFixedSize(20, 20);
                    chipLine->addWidget(avatar);
                }
                chipLine->addWidget(commentThreadLabel(
                    person.name.isEmpty() ? u"مستخدم"_s : person.name, 12, QFont::Normal));
                people->addWidget(chip);
            }
            // Takes up the spare width, so the chips keep together at the start side, the right
            // one in this layout.
            people->addStretch(1);
            texts->addLayout(people);
        }
        line->addLayout(texts, 1);
        m_column->addWidget(row);
    }
    // Takes up the spare height, so that few groups stay at the top instead of spreading out.
    m_column->addStretch(1);
}

} // namespace halvio
