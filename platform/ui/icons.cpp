#include "platform/ui/icons.h"

#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QHash>
#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>
#include <QPixmapCache>
#include <QTextLayout>

#include <fontconfig/fontconfig.h>

#include <memory>

Q_LOGGING_CATEGORY(lcIcons, "halvio.ui.icons")

namespace halvio {

namespace {

QString findFontFile() {
    const QString known = QStringLiteral(
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
    if (QFile::exists(known))
        return known;
    QDirIterator it(QStringLiteral("/usr/share/fonts"),
                    {QStringLiteral("MaterialIcons-Regular.ttf")}, QDir::Files,
                    QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// The `object` strings of the faces `config` lists for `pattern`.
QList<QByteArray> valuesListed(FcConfig* config, FcPattern* pattern, const char* object) {
    const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(object, nullptr), &FcObjectSetDestroy);
    const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(
        FcFontList(config, pattern, objects.get()), &FcFontSetDestroy);
    QList<QByteArray> values;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(set->fonts[i], object, 0, &value) == FcResultMatch)
            values.append(QByteArray(reinterpret_cast<const char*>(value)));
    }
    return values;
}

QFont iconFont(int pixelSize) {
    QFont font(Icons::fontFamily());
    font.setPixelSize(qMax(1, pixelSize));
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// Shapes `name` left to right (the application runs right to left) so the font's ligature
// turns the whole word into one glyph.
QList<QGlyphRun> shape(const QString& name, int pixelSize) {
    QTextLayout layout(name, iconFont(pixelSize));
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(1e6);
    layout.endLayout();
    return layout.glyphRuns();
}

class FontIconEngine : public QIconEngine {
public:
    FontIconEngine(QString name, QColor color)
        : m_name(std::move(name))
        , m_color(color) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QColor c = m_color;
        if (mode == QIcon::Disabled)
            c.setAlphaF(c.alphaF() * 0.38);
        const int side = qMin(rect.width(), rect.height());
        const QPixmap pm = Icons::pixmap(m_name, c, side, dpr);
        painter->drawPixmap(QRect(rect.x() + (rect.width() - side) / 2,
                                  rect.y() + (rect.height() - side) / 2, side, side),
                            pm);
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // A button asks for its icon's picture on every paint: made once per look.
        const QString key = QStringLiteral("halvio-icon|%1|%2|%3x%4|%5")
                                .arg(m_name, m_color.name(QColor::HexArgb))
                                .arg(size.width())
                                .arg(size.height())
                                .arg(int(mode));
        QPixmap pm;
        if (QPixmapCache::find(key, &pm))
            return pm;
        pm = QPixmap(size);
        pm.fill(Qt::transparent);
        {
            QPainter p(&pm);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
        }
        QPixmapCache::insert(key, pm);
        return pm;
    }

    QIconEngine* clone() const override { return new FontIconEngine(m_name, m_color); }
    QString key() const override { return QStringLiteral("halvio-font-icon"); }

private:
    QString m_name;
    QColor m_color;
};

} // namespace

const char* Icons::fontConfigurationRules() {
    return R"(<?xml version="1.0"?>
<fontconfig>
  <selectfont>
    <rejectfont>
      <glob>*/MaterialIcons-Regular.woff</glob>
      <glob>*/MaterialIcons-Regular.woff2</glob>
    </rejectfont>
  </selectfont>
</fontconfig>
)";
}

QString Icons::familyListedAlone(const QString& file, FcConfig* config) {
    const QByteArray path = QFile::encodeName(file);
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> byFile(FcPatternCreate(),
                                                                         &FcPatternDestroy);
    FcPatternAddString(byFile.get(), FC_FILE, reinterpret_cast<const FcChar8*>(path.constData()));
    const QList<QByteArray> families = valuesListed(config, byFile.get(), FC_FAMILY);
    if (families.size() != 1)
        return QString();
    const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> byFamily(FcPatternCreate(),
                                                                           &FcPatternDestroy);
    FcPatternAddString(byFamily.get(), FC_FAMILY,
                       reinterpret_cast<const FcChar8*>(families.first().constData()));
    const QList<QByteArray> files = valuesListed(config, byFamily.get(), FC_FILE);
    return files == QList<QByteArray>{path} ? QString::fromUtf8(families.first()) : QString();
}

QString Icons::fontFamily() {
    static const QString family = [] {
        const QString file = findFontFile();
        if (file.isEmpty()) {
            qCWarning(lcIcons) << "icon font not found";
            return QString();
        }
        // Listed alone (the program's font configuration leaves the web-font copies out), the
        // installed face is the one Qt draws the family from: added again, its file would be
        // read once more and every face and size loaded so far dropped.
        const QString installed = familyListedAlone(file);
        if (!installed.isEmpty())
            return installed;
        // The system may have the same family in compressed web font files too. Qt draws a
        // family from the file it read last: added before the installed faces are read, the
        // face would be one of those (each opening unpacks the whole font), so they are read
        // first.
        QFontDatabase::families();
        const int id = QFontDatabase::addApplicationFont(file);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) {
            qCWarning(lcIcons) << "icon font could not be loaded from" << file;
            return QString();
        }
        return families.first();
    }();
    return family;
}

bool Icons::has(const QString& name) {
    static QHash<QString, bool> known;
    if (name.isEmpty() || fontFamily().isEmpty())
        return false;
    auto it = known.constFind(name);
    if (it != known.constEnd())
        return *it;
    // Any size tells whether the name is a glyph; 16 px is the size most icons are drawn at
    // (line edits' and buttons'), so the probe's font engine is the one drawing uses.
    const QList<QGlyphRun> runs = shape(name, 16);
    const bool single = runs.size() == 1 && runs.first().glyphIndexes().size() == 1 &&
                        runs.first().glyphIndexes().first() != 0;
    known.insert(name, single);
    return single;
}

QPixmap Icons::pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio) {
    static QHash<QString, QPixmap> cache;
    const QColor c = color.isValid() ? color : QColor(Qt::black);
    const QString key = name + QLatin1Char('|') + c.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size) + QLatin1Char('|') +
                        QString::number(devicePixelRatio);
    if (auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    if (!has(name)) {
        qCDebug(lcIcons) << "no icon named" << name;
        return {};
    }
    const int px = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pm(px, px);
    pm.fill(Qt::transparent);
    {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setPen(c);
        const QList<QGlyphRun> runs = shape(name, px);
        const QGlyphRun& run = runs.first();
        // Centre the glyph's own box; the font's line metrics would put it off-centre.
        const QRectF box = run.boundingRect();
        const QPointF offset((px - box.width()) / 2 - box.left(),
                             (px - box.height()) / 2 - box.top());
        p.drawGlyphRun(offset, run);
    }
    pm.setDevicePixelRatio(devicePixelRatio);
    if (cache.size() > 2000)
        cache.clear();
    cache.insert(key, pm);
    return pm;
}

QIcon Icons::icon(const QString& name, const QColor& color, int size) {
    Q_UNUSED(size);
    if (!has(name))
        return {};
    return QIcon(new FontIconEngine(name, color.isValid() ? color : QColor(Qt::black)));
}

} // namespace halvio
