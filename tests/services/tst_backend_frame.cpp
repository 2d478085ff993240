/*
 * Checks what every backend call rests on: building endpoint URLs from the configured base and
 * deciding when a URL may carry credentials. It also covers assembling request headers with a
 * device id made once and kept in the Store, recognising a device sign-out reply and acting on it
 * once, and registering this device's login. BackendFixture supplies a fake backend and, unless
 * built with false, a signed-in user whose token shows in the Authorization header.
 */
#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/auth_service.h"
#include "services/device_api.h"
#include "services/device_eviction.h"
#include "services/root_reset.h"
#include "helpers/student_identity.h"
#include "store/json_codec.h"
#include "support/backend_fixture.h"

#include <QCoroTimer>
#include <QTest>

using namespace std::chrono_literals;

class TestBackendFrame : public QObject {
    Q_OBJECT
private slots:
    void endpointAndConfiguration()
    {
        // The endpoint is the base with the path appended. After a reset, the built-in base counts
        // as unconfigured.
        ApiConfig::setBaseUrlForTesting("https://api.example.org");
        QCOMPARE(ApiConfig::endpoint("/api/me/progress").toString(), QString("https://api.example.org/api/me/progress"));
        QVERIFY(ApiConfig::isConfigured());
        ApiConfig::resetForTesting();
        QVERIFY(!ApiConfig::isConfigured());   // the built-in placeholder
    }

