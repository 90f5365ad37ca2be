/*
 * Lets the user tick people from a given list and insert a mention of a single one. m_selected
 * holds the ticked ids and m_query the filter; the methods that change them then call rebuild(),
 * which makes the rows anew. The insert button only calls m_onInsert and leaves the selection
 * alone. The done button closes the sheet with the ticked ids as its result.
 */
#include "app/composer/mention_picker_sheet.h"

#include "app/composer/composer_rules.h"
#include "app/core/app_theme.h"
#include "platform/ui/bottom_sheet.h"
#include "platform/ui/icons.h"
#include "platform/ui/layout_clearing.h"
#include "platform/ui/network_image.h"
#include "platform/ui/theme_data.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {

// A row that toggles its user when tapped anywhere outside its controls.
class MentionPickerRow : public QWidget {
public:
    explicit MentionPickerRow(std::function<void()> onTap)
        : m_onTap(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The checkbox and the insert button take their own clicks, so a tap on them does not also
        // toggle through the row. Letting go outside the row cancels the tap.
        if (event->button() == Qt::LeftButton && rect().contains(event->pos()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QWidget* mentionPickerAvatar(const PickerUser& user) {
    if (!user.avatarUrl.isEmpty()) {
        auto* picture = new NetworkImage(QUrl(user.avatarUrl));
        picture->setCircle(true);
        picture->setFixedSize(36, 36);
        return picture;
    }
    auto* letter = new QLabel(user.name.isEmpty() ? u"?"_s : user.name.left(1));
    letter->setTextFormat(Qt::PlainText); // another user's text
    letter->setFixedSize(36, 36);
    letter->setAlignment(Qt::AlignCenter);
    letter->setStyleSheet(u"background:%1;color:%2;border-radius:18px;font-weight:bold;"_s.arg(
        AppTheme::css(letter, u"infoFill"_s), AppTheme::css(letter, u"initialText"_s)));
    return letter;
}

} // namespace

MentionPickerSheet::MentionPickerSheet(QList<PickerUser> users, QStringList selected,
                                       std::function<void(const PickerUser&)> onInsert,
                                       QWidget* parent)
    : QWidget(parent)
    , m_users(std::move(users))
    , m_selected(std::move(selected))
    , m_onInsert(std::move(onInsert))
    , m_search(new QLineEdit)
    , m_rows(new QVBoxLayout) {
    setObjectName(u"mentionPicker"_s);
    auto* layout = new QVBoxLayout(this);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(u"اختر من المتابعين المتبادلّين"_s);
    QFont tf = title->font();
    tf.setBold(true);
    tf.setPixelSize(16);
    title->setFont(tf);
    header->addWidget(title, 1);
    auto* done = new QPushButton(u"تم"_s);
    done->setObjectName(u"mentionPickerDone"_s);
    // The ids come in the order they were ticked, after those given at the start, and include ids
    // that no row shows.
    connect(done, &QPushButton::clicked, this, [this] { closeSheet(this, m_selected); });
    header->addWidget(done);
    layout->addLayout(header);

    m_search->setObjectName(u"mentionPickerSearch"_s);
    m_search->setPlaceholderText(u"ابحث عن اسم المستخدم أو الاسم..."_s);
    m_search->addAction(Icons::icon(u"search"_s, QColor(0x75, 0x75, 0x75), 20),
                        QLineEdit::LeadingPosition);
    connect(m_search, &QLineEdit::textChanged, this, &MentionPickerSheet::setQuery);
    layout->addWidget(m_search);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // An available height of 1000 gives 600; the fixed 480 serves when there is no screen.
    scroll->setFixedHeight(screen ? int(screen->availableGeometry().height() * 0.6) : 480);
    auto* body = new QWidget;
    // m_rows starts without a parent. Installing it here gives it an owner and makes the rows
    // added later children of body.
    body->setLayout(m_rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(body);
    layout->addWidget(scroll);
    rebuild();
}

QList<PickerUser> MentionPickerSheet::shownUsers() const {
    QList<PickerUser> out;
    // The given order is kept and the selection plays no part, so a ticked user whom the filter
    // hides stays ticked.
    for (const PickerUser& user : m_users)
        if (ComposerRules::mentionMatches(user.name, user.username, m_query))
            out.append(user);
    return out;
}

void MentionPickerSheet::setQuery(const QString& text) {
    m_query = text.trimmed();
    rebuild();
}

void MentionPickerSheet::toggle(const QString& userId) {
    // removeOne() tells whether the id was there, so one call both tests and unticks.
    if (!m_selected.removeOne(userId))
        m_selected.append(userId);
    rebuild();
}

void MentionPickerSheet::add(const QString& userId) {
    if (!m_selected.contains(userId))
        m_selected.append(userId);
    rebuild();
}

// Rows keep no state that matters: all they show comes from m_users, m_query and m_selected, so a
// change to one of these followed by this call is enough.
void MentionPickerSheet::rebuild() {
    // Rebuilt from a tap on one of its own rows.
    LayoutClearing::clearLater(m_rows);
    for (const PickerUser& user : shownUsers()) {
        // The handlers outlive this loop and the temporary list it walks, so they capture copies
        // and not the loop's reference.
        const QString id = user.id;
        auto* row = new MentionPickerRow([this, id] { toggle(id); });
        row->setObjectName(u"mentionPickerRow_"_s + id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        line->addWidget(mentionPickerAvatar(user));
        auto* name = new QLabel(!user.name.isEmpty() ? user.name : user.username);
        name->setTextFormat(Qt::PlainText); // another user's text
        line->addWidget(name, 1);
        auto* insert = new QToolButton;
        insert->setObjectName(u"mentionInsert_"_s + id);
        insert->setIcon(Icons::icon(u"alternate_email"_s, QColor(0x1E, 0x88, 0xE5), 20));
        insert->setAutoRaise(true);
        insert->setToolTip(u"إدراج @"_s + user.username + u" هنا"_s);
        const PickerUser chosen = user;
        connect(insert, &QToolButton::clicked, this, [this, chosen] {
            if (m_onInsert)
                m_onInsert(chosen);
        });
        line->addWidget(insert);
        auto* check = new QCheckBox;
        check->setObjectName(u"mentionCheck_"_s + id);
        // Set before the signal is connected. Afterwards, a ticked user's row would emit toggled
        // on each rebuild and queue add(), which rebuilds again, without end.
        check->setChecked(m_selected.contains(id));
        connect(check, &QCheckBox::toggled, this, [this, id](bool on) {
            // Rebuilt after the click has been handled: the box is still in use now.
            QMetaObject::invokeMethod(
                this,
                [this, id, on] {
                    // The box's new state is applied instead of flipping the selection, so an id
                    // already in that state is neither added twice nor removed. With the sheet as
                    // context, the queued call is dropped if the sheet is destroyed first.
                    if (on)
                        add(id);
                    else if (m_selected.removeOne(id))
                        rebuild();
                },
                Qt::QueuedConnection);
        });
        line->addWidget(check);
        m_rows->addWidget(row);
    }
    // Takes up the spare height, so that a few rows stay at the top instead of spreading out.
    m_rows->addStretch(1);
}

} // namespace halvio
