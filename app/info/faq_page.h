#pragma once

#include "app/info/faq_entries.h"
#include "app/settings/settings_page_frame.h"

#include <QList>
#include <QStringList>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QToolButton;

namespace halvio {

class InfoCard;

// The frequently asked questions: the built-in entries as cards that open and close on their
// own, a search field that filters as one types and proposes up to five words of the entries.
class FAQPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit FAQPage(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_field; }
    QListWidget* suggestionList() const { return m_suggestions; }
    QToolButton* clearButton() const { return m_clear; }
    QString query() const { return m_query; }
    // Positions (in the full list) of the entries shown now.
    const QList<int>& shownEntries() const { return m_shown; }
    QString countText() const;
    bool emptyStateShown() const;
    std::optional<int> rememberedIndex() const { return m_remembered; }
    // Opens or closes the card shown at `position`.
    void toggleEntry(int position);
    bool isOpen(int entry) const;

    QStringList _getSearchSuggestions(const QString& query) const;
    void _filterFAQs(const QString& query);

private:
    void refreshSuggestions();
    void refreshMarks();

    QStringList m_words;
    QString m_query;
    QList<int> m_shown;
    std::optional<int> m_remembered;
    QLineEdit* m_field;
    QToolButton* m_clear;
    QListWidget* m_suggestions;
    QLabel* m_count;
    InfoCard* m_empty;
    QList<InfoCard*> m_cards;
    QList<QToolButton*> m_heads;
    QList<QLabel*> m_answers;
};

} // namespace halvio