    // Credentials go over https to any host. Over plain http they go only to loopback: any 127.x
    // address, ::1, a v4-mapped loopback address or localhost. A host name that merely starts like
    // a loopback address is refused, as are a LAN address and any other scheme.
    void credentialsOnlyOverSafeTransport_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://api.example.org/x" << true;
        QTest::newRow("http remote") << "http://api.example.org/x" << false;
        QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/x" << true;
        QTest::newRow("http loopback v6") << "http://[::1]:8080/x" << true;
        QTest::newRow("http loopback v4 range") << "http://127.8.9.10/x" << true;
        QTest::newRow("http loopback v4 in v6") << "http://[::ffff:127.0.0.1]/x" << true;
        QTest::newRow("http v4 in v6 lan") << "http://[::ffff:192.168.1.4]/x" << false;
        QTest::newRow("http name like loopback") << "http://127.0.0.1.example.org/x" << false;
        QTest::newRow("http localhost") << "http://localhost/x" << true;
        QTest::newRow("http lan") << "http://192.168.1.4/x" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/x" << false;
    }
    void credentialsOnlyOverSafeTransport()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(BackendHttp::mayCarryCredentials(QUrl(url)), allowed);
    }

    void headersInOrderAndDeviceIdentityMadeOnce()
    {
        BackendFixture f;
        QVERIFY(!Store::contains(StoreKeys::kDeviceIdentityId));
        const auto headers = QCoro::waitFor(AuthHeaders::build());
        QVERIFY(headers);
        const QString id = Store::get(StoreKeys::kDeviceIdentityId).toText();
        // The device id is 32 lowercase hex characters, written to the Store the first time
        // headers are built.
        QVERIFY(QRegularExpression("^[0-9a-f]{32}$").match(id).hasMatch());
        const HeaderList expected{{"Content-Type", "application/json"},
                                  {"Accept", "application/json"},
                                  {"Authorization", "Bearer token-uid-1"},
                                  {"X-Device-Id", id.toLatin1()}};
        QCOMPARE(*headers, expected);
        // Clearing the cached identity makes id() read the stored value back instead of making
        // another. generate itself gives a new value on each call.
        DeviceIdentity::resetForTesting();
        QCOMPARE(DeviceIdentity::id(), id);   // read back from the store, not made again
        QVERIFY(DeviceIdentity::generate() != DeviceIdentity::generate());
    }

    void noHeadersWhenSignedOutOrTransportUnsafe()
    {
        BackendFixture f(false);
        QVERIFY(!QCoro::waitFor(AuthHeaders::build()));
        f.signIn();
        // When signed in but with a plain http base on a remote host, no headers are built, so the
        // token is not sent.
        ApiConfig::setBaseUrlForTesting("http://api.example.org");
        QVERIFY(!QCoro::waitFor(AuthHeaders::build()));
    }

    // Only a 401 whose body is a JSON object with error device_signed_out evicts. A missing or
    // null message shows the built-in text, and any text, even empty, is shown as sent. A message
    // of another type means no eviction.
    void checkResponse_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("evicted");
        QTest::addColumn<QString>("shown");
        const QString builtIn = QString::fromUtf8(DeviceEviction::kDefaultMessage);
        QTest::newRow("other status") << 403 << QByteArray(R"({"error":"device_signed_out"})") << false << QString();
        QTest::newRow("not json") << 401 << QByteArray("nope") << false << QString();
        QTest::newRow("json list") << 401 << QByteArray("[1]") << false << QString();
        QTest::newRow("unauthenticated") << 401 << QByteArray(R"({"error":"unauthenticated"})") << false << QString();
        QTest::newRow("no message") << 401 << QByteArray(R"({"error":"device_signed_out"})") << true << builtIn;
        QTest::newRow("null message") << 401 << QByteArray(R"({"error":"device_signed_out","message":null})") << true << builtIn;
        QTest::newRow("server text") << 401 << QByteArray(R"({"error":"device_signed_out","message":"Bye"})") << true << "Bye";
        QTest::newRow("empty text") << 401 << QByteArray(R"({"error":"device_signed_out","message":""})") << true << "";
        QTest::newRow("message not text") << 401 << QByteArray(R"({"error":"device_signed_out","message":5})") << false << QString();
        // Read on the window's thread, so only a body of the answer's own size is read.
        const QByteArray padding = ",\"pad\":\"" + QByteArray(64 * 1024, 'x') + "\"}";
        QTest::newRow("a body of pages") << 401 << QByteArray(R"({"error":"device_signed_out")") + padding << false << QString();
    }
    void checkResponse()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, evicted);
        QFETCH(QString, shown);
        BackendFixture f;
        QStringList dialogs;
        int resets = 0;
        // The presenter records each dialog's text and the role gate counts resets, so each case
        // sees exactly what an eviction set off.
        DeviceEviction::setDialogPresenter([&](QString text) -> QCoro::Task<> { dialogs << text; co_return; });
        RootReset::setToRoleGate([&] { ++resets; });
        QCOMPARE(DeviceEviction::checkResponse(HttpResponse{status, body}), evicted);
        // The reset lands after checkResponse has returned, so it is awaited with QTRY.
        QTRY_COMPARE(resets, evicted ? 1 : 0);
        QCOMPARE(AuthService::isSignedIn(), !evicted);
        if (evicted) {
            QCOMPARE(dialogs, QStringList{shown});
        } else {
            QVERIFY(dialogs.isEmpty());
        }
    }

    // Two evictions while the first dialog is still up give one dialog and one reset, even though
    // each checkResponse reports true.
    void twoCloseEvictionsGiveOneDialogAndOneReset()
    {
        BackendFixture f;
        int dialogs = 0, resets = 0;
        DeviceEviction::setDialogPresenter([&](QString) -> QCoro::Task<> {
            ++dialogs;
            co_await QCoro::sleepFor(50ms);   // the dialog stays up a while
        });
        RootReset::setToRoleGate([&] { ++resets; });
        const HttpResponse evicting{401, R"({"error":"device_signed_out"})"};
        QVERIFY(DeviceEviction::checkResponse(evicting));
        QVERIFY(DeviceEviction::checkResponse(evicting));
        QTRY_COMPARE(resets, 1);
        // Waiting past the dialog's 50 ms shows that no late second dialog or reset follows.
        QTest::qWait(100);
        QCOMPARE(dialogs, 1);
        QCOMPARE(resets, 1);
        // Once handled, a later eviction is handled again.
        f.signIn();
        QVERIFY(DeviceEviction::checkResponse(evicting));
        QTRY_COMPARE(resets, 2);
    }

    void deviceRegistrationBody()
    {
        BackendFixture f;
        // The backend answers the registration with an eviction reply, which registerLogin is
        // expected not to act on.
        f.backend.on("POST", "/api/me/devices/register", FakeBackend::json(401, R"({"error":"device_signed_out"})"));
        QCoro::waitFor(DeviceApi::registerLogin());
        const auto sent = f.backend.requests("POST", "/api/me/devices/register");
        QCOMPARE(sent.size(), 1);
        // The body names the device id and a fixed label.
        const ValueMap expected{{"device_id", DeviceIdentity::id()}, {"label", "Windows PC"}};
        QCOMPARE(store::parseJson(sent.first().body)->toMap(), expected);
        QCOMPARE(sent.first().header("Authorization"), QByteArray("Bearer token-uid-1"));
        QVERIFY(AuthService::isSignedIn());   // its answer is not read
    }

    void deviceRegistrationAbandonedAtItsDeadline()
    {
        BackendFixture f;
        f.backend.on("POST", "/api/me/devices/register", FakeBackend::never());
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(DeviceApi::registerLogin());
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(f.backend.requests().size(), 1);
        // The call should end near its scaled deadline: no more than 20 ms early and under two
        // seconds late.
        const qint64 deadlineMs = BackendHttp::scaledDeadline(DeviceApi::kDeadline).count();
        QVERIFY2(elapsed >= deadlineMs - 20 && elapsed < deadlineMs + 2000, qPrintable(QString::number(elapsed)));
    }

    // registerLogin sends no request when signed out, nor when signed in with the base
    // unconfigured.
    void deviceRegistrationSendsNothingWhenUnconfiguredOrSignedOut()
    {
        BackendFixture f(false);
        QCoro::waitFor(DeviceApi::registerLogin());
        f.signIn();
        f.unconfigure();
        QVERIFY(!ApiConfig::isConfigured());
        QCoro::waitFor(DeviceApi::registerLogin());
        QVERIFY(f.backend.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestBackendFrame)
#include "tst_backend_frame.moc"
