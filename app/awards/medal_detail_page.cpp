#include "app/awards/medal_detail_page.h"

#include "app/awards/awards_api.h"
#include "app/awards/awards_logging.h"
#include "app/awards/awards_ui.h"
#include "app/awards/progress_ring.h"
#include "app/core/app_theme.h"
#include "app/core/error_utils.h"
#include "app/core/loading_spinner.h"
#include "platform/supabase/postgrest_query_builder.h"
#include "platform/supabase/supabase_client.h"
#include "platform/supabase/supabase_stream_builder.h"
#include "platform/ui/icons.h"
#include "platform/ui/spawn.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace halvio {

namespace {
const QColor kDetailRed(0xB71C1C);
const QColor kDetailGreen(0x4CAF50);
} // namespace

MedalDetailPage::MedalDetailPage(MedalEntry entry, QString userId, AwardsApi& api, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
    , m_userId(std::move(userId))
    , m_api(api) {
    m_own = m_api.currentUserId() == m_userId;
    m_body = AwardsUi::scaffold(this, m_entry.name, u"medalDetailPage"_s);
    rebuild();
    spawn(_loadState(), u"medal detail"_s);
    if (m_own)
        listenForDecisions();
}

QString MedalDetailPage::roundedPercent(double percent) {
    return QString::number(qint64(std::round(percent))) + u"%"_s;
}

void MedalDetailPage::buildProgress(const LocalAwardsStore::Stats& stats) {
    m_entries.clear();
    if (m_entry.conditions.isEmpty()) {
        m_eligible = false;
        m_overall = 0;
        return;
    }
    bool eligible = true;
    double sum = 0;
    int count = 0;
    for (const auto& [metric, threshold] : m_entry.conditions) {
        const double required = threshold.toDouble();
        const double current = double(stats.value(metric, 0));
        const double ratio = required > 0 ? std::clamp(current / required, 0.0, 1.0) : 1.0;
        m_entries.append(
            {{u"key"_s, metric},
             {u"required"_s, required},
             {u"current"_s, current},
             {u"percent"_s, ratio * 100.0},
             {u"readable"_s, MedalCatalogue::_humanReadableCondition(metric, threshold)}});
        sum += ratio;
        ++count;
        if (current < required)
            eligible = false;
    }
    m_eligible = eligible;
    m_overall = count > 0 ? sum / count * 100.0 : 0;
}

QCoro::Task<> MedalDetailPage::_loadState() {
    QPointer self{this};
    m_loading = true;
    m_granted = LocalAwardsStore::getGrantedMedalIds(m_userId).contains(m_entry.id);
    m_stats = LocalAwardsStore::getUserStats(m_userId);
    buildProgress(m_stats);
    m_updatedAt = LocalAwardsStore::getLastStatsUpdate(m_userId);
    co_await readServerState();
    if (!self)
        co_return;
    m_loading = false;
    rebuild();
    Q_EMIT loaded();
}

QCoro::Task<> MedalDetailPage::readServerState() {
    QPointer self{this};
    try {
        const QList<int> granted = co_await m_api.fetchGrantedMedalIds(m_userId);
        if (!self)
            co_return;
        if (granted.contains(m_entry.id))
            m_granted = true;
        if (m_own) {
            const QList<MedalRequest> requests = co_await m_api.fetchOwnMedalRequests(m_entry.id);
            if (!self)
                co_return;
            m_request = requests.isEmpty() ? std::nullopt : std::optional(requests.first());
        }
    } catch (const std::exception& e) {
        qCDebug(lcAwards).noquote()
            << u"خطأ في تحميل حالة الميدالية: "_s + ErrorUtils::errorText(e);
    }
}

void MedalDetailPage::listenForDecisions() {
    // The backend sends this user only their own requests; any change re-reads the state.
    QPointer self{this};
    m_api.listenToOwnMedalRequests(this, m_userId, [self] {
        if (!self || self->m_loading || self->m_submission.isRunning())
            return;
        spawn(
            [](QPointer<MedalDetailPage> page) -> QCoro::Task<> {
                co_await page->readServerState();
                if (page)
                    page->rebuild();
            }(self),
            u"medal decision"_s);
    });
}

QCoro::Task<> MedalDetailPage::_forceRefreshStats() {
    QPointer self{this};
    m_refreshing = true;
    rebuild();
    const bool ok = LocalAwardsStore::setUserStats(m_userId, m_stats);
    if (ok) {
        m_updatedAt = LocalAwardsStore::getLastStatsUpdate(m_userId);
        buildProgress(m_stats);
        AwardsUi::snack(this, u"تم تحديث الإحصاءات محليًا"_s);
    } else {
        qCDebug(lcAwards) << "فشل التحديث المحلي";
        AwardsUi::snack(this, u"فشل في تحديث الإحصاءات محليًا"_s, kDetailRed);
    }
    m_refreshing = false;
    rebuild();
    co_return;
}

QCoro::Task<> MedalDetailPage::_submitRequest() {
    // One request at a time; the button is off while one runs or one waits for review.
    if (m_submission.isRunning() || m_granted || !m_eligible || !m_own ||
        (m_request && m_request->pending()))
        co_return;
    QPointer self{this};
    AwardsApi* api = &m_api;
    const int medal = m_entry.id;
    const auto start = [api, medal] { return api->submitMedalRequest(medal, QString()); };
    QCoro::Task<MedalRequest> flight = m_submission.run(start);
    rebuild();
    bool ok = false;
    try {
        const MedalRequest stored = co_await std::move(flight);
        if (!self)
            co_return;
        m_request = stored;
        ok = true;
    } catch (const std::exception& e) {
        qCDebug(lcAwards) << "medal request not sent:" << ErrorUtils::errorText(e);
    }
    if (!self)
        co_return;
    AwardsUi::snack(this,
                    ok ? u"تم تقديم الطلب بنجاح — قيد المراجعة"_s : u"حدث خطأ أثناء تقديم الطلب"_s,
                    ok ? QColor() : kDetailRed);
    rebuild();
    Q_EMIT requestFinished(ok);
}

void MedalDetailPage::rebuild() {
    if (m_content) {
        m_body->removeWidget(m_content);
        // Out of the tree at once: a look-up meanwhile finds only the new content.
        m_content->hide();
        m_content->setParent(nullptr);
        m_content->deleteLater();
        m_content = nullptr;
        m_requestButton = nullptr;
    }
    if (m_loading || m_submission.isRunning()) {
        m_content = new LoadingSpinner(32, kDetailRed, 3, this);
        m_body->addWidget(m_content, 1, Qt::AlignCenter);
        return;
    }
    QVBoxLayout* col = nullptr;
    QScrollArea* area = AwardsUi::scroll(this, &col);
    QWidget* inner = area->widget();
    const auto [from, to] = MedalCatalogue::_detailGradientForKey(m_entry.key);
    auto* header = new QFrame(inner);
    header->setObjectName(u"medalHeader"_s);
    header->setStyleSheet(u"QFrame#medalHeader{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,"
                          u"stop:0 %1,stop:1 %2);border-radius:16px;}"_s.arg(
                              from.name(QColor::HexArgb), to.name(QColor::HexArgb)));
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(16, 16, 16, 16);
    auto* picture = new QLabel(header);
    picture->setPixmap(
        MedalCatalogue::picture(m_entry, 64, 56, 34, Qt::white, devicePixelRatioF()));
    h->addWidget(picture);
    auto* texts = new QVBoxLayout;
    texts->addWidget(AwardsUi::label(m_entry.name, header, 20, true, Qt::white));
    auto* d = AwardsUi::label(m_entry.description, header, 13, false, QColor(255, 255, 255, 179));
    d->setMaximumHeight(d->fontMetrics().lineSpacing() * 2 + 2);
    texts->addWidget(d);
    h->addLayout(texts, 1);
    auto* ringCol = new QVBoxLayout;
    auto* ring =
        new ProgressRing(m_overall / 100.0, Qt::white, QColor(255, 255, 255, 61), 5, 72, header);
    ring->setObjectName(u"medalOverallRing"_s);
    ring->setText(roundedPercent(m_overall));
    ringCol->addWidget(ring, 0, Qt::AlignCenter);
    if (m_granted) {
        auto* chip = AwardsUi::label(u"ممنوحة"_s, header, 12, true, Qt::white);
        chip->setObjectName(u"medalGrantedChip"_s);
        AwardsUi::chip(chip, QColor(0x69F0AE), Qt::white);
        ringCol->addWidget(chip, 0, Qt::AlignCenter);
    }
    h->addLayout(ringCol);
    col->addWidget(header);
    col->addWidget(AwardsUi::label(m_entry.description, inner, 14, false,
                                   AppTheme::getTextSecondaryColor(this)));
    col->addWidget(AwardsUi::label(u"الشروط:"_s, inner, 16, true));
    auto* sourceRow = new QHBoxLayout;
    sourceRow->addWidget(AwardsUi::label(u"مصدر الإحصاءات: محلي"_s, inner, 11, false, Qt::gray));
    if (m_updatedAt) {
        auto* when = AwardsUi::label(
            u"آخر تحديث: "_s + QLocale().toString(m_updatedAt->date(), QLocale::ShortFormat) +
                u" "_s + m_updatedAt->toString(u"HH:mm"_s),
            inner, 11, false, Qt::gray);
        when->setObjectName(u"medalUpdatedAt"_s);
        sourceRow->addWidget(when);
    }
    sourceRow->addStretch();
    auto makeRefresh = [this, inner](const QString& name) {
        auto* b = new QPushButton(u"تحديث الآن"_s, inner);
        b->setObjectName(name);
        b->setIcon(Icons::icon(u"refresh"_s, AppTheme::getIconColor(this), 16));
        b->setEnabled(!m_refreshing);
        connect(b, &QPushButton::clicked, this,
                [this] { spawn(_forceRefreshStats(), u"medal statistics"_s); });
        return b;
    };
    sourceRow->addWidget(makeRefresh(u"medalRefreshSmall"_s));
    col->addLayout(sourceRow);
    for (const auto& [metric, threshold] : m_entry.conditions)
        col->addWidget(AwardsUi::label(
            u"- "_s + MedalCatalogue::_humanReadableCondition(metric, threshold), inner, 14));
    col->addWidget(AwardsUi::label(u"كيف تحقق هذا:"_s, inner, 16, true));
    col->addWidget(AwardsUi::label(m_entry.helpText, inner, 14));
    const bool dark = AppTheme::isDark(this);
    for (const QVariantMap& e : m_entries) {
        const double percent = e.value(u"percent"_s).toDouble();
        const qint64 current = qint64(e.value(u"current"_s).toDouble());
        const qint64 required = qint64(e.value(u"required"_s).toDouble());
        col->addWidget(AwardsUi::label(e.value(u"readable"_s).toString(), inner, 13, false,
                                       dark ? QColor(0xB0B3B8) : QColor(0x65676B)));
        auto* line = new QHBoxLayout;
        auto* bar = new QProgressBar(inner);
        bar->setObjectName(u"conditionBar_"_s + e.value(u"key"_s).toString());
        bar->setRange(0, 1000);
        bar->setValue(int(std::min(percent, 100.0) * 10));
        bar->setTextVisible(false);
        bar->setFixedHeight(8);
        const QColor fill = percent >= 100 ? kDetailGreen : kDetailRed;
        bar->setStyleSheet(AwardsUi::barStyle(fill, AppTheme::getBorderColor(this), 4));
        line->addWidget(bar, 1);
        auto* counts = new QVBoxLayout;
        const QString countText = QString::number(current) + u" / "_s + QString::number(required);
        if (current < required) {
            auto* c =
                AwardsUi::label(countText, inner, 12, false, AppTheme::getTextSecondaryColor(this));
            c->setObjectName(u"conditionCounts_"_s + e.value(u"key"_s).toString());
            counts->addWidget(c);
            auto* left = AwardsUi::label(u"يبقى "_s + QString::number(required - current) +
                                             u" ("_s + roundedPercent(percent) + u")"_s,
                                         inner, 11, false, QColor(0xFF9800));
            left->setObjectName(u"conditionLeft_"_s + e.value(u"key"_s).toString());
            counts->addWidget(left);
        } else {
            auto* c = AwardsUi::label(countText, inner, 12, true, kDetailGreen);
            c->setObjectName(u"conditionCounts_"_s + e.value(u"key"_s).toString());
            counts->addWidget(c);
        }
        line->addLayout(counts);
        col->addLayout(line);
    }
    if (!m_entries.isEmpty()) {
        auto* overall =
            AwardsUi::label(u"التقدم الإجمالي: "_s + roundedPercent(m_overall), inner, 14, true);
        overall->setObjectName(u"medalOverall"_s);
        col->addWidget(overall);
    }
    if (m_request) {
        QString status;
        if (m_request->pending())
            status = u"طلبك قيد المراجعة"_s;
        else if (m_request->status == u"approved"_s)
            status = u"تمت الموافقة على طلبك"_s;
        else
            status = u"رُفض طلبك"_s +
                     (m_request->reason.isEmpty() ? QString() : u": "_s + m_request->reason) +
                     u" — يمكنك الطلب مرة أخرى"_s;
        auto* s = AwardsUi::label(status, inner, 13, true,
                                  m_request->pending()                 ? QColor(0xFF9800)
                                  : m_request->status == u"approved"_s ? kDetailGreen
                                                                       : kDetailRed);
        s->setObjectName(u"medalRequestStatus"_s);
        col->addWidget(s);
    }
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(makeRefresh(u"medalRefresh"_s));
    const bool pending = m_request && m_request->pending();
    QString label;
    if (m_granted)
        label = u"الميدالية مُنحت"_s;
    else if (pending)
        label = u"قيد المراجعة"_s;
    else if (m_eligible)
        label = u"تقديم طلب"_s;
    else
        label = u"غير مستوفي للشروط"_s;
    m_requestButton = new QPushButton(label, inner);
    m_requestButton->setObjectName(u"medalRequest"_s);
    const bool enabled = m_own && m_eligible && !m_granted && !pending && !m_submission.isRunning();
    m_requestButton->setEnabled(enabled);
    AwardsUi::filledButton(m_requestButton,
                           enabled ? kDetailRed : AppTheme::getTextSecondaryColor(this), Qt::white,
                           8);
    connect(m_requestButton, &QPushButton::clicked, this,
            [this] { spawn(_submitRequest(), u"medal request"_s); });
    buttons->addWidget(m_requestButton, 1);
    col->addLayout(buttons);
    col->addStretch();
    m_content = area;
    m_body->addWidget(m_content, 1);
}

} // namespace halvio
