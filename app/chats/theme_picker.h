#pragma once

#include <QJsonObject>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace halvio {

// The sheet "اختيار مظهر المحادثة": four presets and three colour codes with their previews.
// "حفظ" hands the three codes to `onSave` once every one reads as a colour; otherwise it says
// which code is wrong and stores nothing.
class ThemePicker : public QWidget {
    Q_OBJECT
public:
    ThemePicker(const std::optional<QJsonObject>& current, std::function<void(QJsonObject)> onSave,
                QWidget* parent = nullptr);

    struct Preset {
        QString name, bubbleSent, bubbleReceived, background;
    };
    static const QList<Preset>& presets();

    void _applyPreset(const Preset& preset);
    QJsonObject theme() const;

private:
    void addField(const QString& label, QLineEdit*& field, QLabel*& preview);
    void updatePreviews();

    std::function<void(QJsonObject)> m_onSave;
    QLineEdit* m_sent = nullptr;
    QLineEdit* m_received = nullptr;
    QLineEdit* m_background = nullptr;
    QLabel* m_sentPreview = nullptr;
    QLabel* m_receivedPreview = nullptr;
    QLabel* m_backgroundPreview = nullptr;
    QLabel* m_error = nullptr;
};

} // namespace halvio
