#pragma once

#include "app/posts/post_type.h"

#include <QJsonObject>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QVBoxLayout;

namespace halvio {

class LocalVideoPreview;

// The three previews under the composer's tools: the attached media, the image slider and the
// link. Each takes no room while it has nothing to show.
class ComposerAttachments : public QWidget {
    Q_OBJECT
public:
    explicit ComposerAttachments(QWidget* parent = nullptr);

    void setMedia(const QStringList& files, std::optional<PostType> type);
    void setSlider(const QStringList& files, bool isSlider);
    void setLink(const std::optional<QString>& url, const std::optional<QJsonObject>& meta,
                 const std::optional<QString>& label);

    QWidget* mediaPreview() const { return m_media; }
    QWidget* sliderPreview() const { return m_slider; }
    QWidget* linkPreview() const { return m_link; }
    int sliderIndex() const { return m_sliderIndex; }
    void setSliderIndex(int index);

Q_SIGNALS:
    void videoRemoved();
    void sliderRemoved();

private:
    void clear(QWidget* box);

    QWidget* m_media;
    QWidget* m_slider;
    QWidget* m_link;
    LocalVideoPreview* m_video = nullptr;
    QStringList m_sliderFiles;
    int m_sliderIndex = 0;
    QLabel* m_sliderImage = nullptr;
    QList<QLabel*> m_dots;
};

} // namespace halvio
