#pragma once

#include "app/post_card/body/post_body_services.h"
#include "app/posts/post.h"

#include <QFrame>
#include <QPointer>

class QLabel;

namespace halvio {

class PostBodyText;

// The original of a shared post inside the sharing card: its author (the profile's name and
// mark once they arrive), its age, its text and its media by type. A tap on the text or the
// media asks for the original in a page of its own (the card opens it).
class SharedPostPreview : public QFrame {
    Q_OBJECT
public:
    struct Options {
        bool richLayout = false;
        bool expanded = false; // the card's one expand flag
    };

    SharedPostPreview(const Post& original, const PostBodyServices& services, Options options,
                      QWidget* parent = nullptr);

    const Post& original() const { return m_original; }
    QString authorText() const;
    bool authorVerified() const { return m_verified; }
    // The media view shown under the text, null when none.
    QWidget* mediaView() const { return m_media; }
    QWidget* textView() const { return m_text; }
    void setExpanded(bool expanded);

Q_SIGNALS:
    void openOriginalRequested(const halvio::Post& original);
    void authorTapped(const QString& userId, const QString& userName);
    void expandRequested(bool expanded);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<> loadAuthor(PostBodyServices services, QString userId);
    QWidget* buildMedia();

    Post m_original;
    // The reader's chats, for the full-screen picture of the original.
    ChatDirectory* m_chats;
    QLabel* m_author;
    QLabel* m_verifiedMark;
    bool m_verified = false;
    QWidget* m_text = nullptr;
    PostBodyText* m_bodyText = nullptr;
    QWidget* m_media = nullptr;
};

} // namespace halvio
