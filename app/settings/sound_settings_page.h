#pragma once

#include "app/settings/settings_page_frame.h"

#include <QList>

class QLabel;
class QPushButton;
class QSlider;

namespace halvio {

class SoundService;
class SwitchTile;

// Turns the interface sounds on and off, sets their volume (steps of 10 %) and plays a sample
// of each kind. Everything is kept by the sound service; the page stores nothing itself.
class SoundSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    explicit SoundSettingsPage(SoundService* sounds = nullptr, QWidget* parent = nullptr);

    // "70%" for 0.7: the volume times 100, rounded half away from zero.
    static QString percent(double volume);

    SwitchTile* enabledSwitch() const { return m_enabled; }
    QSlider* volumeSlider() const { return m_slider; }
    QLabel* volumeLine() const { return m_volumeLine; }
    const QList<QPushButton*>& sampleButtons() const { return m_samples; }

    void _updateSoundEnabled(bool on);
    void _updateVolume(double volume);

private:
    void _loadSettings();
    void refresh();

    SoundService& m_sounds;
    bool m_on = true;
    double m_volume = 0.7;
    SwitchTile* m_enabled;
    QSlider* m_slider;
    QLabel* m_volumeLine;
    QList<QPushButton*> m_samples;
};

} // namespace halvio
