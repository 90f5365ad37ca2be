/*
 * Gives the main menu page its object name and adds no widgets.
 */
#include "app/pages/main_menu_page.h"

namespace halvio {

MainMenuPage::MainMenuPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mainMenuPage"));
}

MainMenuPage::~MainMenuPage() = default;

} // namespace halvio
