#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

class QVariantAnimation;

namespace halvio {

// A round avatar that pulses with a green ring while its user has an active story. Without a
// picture address it shows a gender picture ("male", "female") or the default picture; while
// the picture loads, or when it fails, the initials. The widget is the outer circle: the picture
// of `radius` plus a margin of 0.06 × radius where the ring and its glow are drawn.
class GlowingAvatar : public QWidget {
    Q_OBJECT
public:
    enum class Face { Picture, Initials, DefaultPicture, Male, Female };

    GlowingAvatar(const QString& address, const QString& initials, int radius, bool hasStory,
                  const QString& gender = {}, QWidget* parent = nullptr);
    ~GlowingAvatar() override;

    // The inputs changed (ProfileAvatar follows the profile cache and the story answers).
    void setValues(const QString& address, const QString& initials, bool hasStory,
                   const QString& gender);

    // A story's ring colours: swept around the circle, the glow in the first. Empty: green.
    void setRingColours(const QList<QColor>& colours);
    const QList<QColor>& ringColours() const { return m_ringColours; }

    QString address() const { return m_address; }
    QString initials() const { return m_initials; }
    int radius() const { return m_radius; }
    bool hasStory() const { return m_hasStory; }
    QString gender() const { return m_gender; }
    bool isPulsing() const;
    // What the inner disc shows now.
    Face face() const;
    // The ring's strength t (0 without a story, 0.5..1 with one).
    qreal ringStrength() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void loadPicture();
    void updatePulse();
    QString shownInitials() const {
        return m_initials.isEmpty() ? QStringLiteral("?") : m_initials;
    }

    QString m_address;
    QString m_initials;
    int m_radius;
    bool m_hasStory;
    QString m_gender;
    QList<QColor> m_ringColours;
    QImage m_image;
    bool m_failed = false;
    qreal m_imageOpacity = 0;
    quint64 m_loadGeneration = 0;
    QVariantAnimation* m_ctrl;
    QVariantAnimation* m_fade = nullptr;
};

} // namespace halvio
