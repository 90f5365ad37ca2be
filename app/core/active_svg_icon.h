#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace halvio {

// An icon with an outline form when inactive and a filled form when active. The filled file is
// "<name>_filled.svg", else "<name>-filled.svg", else "<name>_solid.svg"; without one an active
// icon is a coloured circle holding the outline in white, and without an outline an inactive
// one shows "<name>.png". In the dark theme the active colour is white.
class ActiveSvgIcon : public QWidget {
    Q_OBJECT

public:
    enum class Form { Empty, Filled, Circle, Outline, Picture };

    ActiveSvgIcon(const QString& iconName, qreal width, qreal height, bool isActive,
                  const QColor& activeColor, const QColor& inactiveColor,
                  const QString& basePath = QStringLiteral("assets/icon"),
                  QWidget* parent = nullptr);

    void setActive(bool active);
    bool isActive() const { return m_isActive; }
    void setColors(const QColor& activeColor, const QColor& inactiveColor);

    Form form() const;
    QString filledPath() const { return m_filledPath; }
    bool hasFilledSvg() const { return m_hasFilledSvg; }
    bool hasOutlineSvg() const { return m_hasOutlineSvg; }
    // The colour the current form is drawn in.
    QColor drawnColor() const;

    // The application's assets: files registered here, then the resource ":/<path>", then
    // "data/<path>" beside the program.
    static void registerAsset(const QString& path, const QByteArray& data);
    static void unregisterAsset(const QString& path);
    static std::optional<QByteArray> loadAsset(const QString& path);
    // The shell's own tab and top-bar icons.
    static void registerBuiltInIcons();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QImage render(Form form) const;
    void formChanged(Form before);

    QString m_iconName;
    QSizeF m_size;
    bool m_isActive;
    QColor m_activeColor;
    QColor m_inactiveColor;
    QString m_basePath;
    QString m_outlinePath;
    QString m_filledPath;
    QString m_filledPathAltDash;
    QString m_filledPathAltSolid;
    bool m_hasFilledSvg = false;
    bool m_hasOutlineSvg = false;
    std::optional<QByteArray> m_outline;
    std::optional<QByteArray> m_filled;
    std::optional<QByteArray> m_picture;
    Form m_fadingFrom = Form::Empty;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace halvio
