#pragma once

#include "app/profiles/card/profile_view_state.h"

#include <QWidget>

namespace halvio {

// The short summary of a profile above its posts: category, place, work, marital status,
// birth date (when the owner shows it) and the first four social addresses. Nothing without a
// profile row.
class ProfileDetailsCard : public QWidget {
    Q_OBJECT
public:
    explicit ProfileDetailsCard(QWidget* parent = nullptr);

    void setState(const ProfileViewState& state);
    // The texts of the lines shown, in order (tests and accessibility).
    QStringList lineTexts() const;

Q_SIGNALS:
    // "تعديل التفاصيل" on the own profile.
    void editRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void build();
    void addLine(const QString& icon, const QString& text, const QString& name);

    ProfileViewState m_state;
    QWidget* m_content = nullptr;
};

} // namespace halvio
