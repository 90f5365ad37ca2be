#include "app/main.h"

// The desktop host: creates the Qt application and hands the arguments to the application entry.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halvio"));
    QApplication::setOrganizationName(QStringLiteral("halvio"));
    QStringList args = QApplication::arguments();
    if (!args.isEmpty())
        args.removeFirst();
    return halvio::appMain(app, args);
}
