#pragma once

#include "app/reactions/reaction_model.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace halvio {

class ReactionService;
namespace supabase {
class SupabaseClient;
}

// The panel in which an author picks a feeling, mood or activity for a post: the catalogue
// grouped by category, one column of tiles per category. Every tap hands the entry over; the
// panel never closes itself on a choice (the opener does).
class ReactionPicker : public QWidget {
    Q_OBJECT

public:
    using OnSelected = std::function<void(const ReactionModel&)>;
    using Groups = QList<QPair<QString, QList<ReactionModel>>>;

    // The catalogue read through `client`, the session's.
    ReactionPicker(OnSelected onSelected, supabase::SupabaseClient& client,
                   QWidget* parent = nullptr);
    ~ReactionPicker() override;

    bool isLoading() const { return _loading; }
    const Groups& groups() const { return _byCategory; }

    // Entries by their category text as it stands (case and spaces kept), categories in the
    // order of their first entry, entries in catalogue order.
    static Groups groupByCategory(const QList<ReactionModel>& catalogue);
    static QString _localizedCategoryLabel(const QString& category);
    // A column's width for a screen `screenWidth` wide (its tiles are a quarter as high).
    static int columnWidth(int screenWidth);

    // Opens the picker in a bottom sheet over the window of `context` and closes it with the
    // first entry chosen; none when the sheet was closed without a choice.
    static QCoro::Task<std::optional<ReactionModel>> pick(QWidget* context,
                                                          supabase::SupabaseClient& client);

Q_SIGNALS:
    void selected(const halvio::ReactionModel& entry);

private:
    QCoro::Task<> _load();
    void buildLoaded();
    QWidget* _buildItem(const ReactionModel& entry, int width, QWidget* parent);

    OnSelected m_onSelected;
    supabase::SupabaseClient& m_client;
    std::unique_ptr<ReactionService> _service;
    Groups _byCategory;
    bool _loading = true;
    QWidget* m_body = nullptr;
};

} // namespace halvio
