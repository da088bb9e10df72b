#include "enginefixture.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

using namespace EngineTest;

// Stations that go away while they play: the engine reopens the same
// entry by itself for as long as the channel stays chosen, one attempt at a
// time, and stops at once when the listener moves on.
class TestReconnect : public QObject
{
    Q_OBJECT

    ToneDetector detector;
    StreamServer server, other;
    std::unique_ptr<MediaEngine> engine;
    const QList<double> tones{520, 940};

    void playStation()
    {
        detector.reset();
        engine->setURL(server.url("/live"));
        QVERIFY2(detector.waitForTone(520, tones, 8000), qPrintable(engine->statusText()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(server.listen());
        QVERIFY(other.listen());
        server.addStream("/live", 520);
        other.addStream("/other", 940);
        MediaEngine::setDefaultOptions(quietOptions(detector, 2000));
        engine = std::make_unique<MediaEngine>();
    }

    void cleanupTestCase()
    {
        engine->shutdown(2000);
        engine.reset();
    }

    void soundReturnsAfterTheStationCameBack()
    {
        playStation();
        const int before = server.requests("/live");
        LatenessProbe probe;
        probe.start();
        QElapsedTimer down;
        down.start();
        server.goDownFor(2000);
        QTRY_COMPARE_WITH_TIMEOUT(engine->status(), MediaEngine::Status::Reconnecting, 5000);
        QVERIFY2(engine->statusText().startsWith(QStringLiteral("Reconectando…")),
                 qPrintable(engine->statusText()));
        detector.reset();
        QVERIFY2(detector.waitForTone(520, tones, 12000), qPrintable(engine->statusText()));
        qInfo("sound again %lld ms after the station went down for 2 s", down.elapsed());
        QTRY_COMPARE_WITH_TIMEOUT(engine->status(), MediaEngine::Status::Playing, 5000);
        QCOMPARE(engine->currentEntry(), server.url("/live"));
        // Attempts while the port refused, then the one that played; each
        // start now takes one connection.
        QVERIFY(server.requests("/live") - before >= 1);
        QCOMPARE(server.openConnections("/live"), 1);
        const QString stall = probe.stopAndJudge();
        QVERIFY2(stall.isEmpty(), qPrintable(stall));
    }

    void aStationBackButSilentIsTriedAgain()
    {
        playStation();
        // The station takes the connection back at once, answers, and
        // sends nothing: that attempt must give way to the next.
        server.addStream("/live", {.toneHz = 520, .delivery = StreamServer::Delivery::Mute});
        const int before = server.requests("/live");
        server.closeAll();
        QTRY_VERIFY_WITH_TIMEOUT(server.requests("/live") > before, 5000);
        QTest::qWait(3000);  // past the open time-out
        server.addStream("/live", 520);
        detector.reset();
        QVERIFY2(detector.waitForTone(520, tones, 15000), qPrintable(engine->statusText()));
        QTRY_COMPARE_WITH_TIMEOUT(engine->status(), MediaEngine::Status::Playing, 5000);
    }

    void switchingAwayCancelsAtOnce()
    {
        playStation();
        server.goDownFor(30000);
        QTRY_COMPARE_WITH_TIMEOUT(engine->status(), MediaEngine::Status::Reconnecting, 5000);
        detector.reset();
        engine->setURL(other.url("/other"));
        QVERIFY(detector.waitForTone(940, tones, 8000));
        const int requests = server.requests();
        server.goDownFor(0);  // back at once: nobody may come
        QTest::qWait(4000);
        QCOMPARE(server.requests(), requests);
        QCOMPARE(engine->status(), MediaEngine::Status::Playing);
    }

    void stopCancelsAtOnce()
    {
        playStation();
        server.goDownFor(30000);
        QTRY_COMPARE_WITH_TIMEOUT(engine->status(), MediaEngine::Status::Reconnecting, 5000);
        engine->stop();
        QTRY_COMPARE(engine->status(), MediaEngine::Status::Stopped);
        const int requests = server.requests();
        server.goDownFor(0);
        QTest::qWait(4000);
        QCOMPARE(server.requests(), requests);
        QCOMPARE(engine->status(), MediaEngine::Status::Stopped);
    }

    void attemptsAreCountedOnceEachAtTheirPace()
    {
        playStation();
        // Each attempt as the engine announces it; a failed attempt must
        // not leave a time-out that fires during the next wait, counts a
        // failure of its own and skips an attempt.
        QList<int> attempts;
        connect(engine->engine(), &EngineService::statusChanged, this,
                [&](Engine::Status status, Engine::Reason, int detail) {
                    if (status == Engine::Status::Reconnecting
                        && (attempts.isEmpty() || attempts.last() != detail))
                        attempts << detail;
                });
        const quint16 port = server.port();
        server.goDownFor(60000);
        // Once the engine waits for its first attempt (libVLC's own, at
        // once, found the port closed), the station is back on its port,
        // takes each connection and hangs up at once: every attempt fails
        // fast with an error, and is counted.
        QTRY_VERIFY_WITH_TIMEOUT(!attempts.isEmpty(), 10000);
        QTcpServer refusing;
        QVERIFY(refusing.listen(QHostAddress::LocalHost, port));
        int connections = 0;
        connect(&refusing, &QTcpServer::newConnection, this, [&] {
            while (QTcpSocket *s = refusing.nextPendingConnection()) {
                ++connections;
                s->abort();
                s->deleteLater();
            }
        });
        QTRY_VERIFY_WITH_TIMEOUT(attempts.size() >= 4, 30000);
        engine->stop();
        disconnect(engine->engine(), &EngineService::statusChanged, this, nullptr);
        refusing.close();
        server.goDownFor(0);
        const int first = attempts.first();
        QCOMPARE(attempts.mid(0, 4), QList<int>({first, first + 1, first + 2, first + 3}));
        // The last one announced was still waiting; each before it came.
        QCOMPARE(connections, 3);
    }

    void aStationThatKeepsHangingUpIsGivenUp()
    {
        // An overloaded server shedding its listeners: a second of sound,
        // then the connection closes, every time. libVLC itself opens such
        // a station again, at once, without a word to the engine.
        server.addStream("/shedding", {.toneHz = 520, .dropAfterMs = 1000});
        const int before = server.requests("/shedding");
        QElapsedTimer clock;
        clock.start();
        engine->setURL(server.url("/shedding"));
        QTRY_VERIFY2_WITH_TIMEOUT(engine->status() == MediaEngine::Status::Failed,
                                  qPrintable(engine->statusText()), 60000);
        const qint64 gaveUpAfter = clock.elapsed();
        const int requests = server.requests("/shedding") - before;
        qInfo("given up after %lld ms and %d requests", gaveUpAfter, requests);
        QCOMPARE(engine->reason(), MediaEngine::Reason::ConnectionLost);
        QCOMPARE(engine->statusText(), QStringLiteral("A conexão com a estação foi perdida"));
        // A handful of attempts, not one a second for as long as the
        // channel stays chosen.
        QVERIFY2(requests >= 3 && requests <= 8, qPrintable(QString::number(requests)));
        // Given up means nobody comes any more.
        QTest::qWait(3000);
        QCOMPARE(server.requests("/shedding") - before, requests);
        QCOMPARE(server.openConnections("/shedding"), 0);
        // Chosen again, it is tried afresh.
        detector.reset();
        engine->setURL(server.url("/shedding"));
        QVERIFY2(detector.waitForTone(520, tones, 8000), qPrintable(engine->statusText()));
        engine->stop();
    }

    void oneConnectionPerStart()
    {
        const int before = server.requests("/live");
        playStation();
        QTest::qWait(1000);
        QCOMPARE(server.requests("/live") - before, 1);
    }
};

QTEST_MAIN(TestReconnect)
#include "test_reconnect.moc"
