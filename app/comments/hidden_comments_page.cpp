/*
 * Shows a scrollable list of cards and rebuilds it whole from two members, the loading flag and
 * the records. A reload takes a ticket, puts up the spinner, awaits the rows and drops its outcome
 * if the ticket is no longer current by then. Unhiding waits for the API's answer and then takes
 * the record out of the list in memory, without another load. Both coroutines hold a guarded
 * pointer to the page, because it can be destroyed while they are suspended.
 */
#include "app/comments/hidden_comments_page.h"

#include "app/comments/comments_api.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "app/core/time_utils.h"
#include "platform/ui/icons.h"
#include "platform/ui/network_image.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QColor kHiddenAccent(0xFF, 0x98, 0x00);
const QColor kHiddenGrey(0x9E, 0x9E, 0x9E);

SnackBarOptions hiddenSnack(const QColor& background) {
    SnackBarOptions options;
    options.background = background;
    options.textColor = Qt::white;
    return options;
}

// The label is returned without a parent; it gets one once the layout it is added to belongs to a
// widget.
QLabel* hiddenLabel(const QString& text, int pixels, QFont::Weight weight, const QColor& color) {
    auto* label = new QLabel(text);
    QFont f = label->font();
    f.setPixelSize(pixels);
    f.setWeight(weight);
    label->setFont(f);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    // The application's style sheet would recolour it otherwise.
    label->setStyleSheet(u"color: "_s + color.name() + u';');
    return label;
}

} // namespace

// Builds the title bar and the scroll area once; later redraws touch only the contents of m_list.
// The first load comes last, since it redraws m_list before it waits for anything.
HiddenCommentsPage::HiddenCommentsPage(CommentsApi& api, QWidget* parent)
    : QWidget(parent)
    , m_api(api) {
    setObjectName(u"hiddenCommentsPage"_s);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);

    auto* bar = new QWidget(this);
    bar->setObjectName(u"hiddenCommentsTitleBar"_s);
    bar->setAutoFillBackground(true);
    QPalette barPalette = bar->palette();
    barPalette.setColor(QPalette::Window, kHiddenAccent);
    bar->setPalette(barPalette);
    auto* barRow = new QHBoxLayout(bar);
    barRow->addWidget(hiddenLabel(u"التعليقات المخفية"_s, 18, QFont::Medium, Qt::white), 1);
    auto* refresh = new QToolButton(bar);
    refresh->setObjectName(u"hiddenCommentsRefresh"_s);
    refresh->setToolTip(u"تحديث"_s);
    refresh->setIcon(Icons::icon(u"refresh"_s, Qt::white, 24));
    refresh->setAutoRaise(true);
    connect(refresh, &QToolButton::clicked, this, &HiddenCommentsPage::reload);
    barRow->addWidget(refresh);
    root->addWidget(bar);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    m_list = new QVBoxLayout(body);
    m_list->setContentsMargins(16, 16, 16, 16);
    m_list->setSpacing(12);
    scroll->setWidget(body);
    root->addWidget(scroll, 1);
    reload();
}

// The coroutine runs up to its first wait inside this call, so the spinner is already in place on
// return.
void HiddenCommentsPage::reload() {
    spawn(_load(), u"hidden comments"_s);
}

