/*
 * Serves a small fixed set of pages and surahs, generated audio and prayer times over HTTP, with
 * faults chosen by the edition in the path. listen starts a thread and builds the server on it
 * through setUp; handlers then run there one after another. pageReply and surahReply build the
 * JSON from one constant table, and the respond lambda decides how that body is sent or spoiled.
 * Both can also be called directly, to compare with what a client received. The destructor takes
 * the server down on the thread that made it.
 */
#include "backend/tools_service/tools_stand_in.h"

#include <QDataStream>
#include <QHostAddress>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QHttpServerResponse>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QThread>
#include <QtEndian>

#include <cmath>
#include <numbers>

using namespace Qt::StringLiterals;

namespace halvio::toolsservice {

namespace {

// number counts through the whole text and names the audio file; numberInSurah restarts at 1. The
// first ayah of surah 2 is 8 and 1, because surah 1 has seven.
struct Ayah {
    int number;
    int numberInSurah;
    const char16_t* text;
};

// One page per surah entry, so all ayahs listed in an entry must lie on that page.
struct Surah {
    int number;
    const char16_t* name;
    int page;
    QList<Ayah> ayahs;
};

// Built on first use and constant afterwards. Initialising a local static is thread-safe, which
// matters because the caller's thread and the server's may both ask for it.
const QList<Surah>& surahs() {
    static const QList<Surah> list{
        {1,
         u"سورة الفاتحة",
         1,
         {{1, 1, u"بِسْمِ اللَّهِ الرَّحْمَٰنِ الرَّحِيمِ"},
          {2, 2, u"الْحَمْدُ لِلَّهِ رَبِّ الْعَالَمِينَ"},
          {3, 3, u"الرَّحْمَٰنِ الرَّحِيمِ"},
          {4, 4, u"مَالِكِ يَوْمِ الدِّينِ"},
          {5, 5, u"إِيَّاكَ نَعْبُدُ وَإِيَّاكَ نَسْتَعِينُ"},
          {6, 6, u"اهْدِنَا الصِّرَاطَ الْمُسْتَقِيمَ"},
          {7, 7, u"صِرَاطَ الَّذِينَ أَنْعَمْتَ عَلَيْهِمْ غَيْرِ الْمَغْضُوبِ عَلَيْهِمْ وَلَا الضَّالِّينَ"}}},
        // Only the first page of Al-Baqarah: enough to cross from page 1 to page 2.
        {2,
         u"سورة البقرة",
         2,
         {{8, 1, u"الم"},
          {9, 2, u"ذَٰلِكَ الْكِتَابُ لَا رَيْبَ ۛ فِيهِ ۛ هُدًى لِّلْمُتَّقِينَ"},
          {10, 3, u"الَّذِينَ يُؤْمِنُونَ بِالْغَيْبِ وَيُقِيمُونَ الصَّلَاةَ وَمِمَّا رَزَقْنَاهُمْ يُنفِقُونَ"},
          {11, 4, u"وَالَّذِينَ يُؤْمِنُونَ بِمَا أُنزِلَ إِلَيْكَ وَمَا أُنزِلَ مِن قَبْلِكَ وَبِالْآخِرَةِ هُمْ يُوقِنُونَ"},
          {12, 5, u"أُولَٰئِكَ عَلَىٰ هُدًى مِّن رَّبِّهِمْ ۖ وَأُولَٰئِكَ هُمُ الْمُفْلِحُونَ"}}},
        {112,
         u"سورة الإخلاص",
         604,
         {{6222, 1, u"قُلْ هُوَ اللَّهُ أَحَدٌ"},
          {6223, 2, u"اللَّهُ الصَّمَدُ"},
          {6224, 3, u"لَمْ يَلِدْ وَلَمْ يُولَدْ"},
          {6225, 4, u"وَلَمْ يَكُن لَّهُ كُفُوًا أَحَدٌ"}}},
        {113,
         u"سورة الفلق",
         604,
         {{6226, 1, u"قُلْ أَعُوذُ بِرَبِّ الْفَلَقِ"},
          {6227, 2, u"مِن شَرِّ مَا خَلَقَ"},
          {6228, 3, u"وَمِن شَرِّ غَاسِقٍ إِذَا وَقَبَ"},
          {6229, 4, u"وَمِن شَرِّ النَّفَّاثَاتِ فِي الْعُقَدِ"},
          {6230, 5, u"وَمِن شَرِّ حَاسِدٍ إِذَا حَسَدَ"}}},
        {114,
         u"سورة الناس",
         604,
         {{6231, 1, u"قُلْ أَعُوذُ بِرَبِّ النَّاسِ"},
          {6232, 2, u"مَلِكِ النَّاسِ"},
          {6233, 3, u"إِلَٰهِ النَّاسِ"},
          {6234, 4, u"مِن شَرِّ الْوَسْوَاسِ الْخَنَّاسِ"},
          {6235, 5, u"الَّذِي يُوَسْوِسُ فِي صُدُورِ النَّاسِ"},
          {6236, 6, u"مِنَ الْجِنَّةِ وَالنَّاسِ"}}},
    };
    return list;
}

// The two fault editions ignore base, so only the audio address in an otherwise normal reply is
// wrong. Any other edition, such as the normal one, gives ayah 8 the path /audio/8.wav on this
// server.
QString audioAddress(const QString& base, const QString& edition, int number) {
    if (edition == u"foreign"_s)
        return u"https://elsewhere.example/audio/%1.mp3"_s.arg(number);
    if (edition == u"file"_s)
        return u"file:///etc/passwd"_s;
    return base + u"/audio/%1.wav"_s.arg(number);
}

// withSurah is set for page replies, where neighbouring ayahs can belong to different surahs; a
// surah reply names its surah once, beside the list.
QJsonObject ayahObject(const Surah& s, const Ayah& a, const QString& base, const QString& edition,
                       bool withSurah) {
    QJsonObject o{{u"number"_s, a.number},
                  {u"numberInSurah"_s, a.numberInSurah},
                  {u"text"_s, QString::fromUtf16(a.text)},
                  {u"page"_s, s.page},
                  {u"sajda"_s, false},
                  {u"audio"_s, audioAddress(base, edition, a.number)}};
    if (withSurah)
        o.insert(u"surah"_s,
                 QJsonObject{{u"number"_s, s.number}, {u"name"_s, QString::fromUtf16(s.name)}});
    return o;
}

QJsonObject wrap(const QJsonArray& ayahs) {
    return QJsonObject{
        {u"code"_s, 200}, {u"status"_s, u"OK"_s}, {u"data"_s, QJsonObject{{u"ayahs"_s, ayahs}}}};
}

QHttpServerResponse json(const QJsonObject& body, int status = 200) {
    return QHttpServerResponse(u"application/json"_s.toUtf8(),
                               QJsonDocument(body).toJson(QJsonDocument::Compact),
                               QHttpServerResponse::StatusCode(status));
}

QHttpServerResponse notFound() {
    return json(QJsonObject{{u"code"_s, 404}, {u"status"_s, u"Not Found"_s}}, 404);
}

} // namespace

ToolsStandIn::ToolsStandIn(QObject* parent)
    : QObject(parent) {}

// Without a call to listen there is no thread and nothing to undo.
ToolsStandIn::~ToolsStandIn() {
    if (!m_thread)
        return;
    // The server belongs to the other thread, so it is deleted there, and the blocking call waits
    // for that. Its handlers use this object and must be gone before the members are.
    QMetaObject::invokeMethod(
        m_context,
        [this] {
            delete m_server;
            m_server = nullptr;
        },
        Qt::BlockingQueuedConnection);
    // The context lives on the thread as well; a deferred delete still pending is carried out as
    // the thread finishes.
    m_context->deleteLater();
    m_thread->quit();
    m_thread->wait();
}

QString ToolsStandIn::baseUrl() const {
    return u"http://127.0.0.1:%1"_s.arg(m_port);
}

// Needs a successful listen first, as the base address carries the bound port.
QJsonObject ToolsStandIn::clientSettings(const QString& edition) const {
    return QJsonObject{{u"quran_url"_s, baseUrl()},
                       {u"edition"_s, edition},
                       {u"audio_hosts"_s, QJsonArray{u"127.0.0.1"_s}},
                       {u"local"_s, true},
                       {u"prayer_url"_s, baseUrl()}};
}

// Collects from every surah on the page: 604 gives 4 + 5 + 6 = 15 ayahs from three surahs. An
// unlisted page gives an empty object, which respond turns into a 404.
QJsonObject ToolsStandIn::pageReply(int page, const QString& edition) const {
    QJsonArray ayahs;
    for (const Surah& s : surahs())
        if (s.page == page)
            for (const Ayah& a : s.ayahs)
                ayahs.append(ayahObject(s, a, baseUrl(), edition, true));
    return ayahs.isEmpty() ? QJsonObject() : wrap(ayahs);
}

QJsonObject ToolsStandIn::surahReply(int surah, const QString& edition) const {
    for (const Surah& s : surahs())
        if (s.number == surah) {
            QJsonArray ayahs;
            for (const Ayah& a : s.ayahs)
                ayahs.append(ayahObject(s, a, baseUrl(), edition, false));
            QJsonObject reply = wrap(ayahs);
            // value returns a copy, so the extended object has to be put back into the reply.
            QJsonObject data = reply.value(u"data"_s).toObject();
            data.insert(u"number"_s, s.number);
            data.insert(u"name"_s, QString::fromUtf16(s.name));
            reply.insert(u"data"_s, data);
            return reply;
        }
    return {};
}

// Builds 16-bit mono samples at 8000 a second behind a plain WAV header. The same number and
// length give the same bytes each time.
QByteArray ToolsStandIn::tone(int ayahNumber, int seconds) {
    const int rate = 8000;
    const int samples = rate * seconds;
    QByteArray wav;
    QDataStream out(&wav, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // Two bytes a sample: 2 seconds are 16000 samples and 32000 bytes.
    const quint32 dataBytes = quint32(samples * 2);
    out.writeRawData("RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 36 bytes of remaining header plus the data,
    // 32036 for 2 seconds.
    out << quint32(36 + dataBytes);
    out.writeRawData("WAVEfmt ", 8);
    // Format chunk: 16 bytes long, PCM, one channel, sample rate, bytes a second, bytes a frame,
    // bits a sample. The integer widths are part of the layout, hence the explicit casts.
    out << quint32(16) << quint16(1) << quint16(1) << quint32(rate) << quint32(rate * 2)
        << quint16(2) << quint16(16);
    out.writeRawData("data", 4);
    out << dataBytes;
    // Twelve pitches from 330 to 550 Hz, 20 apart: ayah 1 gives 350 and ayah 12 is back at 330.
    // Neighbouring ayahs always differ.
    const double pitch = 330.0 + 20.0 * (ayahNumber % 12);
    // The peak of 6000 stays well inside the 16-bit range.
    for (int i = 0; i < samples; ++i)
        out << qint16(6000 * std::sin(2 * std::numbers::pi * pitch * i / rate));
    return wav;
}

quint16 ToolsStandIn::listen(quint16 port) {
    // A later call changes nothing and returns the first call's result, whatever port it asks for.
    if (m_thread)
        return m_port;
    m_thread = std::make_unique<QThread>();
    m_thread->start();
    // Has no parent, because Qt does not move an object with a parent to another thread.
    m_context = new QObject;
    m_context->moveToThread(m_thread.get());
    // Waits until setUp has stored the port, so the value returned next is final. The thread must
    // already be running, or this would never return.
    QMetaObject::invokeMethod(
        m_context, [this, port] { setUp(port); }, Qt::BlockingQueuedConnection);
    return m_port;
}

// Runs on the server's thread, so the server and its sockets belong there.
void ToolsStandIn::setUp(quint16 port) {
    m_server = new QHttpServer;
    // The order of the checks matters: the first three faults apply even to an empty body, while a
    // missing page asked for as late gets its 404 at once.
    const auto respond = [this](const QString& edition, const QJsonObject& body,
                                QHttpServerResponder&& responder) {
        if (edition == u"unavailable"_s) {
            // A page in the body: only the status says the reply is no good.
            responder.write(QJsonDocument(body),
                            QHttpServerResponder::StatusCode::ServiceUnavailable);
            return;
        }
        if (edition == u"notjson"_s) {
            responder.write("<html><body>maintenance</body></html>", "text/html");
            return;
        }
        // Trailing spaces keep the body valid JSON, so size is the only thing wrong with it.
        if (edition == u"huge"_s) {
            QByteArray big = QJsonDocument(body).toJson(QJsonDocument::Compact);
            big.append(QByteArray(50 * 1024 * 1024, ' '));
            responder.write(big, "application/json");
            return;
        }
        if (body.isEmpty()) {
            responder.write(
                QJsonDocument(QJsonObject{{u"code"_s, 404}, {u"status"_s, u"Not Found"_s}}),
                QHttpServerResponder::StatusCode::NotFound);
            return;
        }
        if (edition == u"late"_s) {
            // The client has given up by then; its connection is still an object here.
            QThread::msleep(ulong(m_lateMs));
            responder.write(QJsonDocument(body));
            return;
        }
        responder.write(QJsonDocument(body));
    };
    // respond is captured by value, since setUp has returned long before a request arrives.
    m_server->route(u"/v1/page/<arg>/<arg>"_s,
                    [this, respond](int page, const QString& edition, const QHttpServerRequest&,
                                    QHttpServerResponder&& responder) {
                        respond(edition, pageReply(page, edition), std::move(responder));
                    });
    m_server->route(u"/v1/surah/<arg>/<arg>"_s,
                    [this, respond](int surah, const QString& edition, const QHttpServerRequest&,
                                    QHttpServerResponder&& responder) {
                        respond(edition, surahReply(surah, edition), std::move(responder));
                    });
    m_server->route(u"/audio/<arg>"_s, [this](const QString& file) {
        // Counts every request that reaches this route, including those answered 404 below.
        ++m_audioRequests;
        bool ok = false;
        const int number = QString(file).remove(u".wav"_s).toInt(&ok);
        // Accepts the full range of ayah numbers, not just those in the table, since a tone needs
        // only the number. A name that is not a number leaves ok false.
        if (!ok || number < 1 || number > 6236)
            return notFound();
        return QHttpServerResponse("audio/wav", tone(number));
    });
    m_server->route(u"/v1/timings/<arg>"_s, [](const QString& city) {
        static const QStringList cities{u"Makkah"_s, u"Cairo"_s, u"Riyadh"_s, u"Rabat"_s};
        // The match is exact, including case, and all listed cities get the same times.
        if (!cities.contains(city))
            return notFound();
        const QJsonObject timings{{u"Fajr"_s, u"04:52"_s},    {u"Sunrise"_s, u"06:13"_s},
                                  {u"Dhuhr"_s, u"12:18"_s},   {u"Asr"_s, u"15:32"_s},
                                  {u"Maghrib"_s, u"18:22"_s}, {u"Isha"_s, u"19:52"_s}};
        return json(
            QJsonObject{{u"code"_s, 200},
                        {u"data"_s, QJsonObject{{u"city"_s, city}, {u"timings"_s, timings}}}});
    });
    // Comes after the routes, so no request can arrive before its handler exists; 0 here means
    // listening failed.
    m_port = m_server->listen(QHostAddress::LocalHost, port);
}

} // namespace halvio::toolsservice
