/*
 * Shows the built-in questions as expandable cards with a live search, word suggestions and a
 * result count. Each card is built once in the constructor; a search only hides or shows cards.
 * Two numberings meet here: an entry is an index into the full list, a position is an index into
 * m_shown, the entries left by the current filter. Typing runs refreshSuggestions and then
 * _filterFAQs, which rebuilds m_shown and redraws the marks. Clicks are translated from entry to
 * position before toggleEntry handles them.
 */
#include "app/info/faq_page.h"

#include "app/core/app_theme.h"
#include "app/info/faq_search.h"
#include "app/info/info_blocks.h"
#include "app/info/info_card.h"
#include "platform/ui/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

FAQPage::FAQPage(QWidget* parent)
    : SettingsPageFrame(u"الأسئلة الشائعة"_s, u"faq_page"_s, parent) {
    const QList<FaqEntries::Entry>& entries = FaqEntries::all();
    // Collected once, since each keystroke searches these words again.
    m_words = FaqSearch::suggestionWords(entries);
    QVBoxLayout* col = content();
    col->addWidget(InfoBlocks::header(QString(), u"الأسئلة الشائعة"_s,
                                      u"إجابات سريعة لأكثر الأسئلة شيوعاً"_s, this));

    auto* search = new InfoCard(this);
    auto* row = new QHBoxLayout;
    auto* glass = new QLabel(search);
    glass->setPixmap(Icons::pixmap(u"search"_s, InfoStyle::brandRed, 22));
    row->addWidget(glass);
    m_field = new QLineEdit(search);
    m_field->setObjectName(u"faq_search"_s);
    m_field->setPlaceholderText(u"ابحث في الأسئلة الشائعة..."_s);
    m_field->setFrame(false);
    row->addWidget(m_field, 1);
    m_clear = new QToolButton(search);
    m_clear->setObjectName(u"faq_clear"_s);
    m_clear->setAutoRaise(true);
    m_clear->setIcon(Icons::icon(u"clear"_s, QColor(0x9E, 0x9E, 0x9E), 20));
    m_clear->hide();
    row->addWidget(m_clear);
    search->column()->addLayout(row);
    m_suggestions = new QListWidget(search);
    m_suggestions->setObjectName(u"faq_suggestions"_s);
    m_suggestions->setFrameShape(QFrame::NoFrame);
    m_suggestions->hide();
    search->column()->addWidget(m_suggestions);
    col->addWidget(search);
    // Also fires for text set from code, so picking a suggestion or clearing the field refreshes
    // the list and the filter by the same path.
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        refreshSuggestions();
        _filterFAQs(text);
    });
    connect(m_clear, &QToolButton::clicked, this, [this] {
        m_field->clear();
        _filterFAQs(QString());
    });
    connect(m_suggestions, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The word must be copied before setText. That call emits textChanged at once,
        // refreshSuggestions clears the list, and clearing deletes the item this handler was
        // given.
        const QString word = item->text();
        m_field->setText(word);
        _filterFAQs(word);
    });

    m_count = InfoStyle::label(QString(), 14, false, InfoStyle::secondary(), this);
    m_count->setObjectName(u"faq_count"_s);
    m_count->hide();
    col->addWidget(m_count);

    // The loop index is the entry number and also the place in m_cards, m_heads and m_answers. The
    // three lists must stay in step with FaqEntries::all(), because the filter's results are used
    // to index them.
    for (int i = 0; i < entries.size(); ++i) {
        auto* card = new InfoCard(this);
        card->setObjectName(u"faq_entry_"_s + QString::number(i));
        card->column()->setContentsMargins(12, 8, 12, 8);
        auto* head = new QToolButton(card);
        head->setObjectName(u"faq_question_"_s + QString::number(i));
        head->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        head->setAutoRaise(true);
        head->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        head->setText(entries[i].question);
        QFont bold = head->font();
        bold.setBold(true);
        head->setFont(bold);
        card->column()->addWidget(head);
        auto* answer = InfoStyle::body(entries[i].answer, 14, InfoStyle::secondary(), 1.6, card);
        answer->setObjectName(u"faq_answer_"_s + QString::number(i));
        answer->hide();
        card->column()->addWidget(answer);
        connect(head, &QToolButton::clicked, this, [this, i] {
            // The entry is looked up at click time because its position changes with the filter.
            // If entries 2, 5 and 7 are shown, a click on entry 5 gives position 1; a hidden entry
            // gives -1 and is ignored.
            const int position = int(m_shown.indexOf(i));
            if (position >= 0)
                toggleEntry(position);
        });
        m_cards.append(card);
        m_heads.append(head);
        m_answers.append(answer);
        col->addWidget(card);
    }

    m_empty = new InfoCard(this);
    m_empty->setObjectName(u"faq_empty"_s);
    auto* off = new QLabel(m_empty);
    off->setAlignment(Qt::AlignCenter);
    off->setPixmap(Icons::pixmap(u"search_off"_s, QColor(0x9E, 0x9E, 0x9E), 56));
    m_empty->column()->addWidget(off);
    for (const auto& [text, size] :
         QList<std::pair<QString, int>>{{u"لم يتم العثور على نتائج"_s, 17},
                                        {u"جرب البحث بكلمات مختلفة أو تصفح جميع الأسئلة"_s, 14}}) {
        // The size also decides the weight: the 17 point line is bold, the 14 point one is not.
        auto* l = InfoStyle::label(text, size, size > 15, InfoStyle::secondary(), m_empty);
        l->setAlignment(Qt::AlignCenter);
        m_empty->column()->addWidget(l);
    }
    m_empty->hide();
    col->addWidget(m_empty);

    auto* help = new InfoCard(this);
    help->setFill(QColor(0xB7, 0x1C, 0x1C, 26));
    help->setBorder(QColor(0xB7, 0x1C, 0x1C, 80));
    for (const auto& [text, bold] :
         QList<std::pair<QString, bool>>{{u"لم تجد إجابة لسؤالك؟"_s, true},
                                         {u"تواصل مع فريق الدعم وسنساعدك خلال 24 ساعة"_s, false}}) {
        auto* l = InfoStyle::label(text, bold ? 17 : 14, bold, InfoStyle::primary(), help);
        l->setAlignment(Qt::AlignCenter);
        help->column()->addWidget(l);
    }
    col->addWidget(help);
    col->addStretch(1);
    // Must stay at the end: it fills m_shown for the empty query and touches the count, the clear
    // button, the cards and the empty state, which have to exist by then.
    _filterFAQs(QString());
}

