#pragma once

#include "app/chats/message.h"
#include "app/chats/message_bubble_rules.h"

#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace halvio {

class AudioPlaybackKeeper;

// One message of the conversation: the date line, then the bubble on the sender's side (the
// other party's with their avatar) holding the content of its kind, the reaction chips, the
// time with the delivery tick and, under the own newest read message, the read mark. A long
// press (or the context menu) asks for the action sheet; a sideways swipe past a third of the
// row answers (toward the end of the reading direction) or deletes (the other way, own only).
class ChatMessageRow : public QWidget {
    Q_OBJECT
public:
    struct Look {
        std::optional<QColor> sent; // the chat theme's, else the application's
        std::optional<QColor> received;
        bool operator==(const Look&) const = default;
    };
    // What the screen lends every row; it outlives them.
    struct Host {
        QString otherUserName;
        QString otherUserAvatar;
        bool officialChat = false;
        // A readable address of a message's media (signed for chat objects); throws.
        std::function<QCoro::Task<QString>(QString)> resolveMedia;
        // The same for the official chat's stored paths.
        std::function<QCoro::Task<QString>(QString)> resolveOfficialMedia;
        // The preview frame of an official video (empty when none); throws.
        std::function<QCoro::Task<QByteArray>(QString)> officialVideoThumb;
        // The embedded card of a post shared into the chat; null: the plain text.
        std::function<QWidget*(QString postId, QWidget* parent)> sharedPost;
        // A readable address already known for a media path (empty: none yet), so that a row
        // built again shows it at once without asking again.
        std::function<QString(QString)> knownMediaUrl;
        // Where voice notes of rows that left the list go on playing; null: they stop.
        AudioPlaybackKeeper* audio = nullptr;
    };
    // The screen's overrides, which win over the message's own values.
    struct Overrides {
        bool locallyDeleted = false;
        std::optional<QMap<QString, int>> counts;
        // Set: the user's reaction as chosen on this screen (empty: none).
        std::optional<QString> myReaction;
    };

    // What the screen decides about a row, given at once so that a row is filled only once.
    struct Shown {
        Look look;
        Overrides overrides;
        bool showsRead = false;
        // The list's width (0: unknown until the first resize); the bubble takes at most three
        // quarters of it.
        int width = 0;
    };

    ChatMessageRow(const Message& message, bool isMine, QWidget* parent = nullptr,
                   const Host* host = nullptr);
    ChatMessageRow(const Message& message, bool isMine, QWidget* parent, const Host* host,
                   const Shown& shown);

    const Message& message() const { return m_message; }
    void setMessage(const Message& message);
    void setShowsRead(bool shows);
    void setLook(const Look& look);
    void setOverrides(const Overrides& overrides);
    bool showsRead() const;
    MessageBubbleRules::Content content() const { return m_content; }
    // The counts and own reaction the chips show.
    QMap<QString, int> shownCounts() const;
    QString shownReaction() const;
    // The media address the bubble shows once resolved (empty before).
    QString resolvedMediaUrl() const { return m_resolved; }
    // Media loads (addresses, pictures, video frames, audio) started by every row so far: a
    // row starts its own only once it is painted, so rows out of sight start none.
    static int mediaLoadsStarted();

    // The clock text of a message, in Eastern Arabic digits.
    static QString clockText(const QDateTime& time);

    // Ends a sideways drag of `dx` pixels (positive: to the right) as a release would.
    void finishSwipe(int dx);

Q_SIGNALS:
    void longPressed(const QString& messageId);
    void swiped(const QString& messageId, halvio::MessageBubbleRules::Swipe action);
    void reactorsRequested(const QString& messageId);
    void imageRequested(const QString& messageId, const QString& address);
    void officialVideoRequested(const QString& path);
    void fileRequested(const QString& url, const QString& displayName);
    void videoRequested(const QString& address);
    void linkActivated(const QUrl& url);
    void postRequested(const QString& postId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fill();
    // A theme or look change: the bubble and the texts' colours set again in place; the
    // content is built anew only where a colour sits in more than a text's colour.
    void recolour();
    void applyBubbleStyle();
    // A text in the content's ink, recoloured in place when the ink changes.
    QLabel* inkLabel(const QString& text, int pixels, QWidget* parent);
    QColor bubbleColor() const;
    QColor ink() const;
    QWidget* buildContent();
    QWidget* buildText();
    QWidget* buildFileRow();
    QWidget* buildChips();
    QWidget* buildMediaBox(bool official, bool video);
    QString knownUrl(const QString& path) const;
    QCoro::Task<> resolveInto(QPointer<QWidget> target, QString path, bool official, bool video);
    // Runs `start` after `target` is first painted.
    void startWhenShown(QWidget* target, std::function<void()> start);
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setDrag(int dx);

    Message m_message;
    bool m_isMine;
    const Host* m_host;
    Look m_look;
    Overrides m_overrides;
    bool m_showsRead = false;
    MessageBubbleRules::Content m_content = MessageBubbleRules::Content::Text;
    QString m_resolved;
    QHash<QObject*, std::function<void()>> m_startOnPaint;
    QWidget* m_slide;
    QLabel* m_date;
    QWidget* m_bubble;
    QVBoxLayout* m_inner;
    QWidget* m_body = nullptr;
    QWidget* m_readMark;
    QPointer<QLabel> m_readLabel;
    // The ink the content was built with, and the texts that carry it.
    QColor m_builtInk;
    QList<QPointer<QLabel>> m_inkLabels;
    bool m_inkInLabelsOnly = true;
    // The sideways drag: where it started and how far it went.
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_dragging = false;
    int m_dx = 0;
    QTimer m_longPress;
};

} // namespace halvio
