/*
 * Lists the groups a user can find and lets them open, join or ask to join one from its card. The
 * constructor builds the fixed frame once, and show() redraws the cards from m_results, m_loading
 * and m_busy. Typing goes through a debounce timer into _load(), which fills m_results from the
 * service; a tap on a card runs _joinOrRequest(), which reloads after a success. The coroutines
 * hold a QPointer to the page and check it after awaiting, since the page may be destroyed while
 * they are suspended.
 */
#include "app/groups/group_discover_page.h"

#include "app/core/error_utils.h"
#include "app/groups/group_rules.h"
#include "app/groups/group_service.h"
#include "platform/ui/dialog.h"
#include "platform/ui/icons.h"
#include "platform/ui/layout_clearing.h"
#include "platform/ui/snack_bar.h"
#include "platform/ui/spawn.h"
#include "platform/ui/theme_data.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

// The user id is read once here and the later calls use that copy. show() draws the loading
// message first, as m_loading starts out true.
GroupDiscoverPage::GroupDiscoverPage(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options)) {
    setObjectName(u"groupDiscoverPage"_s);
    m_myId = m_options.service->currentUserId();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    auto* title = new QLabel(u"استكشاف المجموعات"_s, this);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    m_search = new QLineEdit(this);
    m_search->setObjectName(u"discoverSearch"_s);
    m_search->setPlaceholderText(u"ابحث عن مجموعة"_s);
    m_search->addAction(Icons::icon(u"search"_s), QLineEdit::LeadingPosition);
    column->addWidget(m_search);
    m_message = new QLabel(this);
    m_message->setObjectName(u"discoverMessage"_s);
    m_message->setAlignment(Qt::AlignCenter);
    column->addWidget(m_message);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    m_rows = new QVBoxLayout(inner);
    m_rows->setSpacing(8);
    m_rows->addStretch(1);
    scroll->setWidget(inner);
    column->addWidget(scroll, 1);
    m_debounce = new QTimer(this);
    // Single shot, restarted by each edit: edits at 0, 200 and 400 ms give one load at about 750
    // ms, with the text as it stands then.
    m_debounce->setSingleShot(true);
    m_debounce->setInterval(350);
    connect(m_debounce, &QTimer::timeout, this, [this] {
        // m_query is set only here, so the reload after a join repeats the last search and not
        // text still being typed.
        m_query = m_search->text().trimmed();
        spawn(_load(), u"discover"_s);
    });
    connect(m_search, &QLineEdit::textChanged, this,
            [this](const QString& text) { _onSearchChanged(text); });
    show();
    spawn(_load(), u"discover"_s);
}

void GroupDiscoverPage::_onSearchChanged(const QString&) {
    m_debounce->start();
}

