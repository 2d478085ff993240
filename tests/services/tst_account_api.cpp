/*
 * Checks AccountApi::deleteAccount against a fake backend, waiting for each result with
 * QCoro::waitFor. It covers how reply statuses map to a deletion, that no request leaves when the
 * fixture is built with false or unconfigured, that a silent backend is given up at the scaled
 * deadline, and that a device_signed_out reply signs the user out without counting as a deletion.
 */
#include "services/account_api.h"
#include "services/api_config.h"
#include "services/auth_service.h"
#include "support/backend_fixture.h"

#include <QElapsedTimer>
#include <QTest>

class TestAccountApi : public QObject {
    Q_OBJECT
private slots:
    // Only 200 and 204 count as a deletion, and 204 needs no body; a 401 whose error is anything
    // other than device_signed_out is just a failure.
    void answers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("200") << 200 << QByteArray("{}") << true;
        QTest::newRow("204") << 204 << QByteArray() << true;
        QTest::newRow("404") << 404 << QByteArray("{}") << false;
        QTest::newRow("500") << 500 << QByteArray("{\"error\":\"boom\"}") << false;
        QTest::newRow("401 other") << 401 << QByteArray("{\"error\":\"unauthenticated\"}") << false;
    }
    void answers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, deleted);
        BackendFixture f;
        f.backend.on("DELETE", "/api/me/account", FakeBackend::json(status, body));
        QCOMPARE(QCoro::waitFor(AccountApi::deleteAccount()), deleted);
        const auto sent = f.backend.requests("DELETE", "/api/me/account");
        QCOMPARE(sent.size(), 1);
        // Each accepted request carries the fixture user's token as a Bearer header, and exactly
        // one request is sent per call.
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer token-uid-1"));
    }

    void nobodySignedInOrNoBackendSendsNothing()
    {
        {
            BackendFixture f(false);
            QVERIFY(!QCoro::waitFor(AccountApi::deleteAccount()));
            QVERIFY(f.backend.requests().isEmpty());
        }
        {
            BackendFixture f;
            f.unconfigure();
            QVERIFY(!QCoro::waitFor(AccountApi::deleteAccount()));
            QVERIFY(f.backend.requests().isEmpty());
        }
    }

    void silentBackendIsAbandonedAtTheDeadline()
    {
        BackendFixture f;
        f.backend.on("DELETE", "/api/me/account", FakeBackend::never());
        QElapsedTimer timer;
        timer.start();
        QVERIFY(!QCoro::waitFor(AccountApi::deleteAccount()));
        // The deadline is kDeadline in seconds times 1000, scaled by the fixture; the call may end
        // 20 ms early from timer granularity and must end within 2 s after it.
        const qint64 deadlineMs = qint64(AccountApi::kDeadline.count() * 1000 * BackendFixture::kDeadlineScale);
        QVERIFY(timer.elapsed() >= deadlineMs - 20);
        QVERIFY(timer.elapsed() < deadlineMs + 2000);
    }

    void deviceSignedOutIsNotADeletion()
    {
        BackendFixture f;
        f.backend.on("DELETE", "/api/me/account", FakeBackend::json(401, "{\"error\":\"device_signed_out\"}"));
        QVERIFY(!QCoro::waitFor(AccountApi::deleteAccount()));
        // Waiting is needed because the sign-out triggered by device_signed_out finishes after
        // deleteAccount has already returned false.
        QTRY_VERIFY(!AuthService::currentUser());   // the device-limit handling signed the user out
    }
};

QTEST_MAIN(TestAccountApi)
#include "tst_account_api.moc"
