/*
 * Shows a re-shared post on its own page and performs the read that leads there. The static open()
 * is the entry: it covers the window of the calling card with a waiting dialog, reads the post,
 * closes the dialog and pushes a new page built around one PostCard. The page shares the
 * PostCardContext of the card it came from. Since the read suspends, the card and the dialog are
 * both held by QPointer and tested again afterwards.
 */
#include "app/post_card/original_post_page.h"

#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/post_card/post_card.h"
#include "app/post_card/post_card_context.h"
#include "app/posts/post_reads_api.h"
#include "app/posts/posts_parts.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/navigator.h"
#include "platform/ui/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The context is dereferenced for the card, so it must not be null even though it arrives as a
// pointer.
OriginalPostPage::OriginalPostPage(const Post& post, PostCardContext* context, QWidget* parent)
    : QWidget(parent) {
    setObjectName(u"originalPostPage"_s);
    setAttribute(Qt::WA_StyledBackground);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    auto* line = new QHBoxLayout(bar);
    line->setContentsMargins(8, 6, 12, 6);
    line->setSpacing(8);
    auto* back = new QToolButton(bar);
    back->setObjectName(u"originalPostBack"_s);
    back->setAutoRaise(true);
    connect(back, &QToolButton::clicked, this, [this] {
        // The page may stand outside a navigator or be its first page; the button then does
        // nothing.
        if (Navigator* navigator = Navigator::maybeOf(this); navigator && navigator->canPop())
            navigator->pop();
    });
    line->addWidget(back);
    auto* title = new QLabel(u"منشور "_s + post.userName, bar);
    title->setObjectName(u"originalPostTitle"_s);
    // The title contains a user's name, which must not be interpreted as rich text.
    title->setTextFormat(Qt::PlainText);
    QFont bold = title->font();
    bold.setPixelSize(17);
    bold.setWeight(QFont::Bold);
    title->setFont(bold);
    line->addWidget(title, 1);
    column->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(u"originalPostBody"_s);
    auto* body = new QVBoxLayout(inner);
    body->setContentsMargins(16, 16, 16, 16);
    // The empty braces give the card its default options.
    m_card = new PostCard(post, {}, *context, inner);
    body->addWidget(m_card);
    // Takes the spare height, so a short post stays at the top of the scroll area.
    body->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);

    AppTheme::onThemeChange(this, [this, back, title, inner] {
        const QString ground = AppTheme::getBackgroundColor(this).name();
        const QColor ink = AppTheme::getTextPrimaryColor(this);
        // The sheet selects by object name so that the background is not inherited by the widgets
        // inside the card.
        setStyleSheet(u"#originalPostPage, #originalPostBody { background: %1; }"_s.arg(ground));
        title->setStyleSheet(u"color: %1;"_s.arg(ink.name()));
        // Back points against the reading direction, so the arrow is swapped in a right-to-left
        // layout.
        back->setIcon(Icons::icon(isRightToLeft() ? u"arrow_forward"_s : u"arrow_back"_s, ink, 22));
        inner->update();
    });
}

QCoro::Task<> OriginalPostPage::open(QPointer<PostCard> from, Post original) {
    if (!from)
        co_return;
    auto* waiting = new QWidget;
    auto* centre = new QVBoxLayout(waiting);
    centre->setContentsMargins(24, 24, 24, 24);
    centre->addWidget(new LoadingSpinner(32), 0, Qt::AlignCenter);
    DialogOptions options;
    // The reader cannot dismiss the dialog; it goes away when the code below closes it after the
    // read.
    options.dismissible = false;
    options.maxWidth = 96;
    QPointer<QWidget> dialog = waiting;
    showDialog(from, waiting, options);
    // Without a posts service nothing is read, fresh stays empty and the page shows the copy
    // passed in.
    PostCardContext* context = &from->context();
    std::optional<Post> fresh;
    bool failed = false;
    QString message;
    try {
        if (context->posts) {
            const QString id = original.id;
            fresh = co_await context->posts->reads.getPostByIdWithReactions(id);
        }
    } catch (const std::exception& e) {
        // The failure is only noted here, so that the dialog is closed on one path before the
        // message appears.
        failed = true;
        message = ErrorUtils::userFriendlyMessage(e, u"خطأ في تحميل المنشور"_s);
    }
    // Closed before the test of the card, because the dialog has to go even when the card was
    // deleted during the read.
    if (dialog)
        closeDialog(dialog);
    if (!from)
        co_return;
    if (failed) {
        showSnackBar(from, message);
        co_return;
    }
    // An empty answer is not a failure: the page then opens with the card's own copy.
    Navigator::of(from).push(new OriginalPostPage(fresh ? *fresh : original, context));
}

} // namespace halvio
