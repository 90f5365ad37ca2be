#pragma once

#include "app/settings/settings_page_frame.h"

#include <QCoro/QCoroTask>
#include <QHash>

class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QToolButton;

namespace halvio {

class Box;
class PreferenceStore;
class SwitchTile;
class UserSettingsApi;

// Appearance: dark mode and video autoplay (applied and kept at once), the text size of the
// whole interface (applied and kept only by "حفظ التغييرات") and the interface style (applied
// and kept at once; also in the user's settings row).
class GeneralSettingsPage : public SettingsPageFrame {
    Q_OBJECT
public:
    struct Options {
        UserSettingsApi* settings = nullptr; // required: the root's
        PreferenceStore* preferences = nullptr;
        Box* cache = nullptr; // null: the box "cache"
    };
    explicit GeneralSettingsPage(Options options, QWidget* parent = nullptr);

    QString fontScale() const { return m_fontScale; }
    double customFactor() const { return m_customFactor; }
    QString uiStyle() const { return m_uiStyle; }
    bool hasUnsavedChanges() const { return m_unsaved; }
    QLabel* percentLine() const { return m_percent; }
    QSlider* scaleSlider() const { return m_slider; }
    QPushButton* saveButton() const { return m_save; }

    QCoro::Task<> _load();
    void _toggleDarkMode(bool on);
    void _toggleAutoPlay(bool on);
    void _changeFontScale(const QString& size);
    void _setCustomFontScale(double factor);
    QCoro::Task<> _saveFontScaleChanges();
    QCoro::Task<> _changeUiStyle(QString style);

Q_SIGNALS:
    void loaded();
    void stored();

private:
    void refresh();
    void showOutcome(int outcome);
    UserSettingsApi& settings() const;
    PreferenceStore& preferences() const;

    Options m_options;
    bool m_dark = false;
    bool m_autoPlay = true;
    QString m_fontScale = QStringLiteral("medium");
    double m_customFactor = 1.0;
    bool m_unsaved = false;
    QString m_uiStyle = QStringLiteral("default");

    SwitchTile* m_darkTile;
    SwitchTile* m_autoPlayTile;
    QHash<QString, QRadioButton*> m_sizes;
    QSlider* m_slider;
    QLabel* m_percent;
    QList<QLabel*> m_preview;
    QPushButton* m_save;
    QHash<QString, QToolButton*> m_styles;
};

} // namespace halvio