// Redraws twice, once for the loading message and once for the outcome. It catches std::exception
// itself, so a caller awaiting it goes on after a failed load, and m_results then still holds the
// earlier list, which is drawn again.
QCoro::Task<> GroupDiscoverPage::_load() {
    if (!m_myId)
        co_return;
    QPointer self{this};
    m_loading = true;
    show();
    try {
        // Both copies live in the coroutine frame, so they keep their values if m_query changes
        // during the call.
        const QString query = m_query;
        const QString me = *m_myId;
        const QList<GroupDiscoverEntry> list =
            co_await m_options.service->discoverGroupsForUser(query, me);
        if (!self)
            co_return;
        m_results = list;
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"تعذر تحميل المجموعات: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    m_loading = false;
    show();
}

// Rebuilds the cards from the current state. It hides QWidget::show(), so a call inside the class
// redraws the content and does not make the page visible.
void GroupDiscoverPage::show() {
    // Also shown from a tap on a row's own join button.
    LayoutClearing::clearLater(m_rows);
    m_rows->addStretch(1);
    m_message->setVisible(m_loading || m_results.isEmpty());
    m_message->setText(m_loading ? u"جاري التحميل…"_s : u"لا توجد مجموعات متاحة"_s);
    if (m_loading)
        return;
    int at = 0;
    QWidget* host = m_rows->parentWidget();
    for (const GroupDiscoverEntry& e : std::as_const(m_results)) {
        auto* card = new QFrame(host);
        card->setObjectName(u"discover_"_s + e.group.id);
        auto* row = new QHBoxLayout(card);
        auto* initial = new QLabel(e.group.name.isEmpty() ? u"?"_s : e.group.name.left(1), card);
        initial->setFixedSize(40, 40);
        initial->setAlignment(Qt::AlignCenter);
        row->addWidget(initial);
        auto* names = new QVBoxLayout;
        names->addWidget(new QLabel(e.group.name, card));
        QString sub = e.group.isPublic() ? u"عامة"_s : u"خاصة"_s;
        if (!e.group.description.isEmpty())
            sub += u" • "_s + e.group.description;
        auto* subLabel = new QLabel(sub, card);
        subLabel->setWordWrap(true);
        // Caps the wrapped text at two lines: a line spacing of 17 pixels gives 17 * 2 + 2 = 36.
        subLabel->setMaximumHeight(subLabel->fontMetrics().lineSpacing() * 2 + 2);
        ThemeData::setRole(subLabel, ThemeData::Role::secondaryText);
        names->addWidget(subLabel);
        row->addLayout(names, 1);
        auto* button = new QPushButton(
            group_rules::discoverButtonLabel(e.joined, e.pending, e.group.isPublic()), card);
        button->setObjectName(u"discoverAction"_s);
        // Membership outranks a pending request: an entry with both flags stays enabled and opens
        // the group, while pending alone is disabled.
        button->setEnabled(!m_busy && !(e.pending && !e.joined));
        connect(button, &QPushButton::clicked, this,
                [this, e] { spawn(_joinOrRequest(e), u"join group"_s); });
        row->addWidget(button);
        // Inserting at 0, 1, 2 and so on keeps the order of m_results and leaves the stretch last,
        // which holds the cards at the top.
        m_rows->insertWidget(at++, card);
    }
}

// The entry is taken by value because it is needed after suspensions, when the card it came from
// may be gone. The test for joined has to come before the one for pending, to match the button's
// enabled state.
QCoro::Task<> GroupDiscoverPage::_joinOrRequest(GroupDiscoverEntry entry) {
    // While one runs every button is disabled: no second run starts.
    if (!m_myId)
        co_return;
    if (entry.joined) {
        if (m_options.openGroup)
            m_options.openGroup(this, entry.group);
        co_return;
    }
    if (entry.pending)
        co_return;
    QPointer self{this};
    if (entry.group.isPublic()) {
        m_busy = true;
        show();
        try {
            const QString g = entry.group.id;
            const QString me = *m_myId;
            co_await m_options.service->joinPublicGroup(g, me);
            if (!self)
                co_return;
            showSnackBar(this, u"تم الانضمام إلى المجموعة"_s);
            // Reset before the reload, so that the redraw at the end of _load() already has
            // enabled buttons. The reset further down serves the path where joinPublicGroup()
            // threw.
            m_busy = false;
            co_await _load();
        } catch (const std::exception& e) {
            if (self)
                showSnackBar(this, u"تعذر إكمال العملية: "_s + ErrorUtils::errorText(e));
        }
        if (!self)
            co_return;
        m_busy = false;
        show();
        co_return;
    }
    QStringList questions = entry.group.joinQuestions;
    // A group with no questions of its own still asks one, so the dialog is not left without a
    // field.
    if (questions.isEmpty())
        questions.append(u"لماذا تريد الانضمام إلى هذه المجموعة؟"_s);
    std::optional<QList<QPair<QString, QString>>> answers;
    if (m_options.askAnswers)
        answers = co_await m_options.askAnswers(this, entry.group, questions);
    else
        answers = co_await askInDialog(entry.group, questions);
    // No answers means cancelled. This run has not set m_busy yet, so there is nothing to reset or
    // redraw.
    if (!self || !answers)
        co_return;
    m_busy = true;
    show();
    try {
        const QString g = entry.group.id;
        const QList<QPair<QString, QString>> given = *answers;
        co_await m_options.service->submitJoinRequest(g, given);
        if (!self)
            co_return;
        showSnackBar(this, u"تم إرسال طلب الانضمام"_s);
        m_busy = false;
        co_await _load();
    } catch (const std::exception& e) {
        if (self)
            showSnackBar(this, u"تعذر إرسال الطلب: "_s + ErrorUtils::errorText(e));
    }
    if (!self)
        co_return;
    m_busy = false;
    show();
}

// Builds one field per question and returns the pairs in the order of the questions. The answers
// travel through m_answers and not through the fields, so they can be read after the dialog has
// closed.
QCoro::Task<std::optional<QList<QPair<QString, QString>>>>
GroupDiscoverPage::askInDialog(ChatGroup group, QStringList questions) {
    QPointer self{this};
    auto* dialog = new QWidget;
    dialog->setObjectName(u"joinRequestDialog"_s);
    auto* column = new QVBoxLayout(dialog);
    auto* title = new QLabel(u"طلب انضمام: "_s + group.name, dialog);
    QFont f = title->font();
    f.setBold(true);
    title->setFont(f);
    column->addWidget(title);
    for (const QString& q : std::as_const(questions)) {
        auto* label = new QLabel(q, dialog);
        label->setWordWrap(true);
        column->addWidget(label);
        auto* field = new QPlainTextEdit(m_answers.value(q), dialog);
        field->setObjectName(u"joinAnswer"_s);
        field->setMaximumHeight(field->fontMetrics().lineSpacing() * 2 + 16);
        column->addWidget(field);
        // Typed answers stay for the next dialog asking the same question, sent or not.
        connect(field, &QPlainTextEdit::textChanged, this,
                [this, q, field] { m_answers.insert(q, field->toPlainText()); });
    }
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(u"إلغاء"_s, dialog);
    cancel->setObjectName(u"joinCancel"_s);
    ThemeData::setRole(cancel, ThemeData::Role::textButton);
    auto* send = new QPushButton(u"إرسال الطلب"_s, dialog);
    send->setObjectName(u"joinSend"_s);
    connect(cancel, &QPushButton::clicked, dialog, [dialog] { closeDialog(dialog, false); });
    connect(send, &QPushButton::clicked, dialog, [dialog] { closeDialog(dialog, true); });
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    column->addLayout(buttons);
    const PageResult shown = showDialog(this, dialog);
    const QVariant answer = co_await shown;
    // The page is checked first, since m_answers below belongs to it. Anything but an explicit
    // true counts as cancelled, an invalid QVariant included.
    if (!self || answer != QVariant(true))
        co_return std::nullopt;
    QList<QPair<QString, QString>> out;
    // A question left untouched has no entry in m_answers and yields an empty answer, so there is
    // one pair per question. Trimming applies to what is returned; the remembered text keeps its
    // spaces.
    for (const QString& q : std::as_const(questions))
        out.append({q, m_answers.value(q).trimmed()});
    co_return out;
}

} // namespace halvio
