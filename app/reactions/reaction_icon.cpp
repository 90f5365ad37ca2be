/*
 * Settles once, in the constructor, which of four forms an icon takes, and paints that form from
 * then on. A web address is judged first: it is either fetched from the project's storage or
 * replaced by the smiley, and no asset is tried for it. Other entries go through the candidate
 * asset paths until one loads and parses, then fall back to their own text, then to the smiley.
 * Painting reads only what that choice stored, so a remote picture that arrives later just fills
 * its field and asks for a repaint.
 */
#include "app/reactions/reaction_icon.h"

#include "app/core/active_svg_icon.h"
#include "app/core/app_config.h"
#include "platform/ui/icons.h"
#include "platform/ui/image_loader.h"
#include "platform/ui/svg_system.h"

#include <QPainter>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

const QString kFeelingFolder = u"assets/شعور ونشاط/"_s;
const QString kReactionsFolder = u"assets/reactions/"_s;
constexpr int kIconSide = 18;

// A catalogue text that could leave the asset folders names no asset.
bool iconTextIsSafe(const QString& text) {
    return !text.contains(u'/') && !text.contains(u'\\') && !text.contains(u".."_s);
}

// Adds up to eight paths, skipping those already listed. "Big Joy" gives all eight: as written and
// in lower case, then with "_" and with "-" for the space, under both folders. "joy" gives only
// two, one per folder, since its variants coincide.
void addIconVariants(QStringList& out, const QString& t) {
    QString spacedUnderscore = t;
    spacedUnderscore.replace(u' ', u'_');
    QString spacedDash = t;
    spacedDash.replace(u' ', u'-');
    const QString lower = t.toLower();
    const QString forms[] = {kFeelingFolder + t + u".svg"_s,
                             kFeelingFolder + lower + u".svg"_s,
                             kReactionsFolder + t + u".svg"_s,
                             kReactionsFolder + lower + u".svg"_s,
                             kFeelingFolder + spacedUnderscore + u".svg"_s,
                             kReactionsFolder + spacedUnderscore + u".svg"_s,
                             kFeelingFolder + spacedDash + u".svg"_s,
                             kReactionsFolder + spacedDash + u".svg"_s};
    for (const QString& c : forms)
        if (!out.contains(c))
            out.append(c);
}

bool isRemoteAddress(const QString& text) {
    return text.startsWith(u"http://"_s) || text.startsWith(u"https://"_s);
}

} // namespace

ReactionIcon::ReactionIcon(std::optional<QString> icon, QString title, int size, QUrl storageUrl,
                           QWidget* parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_title(std::move(title)) {
    Q_UNUSED(size); // every entry is drawn at 18 by 18, whatever its caller passes
    setFixedSize(kIconSide, kIconSide);
    setAttribute(Qt::WA_TranslucentBackground);
    // Must come before resolve(): an empty URL is not valid, so every remote icon would be turned
    // down and end as the smiley.
    if (storageUrl.isEmpty())
        storageUrl = QUrl(AppConfig::instance().backend.url + u"/storage/v1"_s);
    resolve(storageUrl);
}

QSize ReactionIcon::sizeHint() const {
    return {kIconSide, kIconSide};
}

QStringList ReactionIcon::assetCandidates(const std::optional<QString>& icon,
                                          const QString& title) {
    QStringList out;
    // The icon's paths come before the title's, so an asset named by the icon wins over one named
    // by the title.
    for (const std::optional<QString>& text : {icon, std::optional<QString>(title)}) {
        if (!text)
            continue;
        const QString t = text->trimmed();
        if (t.isEmpty() || !iconTextIsSafe(t))
            continue;
        addIconVariants(out, t);
    }
    // The loop above uses trimmed text; this adds the icon exactly as stored, as the last resort.
    // It yields a new path only when the icon has outer spaces.
    if (icon && !icon->isEmpty() && iconTextIsSafe(*icon)) {
        const QString last = kFeelingFolder + *icon + u".svg"_s;
        if (!out.contains(last))
            out.append(last);
    }
    return out;
}

bool ReactionIcon::isProjectStorageAddress(const QString& address, const QUrl& storageUrl) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || !storageUrl.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() != u"https"_s && url.scheme() != u"http"_s)
        return false;
    // Ports are compared after filling in the scheme's default, so an https address with ":443"
    // equals one without a port.
    if (url.scheme() != storageUrl.scheme() ||
        url.host().compare(storageUrl.host(), Qt::CaseInsensitive) != 0 ||
        url.port(url.scheme() == u"https"_s ? 443 : 80) !=
            storageUrl.port(storageUrl.scheme() == u"https"_s ? 443 : 80))
        return false;
    if (!url.userInfo().isEmpty())
        return false;
    // The closing slash makes the match end at a folder boundary: with "/storage/v1" as base,
    // "/storage/v10/a.svg" does not pass.
    const QString base =
        storageUrl.path().endsWith(u'/') ? storageUrl.path() : storageUrl.path() + u'/';
    // Decoded first so that "%2e%2e" is seen as "..". The test covers the whole path, so a file
    // name like "a..b.svg" is refused too.
    const QString path = url.path(QUrl::FullyDecoded);
    return path.startsWith(base) && !path.contains(u".."_s);
}

