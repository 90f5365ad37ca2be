#pragma once

#include "app/real_estate/real_estate_property.h"

#include <QList>
#include <QWidget>

#include <functional>

class QStackedWidget;

namespace halvio {

class LazyList;

// The body of the own and favourite lists: eight placeholders while busy, the page's empty
// state, or one entry per listing built as it nears the viewport. A paged list ends in a
// placeholder while its next page loads, or in the page's error with a retry button.
class PropertyListView : public QWidget {
    Q_OBJECT
public:
    using EntryBuilder = std::function<QWidget*(const RealEstateProperty&)>;
    enum class Footer { None, Loading, Failed };

    PropertyListView(QWidget* emptyState, EntryBuilder build, QWidget* parent = nullptr);

    void setBusy(bool busy);
    // A new list from its top, without a footer.
    void setListings(QList<RealEstateProperty> listings);
    // A further page under the entries shown, where they are.
    void appendListings(const QList<RealEstateProperty>& listings);
    void setFooter(Footer footer, const QString& error = {});
    Footer footer() const { return m_footer; }
    const QList<RealEstateProperty>& listings() const { return m_listings; }
    bool isBusy() const { return m_busy; }
    LazyList* list() const { return m_list; }

Q_SIGNALS:
    // The end of the entries is near the viewport (the list's own signal).
    void nearEnd();
    void retryRequested();

private:
    void show();
    QWidget* footerRow();

    EntryBuilder m_build;
    QList<RealEstateProperty> m_listings;
    bool m_busy = true;
    Footer m_footer = Footer::None;
    QString m_error;
    QStackedWidget* m_stack = nullptr;
    LazyList* m_list = nullptr;
};

} // namespace halvio
