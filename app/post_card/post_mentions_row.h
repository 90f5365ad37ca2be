#pragma once

#include "app/posts/post_person.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace halvio {

// The card's line of people the post mentions: up to four chips, or three faces, the first two
// names and a "+N" button that lists them all in a sheet. Hidden while nobody is mentioned.
class PostMentionsRow : public QWidget {
    Q_OBJECT

public:
    // `openProfile` receives a tapped person's id and user name, from the line or the sheet
    // (the sheet may outlive the line).
    using OpenProfile = std::function<void(const QString& userId, const QString& username)>;

    PostMentionsRow(OpenProfile openProfile, QWidget* parent = nullptr);

    // `readerId` is named "أنت" in the line.
    void setPeople(const QList<PostPerson>& people, const QString& readerId);
    // The sheet of every mentioned person.
    void showList();

private:
    OpenProfile m_openProfile;
    QList<PostPerson> m_people;
};

} // namespace halvio