QCoro::Task<> HiddenCommentsPage::_load() {
    QPointer self{this};
    // A second press takes a newer ticket. The earlier request still runs to its end, but its
    // outcome is ignored.
    const Generation::Ticket ticket = m_loads.next();
    m_loading = true;
    show_();
    // Declared outside the try block so that rows and error are both handled after the ticket
    // check; a stale load reports neither.
    QString failure;
    QList<HiddenComment> records;
    try {
        records = co_await m_api.getUserHiddenComments();
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    // With the page gone no member may be touched. A stale load must also leave m_loading alone,
    // because that flag now belongs to the newer load.
    if (!self || !ticket.isCurrent())
        co_return;
    m_loading = false;
    // A failed load keeps the records of the last good one, so the old cards come back along with
    // the error message.
    if (failure.isEmpty())
        m_records = std::move(records);
    else
        showSnackBar(this, u"خطأ في تحميل التعليقات المخفية: "_s + failure, hiddenSnack(Qt::red));
    show_();
}

// The id is a by-value parameter: the coroutine needs its own copy across the wait, as a reload
// may delete the card whose menu started it.
QCoro::Task<> HiddenCommentsPage::unhide(QString commentId) {
    QPointer self{this};
    QString failure;
    bool shown = false;
    try {
        shown = co_await m_api.unhideComment(commentId);
    } catch (const std::exception& e) {
        failure = ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        showSnackBar(this, u"خطأ: "_s + failure, hiddenSnack(Qt::red));
        co_return;
    }
    // A plain false counts as a failure too, and the card stays in the list.
    if (!shown) {
        showSnackBar(this, u"فشل في إظهار التعليق"_s, hiddenSnack(Qt::red));
        co_return;
    }
    // Matches by id and not by position, since a reload may have replaced the list during the
    // wait. If the id is no longer there, nothing is removed.
    m_records.removeIf([&](const HiddenComment& r) { return r.commentId == commentId; });
    // While a reload is running this still shows the spinner; the cards follow when that load
    // ends.
    show_();
    showSnackBar(this, u"تم إظهار التعليق بنجاح"_s, hiddenSnack(QColor(0x4C, 0xAF, 0x50)));
}

// Draws one of three states: spinner, empty message or cards. Loading is tested before emptiness,
// so the first load does not claim that there are no hidden comments.
void HiddenCommentsPage::show_() {
    while (QLayoutItem* item = m_list->takeAt(0)) {
        // A layout item does not own its widget, so both are released here. The widget waits for
        // the event loop, as the redraw may have been started from that card's own menu. Stretches
        // have no widget.
        if (item->widget())
            item->widget()->deleteLater();
        delete item;
    }
    if (m_loading) {
        auto* spinner = new LoadingSpinner(24, kHiddenGrey, 2);
        spinner->setObjectName(u"hiddenCommentsLoading"_s);
        m_list->addWidget(spinner, 0, Qt::AlignCenter);
    } else if (m_records.isEmpty()) {
        auto* empty = new QWidget;
        empty->setObjectName(u"hiddenCommentsEmpty"_s);
        auto* col = new QVBoxLayout(empty);
        auto* icon = new QLabel;
        icon->setPixmap(Icons::pixmap(u"visibility_off"_s, kHiddenGrey, 80, devicePixelRatioF()));
        icon->setAlignment(Qt::AlignCenter);
        col->addWidget(icon);
        auto* line = hiddenLabel(u"لا توجد تعليقات مخفية"_s, 18, QFont::Medium,
                                 palette().color(QPalette::WindowText));
        line->setAlignment(Qt::AlignCenter);
        col->addWidget(line);
        auto* hint =
            hiddenLabel(u"التعليقات التي تخفيها ستظهر هنا"_s, 14, QFont::Normal, kHiddenGrey);
        hint->setAlignment(Qt::AlignCenter);
        col->addWidget(hint);
        // With the closing stretch below, this centres the message vertically. The spinner and the
        // cards have only the closing stretch and stay at the top.
        m_list->addStretch(1);
        m_list->addWidget(empty);
    } else {
        // as_const keeps the loop from detaching the list's shared data.
        for (const HiddenComment& r : std::as_const(m_records))
            m_list->addWidget(makeCard(r));
    }
    m_list->addStretch(1);
}

// Builds one card from top to bottom: header row with menu, comment text, hidden mark. It has no
// parent until m_list takes it in.
QWidget* HiddenCommentsPage::makeCard(const HiddenComment& record) {
    auto* card = new QFrame;
    card->setObjectName(u"hiddenCommentCard"_s);
    card->setAccessibleName(u"hiddenCommentCard_"_s + record.commentId);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);

    auto* header = new QHBoxLayout;
    if (record.commenterAvatar.isEmpty()) {
        auto* person = new QLabel;
        person->setObjectName(u"hiddenCommentPersonIcon"_s);
        person->setPixmap(Icons::pixmap(u"person"_s, kHiddenGrey, 40, devicePixelRatioF()));
        header->addWidget(person);
    } else {
        auto* avatar = new NetworkImage(QUrl(record.commenterAvatar));
        avatar->setCircle(true);
        avatar->setFixedSize(40, 40);
        header->addWidget(avatar);
    }
    auto* names = new QVBoxLayout;
    auto* name =
        hiddenLabel(record.commenterName, 16, QFont::Bold, palette().color(QPalette::WindowText));
    name->setObjectName(u"hiddenCommentName"_s);
    // Shows markup in a user's name as typed instead of rendering it; the comment text below is
    // treated the same way.
    name->setTextFormat(Qt::PlainText);
    name->setMinimumWidth(0);
    names->addWidget(name);
    // An invalid time is not formatted; the line then ends after its fixed word.
    const QString when =
        record.hiddenAt.isValid() ? formatRelativeTime(record.hiddenAt) : QString();
    names->addWidget(hiddenLabel(u"مخفي "_s + when, 12, QFont::Normal, kHiddenGrey));
    header->addLayout(names, 1);
    auto* more = new QToolButton;
    more->setObjectName(u"hiddenCommentMenu"_s);
    more->setIcon(Icons::icon(u"more_vert"_s, kHiddenGrey, 24));
    more->setAutoRaise(true);
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    QAction* show = menu->addAction(Icons::icon(u"visibility"_s, QColor(0x4C, 0xAF, 0x50), 20),
                                    u"إظهار التعليق"_s);
    show->setObjectName(u"unhide"_s);
    // Captures a copy of the id, because `record` refers into m_records, which the next load
    // replaces.
    connect(show, &QAction::triggered, this,
            [this, id = record.commentId] { spawn(unhide(id), u"unhide comment"_s); });
    QAction* profile = menu->addAction(Icons::icon(u"person"_s, QColor(0x21, 0x96, 0xF3), 20),
                                       u"عرض الملف الشخصي"_s);
    profile->setObjectName(u"view_profile"_s);
    // The record carries no author id, so there is no profile to open.
    profile->setEnabled(false);
    more->setMenu(menu);
    header->addWidget(more);
    col->addLayout(header);

    auto* box = new QLabel(record.commentContent);
    box->setObjectName(u"hiddenCommentText"_s);
    box->setTextFormat(Qt::PlainText);
    box->setWordWrap(true);
    box->setMargin(12);
    box->setFrameShape(QFrame::Box);
    box->setAutoFillBackground(true);
    QPalette boxPalette = box->palette();
    boxPalette.setColor(QPalette::Window, QColor(0xF5, 0xF5, 0xF5));
    boxPalette.setColor(QPalette::WindowText, QColor(0x42, 0x42, 0x42));
    boxPalette.setColor(QPalette::Light, kHiddenAccent);
    boxPalette.setColor(QPalette::Dark, kHiddenAccent);
    box->setPalette(boxPalette);
    col->addWidget(box);

    auto* mark = new QHBoxLayout;
    auto* markIcon = new QLabel;
    markIcon->setPixmap(Icons::pixmap(u"visibility_off"_s, kHiddenAccent, 14, devicePixelRatioF()));
    mark->addWidget(markIcon);
    mark->addWidget(hiddenLabel(u"تعليق مخفي"_s, 12, QFont::Normal, kHiddenAccent));
    mark->addStretch(1);
    col->addLayout(mark);
    return card;
}

} // namespace halvio
