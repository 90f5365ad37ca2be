#include "app/accounts/auth_brand_header.h"

#include "platform/ui/measured_label.h"

#include <QFile>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

QPixmap AuthBrandHeader::appIcon(int size) {
    for (const QString& path : {u":/assets/preload_icon.png"_s, u"assets/preload_icon.png"_s}) {
        // Read as the PNG it is: left to guess, the reader first loads every image format
        // plugin to ask each, which is most of this page's first-start cost of the picture.
        QImageReader reader(path, "png");
        reader.setAutoDetectImageFormat(false);
        const QPixmap p = QPixmap::fromImage(reader.read());
        if (!p.isNull()) {
            QPixmap rounded(size, size);
            rounded.fill(Qt::transparent);
            QPainter painter(&rounded);
            painter.setRenderHint(QPainter::Antialiasing);
            QPainterPath clip;
            clip.addRoundedRect(0, 0, size, size, size * 0.22, size * 0.22);
            painter.setClipPath(clip);
            painter.drawPixmap(
                0, 0,
                p.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
            return rounded;
        }
    }
    QPixmap drawn(size, size);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xB71C1C));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
    QFont f = painter.font();
    f.setPixelSize(size / 2);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, u"ه"_s);
    return drawn;
}

AuthBrandHeader::AuthBrandHeader(const QString& title, const QString& subtitle, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(6);
    auto* icon = new QLabel;
    icon->setObjectName(u"auth_app_icon"_s);
    icon->setPixmap(appIcon(72));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    auto* t = new MeasuredLabel(title);
    t->setObjectName(u"auth_title"_s);
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    QFont tf = t->font();
    tf.setPointSizeF(tf.pointSizeF() * 1.5);
    tf.setWeight(QFont::Bold);
    t->setFont(tf);
    layout->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto* s = new MeasuredLabel(subtitle);
        s->setObjectName(u"auth_subtitle"_s);
        s->setAlignment(Qt::AlignCenter);
        s->setWordWrap(true);
        layout->addWidget(s);
    }
}

} // namespace halvio
