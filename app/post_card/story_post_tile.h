#pragma once

#include "app/post_card/post_card_api.h"
#include "app/post_card/tap_area.h"
#include "platform/async/single_flight.h"

#include <QCoroTask>

#include <optional>

class QLabel;

namespace halvio {

class RelativeTimeTicker;
namespace media {
class VisibilityDetector;
}

// A story shown in a list of posts: its picture or video over the whole tile, the "قصة" label
// and, once they arrive, its views and likes in a chip. The numbers are asked for again on the
// cards' clock; the chip keeps the last ones meanwhile. A tile off screen (scrolled away, under
// another page) skips the clock and asks once it shows again. A tap anywhere is reported.
class StoryPostTile : public TapArea {
    Q_OBJECT
public:
    // `media` may be null (a story without an address); taps it leaves alone open the viewer.
    // `api` null shows no numbers.
    StoryPostTile(QString storyId, QWidget* media, PostCardApi* api, RelativeTimeTicker* ticker,
                  QWidget* parent = nullptr);

    std::optional<PostCardApi::StoryStats> stats() const { return m_stats; }
    QWidget* statsChip() const { return m_chip; }

    // Asks for the numbers again (the cards' clock does, hosts and tests may).
    QCoro::Task<> reloadStats();

Q_SIGNALS:
    void statsShown();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOverlays();
    void onTick();

    QString m_storyId;
    PostCardApi* m_api;
    QWidget* m_media;
    QWidget* m_badge;
    QWidget* m_chip;
    QLabel* m_views;
    QLabel* m_likes;
    std::optional<PostCardApi::StoryStats> m_stats;
    SingleFlight<PostCardApi::StoryStats> m_statsRead;
    // Set while a tick waits for the tile to show.
    media::VisibilityDetector* m_untilShown = nullptr;
};

} // namespace halvio
