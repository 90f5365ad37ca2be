/*
 * Lays out a spinner or a word-wrapped label, chosen once at construction by whether the text is
 * empty.
 */
#include "app/core/message_page.h"

#include "app/core/loading_spinner.h"

#include <QLabel>
#include <QVBoxLayout>

namespace halvio {

MessagePage::MessagePage(const QString& text, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    // Together with the equal stretch at the end, this keeps the content vertically centred.
    layout->addStretch();
    if (text.isEmpty()) {
        // The two forms carry different object names, so a lookup or style rule can tell them
        // apart.
        setObjectName(QStringLiteral("loadingPage"));
        auto* spinner = new LoadingSpinner(24, QColor(0x9E, 0x9E, 0x9E), 2, this);
        spinner->setObjectName(QStringLiteral("loadingSpinner"));
        layout->addWidget(spinner, 0, Qt::AlignCenter);
    } else {
        setObjectName(QStringLiteral("messagePage"));
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("messageText"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
    }
    layout->addStretch();
}

} // namespace halvio