void ReactionIcon::resolve(const QUrl& storageUrl) {
    if (m_icon && isRemoteAddress(*m_icon)) {
        if (!isProjectStorageAddress(*m_icon, storageUrl)) {
            m_form = Form::Symbol; // an address outside the project's storage is never fetched
            return;
        }
        // The form is fixed before the picture arrives and does not change if none comes; the
        // widget then stays blank and tries neither asset nor text.
        m_form = Form::Remote;
        m_source = *m_icon;
        // The reply can come after the widget is gone, so the callback checks this guarded pointer
        // before touching any member.
        QPointer<ReactionIcon> self(this);
        ImageLoader::instance().load(QUrl(m_source), this,
                                     [self](const QImage& image, const QString&) {
                                         if (!self)
                                             return;
                                         self->m_remote = image;
                                         self->update();
                                     });
        return;
    }
    for (const QString& candidate : assetCandidates(m_icon, m_title)) {
        if (auto data = ActiveSvgIcon::loadAsset(candidate)) {
            // A file that loads but does not parse as SVG is passed over, so a later candidate can
            // still be used.
            if (!SvgSystem::instance().read(*data)->isValid())
                continue;
            m_form = Form::Asset;
            m_source = candidate;
            m_svg = *data;
            return;
        }
    }
    // Only the icon is ever drawn as text. An entry with a title but no icon and no matching asset
    // gets the smiley.
    m_form = m_icon && !m_icon->isEmpty() ? Form::Text : Form::Symbol;
}

void ReactionIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(0, 0, kIconSide, kIconSide);
    switch (m_form) {
    case Form::Remote:
        if (!m_remote.isNull()) {
            // Fits the whole picture in the box and centres it: 200 by 100 becomes 18 by 9, drawn
            // 4.5 from the top.
            const QSizeF fitted = QSizeF(m_remote.size()).scaled(box.size(), Qt::KeepAspectRatio);
            const QRectF target(
                QPointF((kIconSide - fitted.width()) / 2, (kIconSide - fitted.height()) / 2),
                fitted);
            p.drawImage(target, m_remote);
        }
        break;
    case Form::Asset: {
        SvgSystem::instance().read(m_svg)->render(&p, box, Qt::KeepAspectRatio);
        break;
    }
    case Form::Text: {
        QFont f = font();
        f.setPixelSize(kIconSide);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        // The icon can be dereferenced here because resolve() picks Text only when it holds a
        // non-empty value. Clipping is off because a glyph may reach past the 18-pixel box.
        p.drawText(rect(), Qt::AlignCenter | Qt::TextDontClip, *m_icon);
        break;
    }
    case Form::Symbol:
        p.drawPixmap(0, 0,
                     Icons::pixmap(u"sentiment_satisfied"_s, palette().color(QPalette::WindowText),
                                   kIconSide, devicePixelRatioF()));
        break;
    }
}

} // namespace halvio
