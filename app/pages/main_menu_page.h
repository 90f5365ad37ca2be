#pragma once

#include <QWidget>

namespace halvio {

// The full-screen main menu from which the signed-in user reaches every feature area.
class MainMenuPage : public QWidget {
    Q_OBJECT
public:
    explicit MainMenuPage(QWidget* parent = nullptr);
    ~MainMenuPage() override;
};

} // namespace halvio
