#pragma once

#include "app/post_card/body/skeleton_widget.h"

#include <QString>

namespace halvio {

// A placeholder shaped like one kind of post: header, text, the kind's own block, actions.
class SmartSkeleton : public SkeletonWidget {
    Q_OBJECT
public:
    enum class Kind { Text, Link, Image, Video, Audio, Poll };

    // "video", "image", "audio", "link", "poll"; any other kind, "text" included, the text
    // placeholder without a link block.
    static SmartSkeleton* forPostType(const QString& kind, QWidget* parent = nullptr);
    static Kind kindFor(const QString& kind);

    explicit SmartSkeleton(Kind kind, QWidget* parent = nullptr);
    Kind kind() const { return m_kind; }
    bool showsLinkPreview() const { return m_kind == Kind::Link; }

protected:
    QList<Box> layoutBoxes(int width) const override;
    int contentHeight() const override;
    void paintMarks(QPainter& painter, int width) const override;

private:
    int blockHeight() const;
    qreal blockTop() const;

    Kind m_kind;
};

} // namespace halvio