QStringList FAQPage::_getSearchSuggestions(const QString& query) const {
    return FaqSearch::suggestions(m_words, query);
}

void FAQPage::refreshSuggestions() {
    const QString text = m_field->text();
    const QStringList words = _getSearchSuggestions(text);
    m_suggestions->clear();
    for (const QString& w : words)
        m_suggestions->addItem(
            new QListWidgetItem(Icons::icon(u"search"_s, QColor(0x9E, 0x9E, 0x9E), 16), w));
    const bool visible = !text.isEmpty() && !words.isEmpty();
    // The list is sized to fit its rows without scrolling: three rows of 24 pixels give 76,
    // including 4 spare. The row hint needs at least one row, which the condition guarantees.
    if (visible)
        m_suggestions->setFixedHeight(m_suggestions->sizeHintForRow(0) * int(words.size()) + 4);
    m_suggestions->setVisible(visible);
}

// Answers keep their open or closed state, since only whole cards are hidden, and the remembered
// position is left as it was.
void FAQPage::_filterFAQs(const QString& query) {
    m_query = query;
    m_shown = FaqSearch::filter(FaqEntries::all(), query);
    // Held back until the end so that the page is not repainted for each card that changes.
    setUpdatesEnabled(false);
    int next = 0;
    for (int i = 0; i < m_cards.size(); ++i) {
        // Walks the cards and m_shown side by side in one pass, which relies on m_shown being in
        // ascending order. With m_shown holding 1 and 3, card 0 is hidden, card 1 matches and
        // moves next on, card 2 is hidden and card 3 matches.
        const bool shown = next < m_shown.size() && m_shown[next] == i;
        if (shown)
            ++next;
        m_cards[i]->setVisible(shown);
    }
    m_count->setText(u"تم العثور على "_s + QString::number(m_shown.size()) + u" نتيجة"_s);
    m_count->setVisible(!query.isEmpty());
    m_clear->setVisible(!query.isEmpty());
    m_empty->setVisible(!query.isEmpty() && m_shown.isEmpty());
    refreshMarks();
    setUpdatesEnabled(true);
}

QString FAQPage::countText() const {
    // isHidden reports whether the label itself was hidden, so the answer is right even while the
    // page is not on screen, where isVisible would be false.
    return m_count->isHidden() ? QString() : m_count->text();
}

bool FAQPage::emptyStateShown() const {
    return !m_empty->isHidden();
}

bool FAQPage::isOpen(int entry) const {
    return entry >= 0 && entry < m_answers.size() && !m_answers[entry]->isHidden();
}

// Takes a position among the shown entries, not an entry number, and ignores one out of range.
// Opening an answer leaves the others open but moves the remembered position to it; closing any
// answer clears it.
void FAQPage::toggleEntry(int position) {
    if (position < 0 || position >= m_shown.size())
        return;
    const int entry = m_shown[position];
    const bool open = !isOpen(entry);
    m_answers[entry]->setVisible(open);
    if (open)
        m_remembered = position;
    else
        m_remembered.reset();
    refreshMarks();
}

void FAQPage::refreshMarks() {
    // The mark follows the remembered position, not the entry: after a new filter it may
    // stand on another card until one is opened or closed again.
    // Drawn once: a keystroke only swaps them.
    static const QIcon plus = Icons::icon(u"add"_s, InfoStyle::brandRed, 20);
    static const QIcon minus = Icons::icon(u"remove"_s, InfoStyle::brandRed, 20);
    // Only the shown heads are updated. A hidden card gets its mark when a later filter brings it
    // back, because _filterFAQs ends by calling this.
    for (int p = 0; p < m_shown.size(); ++p)
        m_heads[m_shown[p]]->setIcon(m_remembered && *m_remembered == p ? minus : plus);
}

} // namespace halvio
