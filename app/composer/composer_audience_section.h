#pragma once

#include "app/composer/composer_post.h"
#include "app/reactions/reaction_model.h"
#include "app/social_graph/picker_user.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;

namespace halvio {

class ComposerTextSection;

// How the post speaks and to whom: under the author's name or anonymously, with a feeling or
// an activity, and the people it mentions, with their chips under the tools. The feeling
// sentence and the mentions are written into the text where its cursor stands, and the
// anonymous choice keeps the author's name out of that sentence.
class ComposerAudienceSection : public QWidget {
    Q_OBJECT
public:
    struct Options {
        // The text the pickers write into; it outlives the section.
        ComposerTextSection* text = nullptr;
        // The signed-in user's name from their sign-up details; empty when none.
        std::function<QString()> userName;
        std::function<QCoro::Task<QList<PickerUser>>()> mutualFollowers;
        std::function<QCoro::Task<std::optional<ReactionModel>>(QWidget* context)> pickFeeling;
    };

    explicit ComposerAudienceSection(Options options, QWidget* parent = nullptr);

    // "نشر كمجهول", for the sheet's header.
    QCheckBox* anonymousToggle() const { return m_anonymous; }
    void setAnonymous(bool anonymous);
    void _setFeeling(std::optional<int> id, const QString& title, const QString& label);
    void _setMentionedUserIds(const QStringList& ids);
    QCoro::Task<> _openMentionPicker();
    QCoro::Task<> _openReactionPicker();

    bool _isAnonymous() const { return m_isAnonymous; }
    const QStringList& _mentionedUserIds() const { return m_mentionedUserIds; }
    std::optional<int> _selectedFeeling() const { return m_selectedFeeling; }
    const QString& _feelingText() const { return m_feelingText; }

    // The author, the feeling and the mentions of a publish; an anonymous post's text names
    // nobody in its feeling sentence.
    void fillPost(ComposerPost& post) const;

private:
    void refreshChips();
    void applyAnonymousToText(bool anonymous);
    QString feelingSubject() const;

    Options m_options;
    bool m_isAnonymous = false;
    std::optional<int> m_selectedFeeling;
    QString m_feelingTitle;
    QString m_feelingText;
    QStringList m_mentionedUserIds;

    QCheckBox* m_anonymous;
    QWidget* m_feelingChip = nullptr;
    QLabel* m_feelingLabel = nullptr;
    QWidget* m_mentionChip = nullptr;
    QLabel* m_mentionLabel = nullptr;
};

} // namespace halvio
