/*
 * Supplies a filled-in post, a shown window around one widget, and a theme applied for the length
 * of a scope.
 */
#include "tests/app/post_body/post_body_fixtures.h"

#include "app/core/app_theme.h"

#include <QApplication>
#include <QUuid>
#include <QVBoxLayout>
#include <QtTest/QTest>

namespace halvio::test {

Post bodyPost(const QString& content) {
    Post post;
    post.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    post.userId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    post.userName = QStringLiteral("سارة أحمد");
    post.content = content;
    post.createdAt = QDateTime::currentDateTimeUtc().addSecs(-3 * 3600);
    return post;
}

BodyHost::BodyHost(QWidget* content, int width, int height)
    : window(std::make_unique<QWidget>()) {
    window->resize(width, height);
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // The layout makes the window the widget's parent, so the widget dies with the host and a test
    // must not delete it.
    layout->addWidget(content);
    layout->addStretch(1);
    window->show();
    settle();
}

// The first pass delivers pending events, activating the layout applies new sizes at once, and the
// second pass delivers what that posted.
void BodyHost::settle() const {
    QCoreApplication::processEvents();
    if (window->layout())
        window->layout()->activate();
    QCoreApplication::processEvents();
}

BodyLook::BodyLook(bool dark) {
    AppTheme::apply(*qApp, dark ? AppTheme::getDarkTheme(QStringLiteral("default"))
                                : AppTheme::getLightTheme(QStringLiteral("default")));
}

// Restores the default light theme, not whichever theme was active before.
BodyLook::~BodyLook() {
    AppTheme::apply(*qApp, AppTheme::getLightTheme(QStringLiteral("default")));
}

} // namespace halvio::test
