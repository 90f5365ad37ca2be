/*
 * Keeps the post's anonymity, feeling and mentions, and mirrors them in the chips and in the
 * composer's text. The checkbox drives anonymity: its toggle sets the field and swaps the author's
 * name in the text. The pickers and the chips' clear buttons go through _setFeeling and
 * _setMentionedUserIds, which store the values and refresh the chips. fillPost writes the outcome
 * into the post and applies the name swap once more to the text it finds there.
 */
#include "app/composer/composer_audience_section.h"

#include "app/composer/composer_chip.h"
#include "app/composer/composer_rules.h"
#include "app/composer/composer_snack.h"
#include "app/composer/composer_text_section.h"
#include "app/composer/feeling_step.h"
#include "app/composer/mention_step.h"
#include "app/core/app_theme.h"
#include "platform/ui/icons.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A white rounded chip with an icon, a text and a small "x".
ComposerChip::Parts audienceChip(QWidget* context, const QString& objectName, const QString& icon) {
    return ComposerChip::make(objectName, {.icon = icon,
                                           .iconColor = 0xFFE91E63,
                                           .border = AppTheme::css(context, u"placeholderFill"_s),
                                           .themedLabel = true});
}

} // namespace

// The checkbox is not placed in this row; anonymousToggle() hands it out for the sheet's header.
// The text section in the options is used without a null check, so it must be set.
ComposerAudienceSection::ComposerAudienceSection(Options options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_anonymous(new QCheckBox(u"نشر كمجهول"_s)) {
    m_anonymous->setObjectName(u"anonymousToggle"_s);
    connect(m_anonymous, &QCheckBox::toggled, this, [this](bool on) {
        m_isAnonymous = on;
        applyAnonymousToText(on);
    });

    const ComposerChip::Parts feeling =
        audienceChip(this, u"feelingChip"_s, u"sentiment_satisfied"_s);
    const ComposerChip::Parts mentions = audienceChip(this, u"mentionChip"_s, u"alternate_email"_s);
    m_feelingChip = feeling.chip;
    m_feelingLabel = feeling.label;
    m_mentionChip = mentions.chip;
    m_mentionLabel = mentions.label;
    // Clearing a chip withdraws the choice only; the words already written into the text stay as
    // they are.
    connect(feeling.clear, &QToolButton::clicked, this,
            [this] { _setFeeling(std::nullopt, QString(), QString()); });
    connect(mentions.clear, &QToolButton::clicked, this, [this] { _setMentionedUserIds({}); });
    // The row the chips stood in inside the sheet's column, with its spacing.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addWidget(m_feelingChip);
    row->addWidget(m_mentionChip);
    row->addStretch(1);
    // Nothing is chosen yet, so this hides both chips and the row itself.
    refreshChips();
}

void ComposerAudienceSection::setAnonymous(bool anonymous) {
    // The field and the text follow through the toggled signal, which Qt emits only on a change:
    // setting the same state twice rewrites nothing.
    m_anonymous->setChecked(anonymous);
}

void ComposerAudienceSection::fillPost(ComposerPost& post) const {
    post.isAnonymous = m_isAnonymous;
    // Works on post.text, so the text must be in the post before this call. It changes the copy
    // being published, not the text in the editor.
    if (m_isAnonymous)
        post.text = ComposerRules::replaceFeelingSubject(post.text, feelingSubject(),
                                                         ComposerRules::anonymousSubject());
    post.feelingId = m_selectedFeeling;
    // With an empty label the feeling's title stands in for it. Without a feeling both are empty,
    // and so is this text.
    post.feelingText = m_feelingText.isEmpty() ? m_feelingTitle : m_feelingText;
    post.mentionedUserIds = m_mentionedUserIds;
}

QString ComposerAudienceSection::feelingSubject() const {
    // The name source may be unset or return nothing; both cases end in the word for "you", so
    // there is always a subject to search for.
    const QString name = m_options.userName ? m_options.userName() : QString();
    return name.isEmpty() ? u"أنت"_s : name;
}

void ComposerAudienceSection::applyAnonymousToText(bool anonymous) {
    const QString real = feelingSubject();
    const QString hidden = ComposerRules::anonymousSubject();
    // The swap runs both ways: turning anonymity on replaces the real subject with the hidden one,
    // turning it off puts the real one back.
    const QString before = m_options.text->text();
    const QString after = anonymous ? ComposerRules::replaceFeelingSubject(before, real, hidden)
                                    : ComposerRules::replaceFeelingSubject(before, hidden, real);
    // A text without the subject in it is not written back at all.
    if (after != before)
        m_options.text->setText(after);
}

// --- mentions ----------------------------------------------------------------------------

QCoro::Task<> ComposerAudienceSection::_openMentionPicker() {
    // The step calls back only while the section is there.
    return MentionStep::ask(
        this, m_options.mutualFollowers, m_mentionedUserIds,
        [this](const PickerUser& user) {
            // Only the text changes here; the chip and the stored ids follow from the other
            // callback, which delivers the list of ids.
            m_options.text->insertAtCursor(ComposerRules::mentionInsertText(user.username));
        },
        [this](const QStringList& ids) { _setMentionedUserIds(ids); });
}

void ComposerAudienceSection::_setMentionedUserIds(const QStringList& ids) {
    // The list replaces the former one rather than adding to it, so an empty list clears the
    // mentions and hides their chip.
    m_mentionedUserIds = ids;
    refreshChips();
}

// --- feeling -----------------------------------------------------------------------------

QCoro::Task<> ComposerAudienceSection::_openReactionPicker() {
    QPointer self{this};
    // A copy, so the function stays valid in the coroutine even if the section and its options are
    // gone during the wait.
    const auto pick = m_options.pickFeeling;
    if (!pick) {
        ComposerSnack::unavailable(this);
        co_return;
    }
    QCoro::Task<std::optional<FeelingStep>> asking =
        FeelingStep::ask(this, pick, u"اكتب ما تقوم به (مثال: التلفاز، الموسيقى، الكتاب...)"_s,
                         m_isAnonymous, m_options.userName);
    const std::optional<FeelingStep> step = co_await std::move(asking);
    if (!self || !step)
        co_return;
    // The sentence goes into the text at the cursor, while the chip shows the title and the label
    // is kept for the post.
    m_options.text->insertAtCursor(step->sentence);
    _setFeeling(step->entry.id, step->entry.title, step->label);
}

void ComposerAudienceSection::_setFeeling(std::optional<int> id, const QString& title,
                                          const QString& label) {
    // Without an id the title and the label are dropped too, whatever was passed, so fillPost
    // can't send the words of a cleared feeling.
    m_selectedFeeling = id;
    m_feelingTitle = id ? title : QString();
    m_feelingText = id ? label : QString();
    refreshChips();
}

void ComposerAudienceSection::refreshChips() {
    // The id decides whether the chip shows, not the title, so a feeling with an empty title still
    // has its chip and can be cleared.
    m_feelingChip->setVisible(m_selectedFeeling.has_value());
    m_feelingLabel->setText(m_feelingTitle);
    m_mentionChip->setVisible(!m_mentionedUserIds.isEmpty());
    m_mentionLabel->setText(u"ذكرت "_s + QString::number(m_mentionedUserIds.size()) + u" شخص"_s);
    // An empty row takes no room in the sheet's column, spacing included.
    setVisible(m_selectedFeeling.has_value() || !m_mentionedUserIds.isEmpty());
}

} // namespace halvio
