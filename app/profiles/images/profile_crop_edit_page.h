#pragma once

#include "app/profiles/images/profile_image_edit_page.h"
#include "app/profiles/images/profile_image_publisher.h"

#include <optional>

namespace halvio {

// The edit page of one crop shape. `Shape` names the shape's cropper, the transform it reports,
// the size it crops to, the confirm page and the page's title and object name, and gives the
// size rule, the resize and the render (ProfileAvatarCrop, ProfileCoverCrop).
template <typename Shape> class ProfileCropEditPage : public ProfileImageEditPage {
public:
    using Transform = typename Shape::Transform;
    using Size = typename Shape::Size;

    explicit ProfileCropEditPage(QByteArray bytes, ProfileImagePublisher::Options publish,
                                 QWidget* parent = nullptr)
        : ProfileImageEditPage(std::move(bytes), Shape::title(), parent)
        , m_publish(publish) {
        setObjectName(Shape::objectName());
    }

    Size cropSize() const { return m_size; }
    std::optional<Transform> transform() const { return m_transform; }

protected:
    ProfileImageCropper* makeCropper(const QImage& image) override {
        m_shapeCropper = new typename Shape::Cropper(image, m_size, [this](const Transform& t) {
            m_transform = t;
            transformReported();
        });
        return m_shapeCropper;
    }
    void sizeCropper(QSizeF freeArea) override {
        m_size = Shape::sizeFor(freeArea);
        if (m_shapeCropper)
            Shape::resize(*m_shapeCropper, m_size);
    }
    QCoro::Task<QByteArray> render(QImage image) override {
        const Transform transform = m_transform.value_or(Transform{});
        const Size size = m_size;
        co_return co_await Shape::render(std::move(image), transform, size);
    }
    QWidget* makeConfirmPage(QByteArray output) override {
        return new typename Shape::ConfirmPage(std::move(output), m_publish);
    }

private:
    ProfileImagePublisher::Options m_publish;
    typename Shape::Cropper* m_shapeCropper = nullptr;
    Size m_size = Shape::initialSize();
    std::optional<Transform> m_transform;
};

} // namespace halvio
