#pragma once

#include "app/media/media_bar_builder.h"
#include "app/post_card/body/post_body_services.h"
#include "app/post_card/body/post_media.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace halvio {

class FeedImage;

// The body of a profile-photo or cover-photo update post: a red line naming the author (the
// profile's name once it arrives, the post's until then), and the new picture.
class ProfileUpdateBody : public QWidget {
    Q_OBJECT
public:
    ProfileUpdateBody(const Post& post, PostMedia::Update update, const PostBodyServices& services,
                      const MediaBarBuilder& actionBar = {}, const MediaBarBuilder& statsBar = {},
                      QWidget* parent = nullptr);

    // "قام " + name + " بتحديث صورة ملفه الشخصي" or "... بتحديث صورة غلافه".
    static QString lineFor(PostMedia::Update update, const QString& name);

    QString line() const { return m_line; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    FeedImage* image() const { return m_image; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QCoro::Task<> loadName(PostBodyServices services, QString userId);
    void setName(const QString& name);
    void refreshLine();

    PostMedia::Update m_update;
    QString m_line;
    bool m_expanded = false;
    QLabel* m_label;
    FeedImage* m_image = nullptr;
};

} // namespace halvio
