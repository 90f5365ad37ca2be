#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>

namespace halvio {

// The 18 by 18 icon of a feeling catalogue entry: a remote SVG from the project's storage, an
// SVG asset found from the icon and title texts, the icon text itself (an emoji), or a generic
// smiley when there is nothing to show.
class ReactionIcon : public QWidget {
    Q_OBJECT
public:
    enum class Form { Remote, Asset, Text, Symbol };

    // `storageUrl` is where the project's files live ("<backend>/storage/v1"); empty: the
    // configured backend's. Remote icons from anywhere else are never fetched.
    ReactionIcon(std::optional<QString> icon, QString title, int size = 18, QUrl storageUrl = {},
                 QWidget* parent = nullptr);

    Form form() const { return m_form; }
    // The asset drawn (Form::Asset), or the address fetched (Form::Remote).
    QString source() const { return m_source; }
    QSize sizeHint() const override;

    // The asset paths tried for an entry, in order and without repeats. A text holding "/",
    // "\" or ".." names no asset and adds nothing.
    static QStringList assetCandidates(const std::optional<QString>& icon, const QString& title);
    // Whether `address` is an http(s) file of the project's storage at `storageUrl`.
    static bool isProjectStorageAddress(const QString& address, const QUrl& storageUrl);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void resolve(const QUrl& storageUrl);

    std::optional<QString> m_icon;
    QString m_title;
    Form m_form = Form::Symbol;
    QString m_source;
    QByteArray m_svg; // the asset's bytes
    QImage m_remote;  // the remote picture once loaded
};

} // namespace halvio
