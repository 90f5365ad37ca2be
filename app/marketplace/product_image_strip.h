#pragma once

#include <QScrollArea>
#include <QStringList>

namespace halvio {

// A sideways row of square thumbnails, of local files or of stored addresses, each with a
// small close control that asks for its removal.
class ProductImageStrip : public QScrollArea {
    Q_OBJECT
public:
    enum class Source { LocalFiles, Addresses };
    ProductImageStrip(Source source, QWidget* parent = nullptr);

    void setImages(const QStringList& images);
    const QStringList& images() const { return m_images; }

Q_SIGNALS:
    void removeRequested(int index);

private:
    Source m_source;
    QStringList m_images;
};

} // namespace halvio
