/*
 * Exercises AppUpdateService: comparing version numbers, reading the installed version from
 * AppVersion, turning backend replies into update-check outcomes, cleaning the offered download
 * address and notes, keeping the last found update when a check fails, and limiting how often the
 * update prompt appears. Fixture sets the product version to 1.0.3+4 and builds a BackendFixture
 * with false; its destructor restores the built-in version and resets the service, so no test sees
 * the update found by another.
 */
#include "helpers/student_identity.h"
#include "platform/app_version.h"
#include "services/app_update_service.h"
#include "store/store.h"
#include "support/backend_fixture.h"
#include "support/fake_clock.h"
#include "support/task_outcome.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(UpdateCheckOutcome)

namespace {
const QString kPath = QStringLiteral("/api/app-version");

// latest is inserted as raw JSON, so callers quote string versions themselves; extra must begin
// with a comma when it adds more fields to the windows object.
QByteArray windowsReply(const QByteArray &latest, const QByteArray &extra = {})
{
    return "{\"windows\":{\"latest_version\":" + latest + extra + "}}";
}

struct Fixture {
    Fixture() : backend(false) { AppVersion::setProductVersionForTesting(QStringLiteral("1.0.3+4")); }
    ~Fixture()
    {
        AppVersion::setProductVersionForTesting(std::nullopt);
        AppUpdateService::resetForTesting();
    }
    // Registers the reply for the version path, runs checkNow to completion and dereferences its
    // value.
    UpdateCheck check(const FakeBackend::Reply &reply)
    {
        backend.backend.on("GET", kPath, reply);
        return *runTask(AppUpdateService::checkNow()).value;
    }
    BackendFixture backend;
};
} // namespace

class TestAppUpdateService : public QObject {
    Q_OBJECT
private slots:
    // Versions compare part by part as whole numbers, so 10 beats 9, and a missing part counts as
    // zero, which makes 1.0 equal to 1.0.0.
    void versionsCompareByWholeNumberParts_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("installed");
        QTest::addColumn<bool>("newer");
        QTest::newRow("two digits beat one") << "1.0.10" << "1.0.9" << true;
        QTest::newRow("minor beats patch") << "1.1" << "1.0.3" << true;
        QTest::newRow("missing parts are zeros") << "1.0" << "1.0.0" << false;
        QTest::newRow("equal") << "1.0.3" << "1.0.3" << false;
        QTest::newRow("older") << "1.0.2" << "1.0.3" << false;
        // The first part "v2" does not read as a number and counts as 0, so 0.0 is not newer than
        // 1.0.3.
        QTest::newRow("a letter reads as zero") << "v2.0" << "1.0.3" << false;
        QTest::newRow("nothing installed") << "0.0.1" << "" << true;
        // Everything from the plus sign on is ignored, so 1.0.3+9 equals 1.0.3, while 1.0.4+5 is
        // newer.
        QTest::newRow("build part is not compared") << "1.0.4+5" << "1.0.3" << true;
        QTest::newRow("only a build apart") << "1.0.3+9" << "1.0.3" << false;
    }
    void versionsCompareByWholeNumberParts()
    {
        QFETCH(QString, latest);
        QFETCH(QString, installed);
        QFETCH(bool, newer);
        QCOMPARE(AppUpdateService::isNewer(latest, installed), newer);
    }

    void installedVersionIsTheProductVersionBeforeThePlus()
    {
        QCOMPARE(AppVersion::installed(), QStringLiteral(KORVANI_VERSION_TEXT).section(u'+', 0, 0));
        AppVersion::setProductVersionForTesting(QStringLiteral("1.0.3+4"));
        QCOMPARE(AppVersion::installed(), QString("1.0.3"));
        QCOMPARE(AppVersion::buildNumber(), QString("4"));
        // An empty product version leaves both the installed version and the build number empty;
        // nullopt goes back to the built-in version text.
        AppVersion::setProductVersionForTesting(QString());
        QCOMPARE(AppVersion::installed(), QString());
        QCOMPARE(AppVersion::buildNumber(), QString());
        AppVersion::setProductVersionForTesting(std::nullopt);
    }

    void notConfiguredFailsWithoutTraffic()
    {
        Fixture f;
        f.backend.unconfigure();
        const UpdateCheck check = f.check(FakeBackend::json(200, windowsReply("\"9.0.0\"")));
        QCOMPARE(check.outcome, UpdateCheckOutcome::failed);
        QVERIFY(!check.installedVersion);
        QVERIFY(f.backend.backend.requests().isEmpty());
    }

    // The check sends no authorization, device or content-type header even with a user signed in.
    void asksWithNoHeadersOfItsOwnEvenWhenSignedIn()
    {
        Fixture f;
        f.backend.signIn();
        f.check(FakeBackend::json(200, windowsReply("\"1.0.3\"")));
        const QList<FakeBackend::Request> sent = f.backend.backend.requests("GET", kPath);
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].header("Authorization").isEmpty());
        QVERIFY(sent[0].header("X-Device-Id").isEmpty());
        QVERIFY(sent[0].header("Content-Type").isEmpty());
    }

    // Replies with a missing, null or empty version count as up to date. An HTTP error still
    // reports the installed version, while a body that is not a JSON object, has a non-object
    // windows field or is about 100 KB long fails without it. A bare number such as 2 is read as
    // version 2, which is newer.
    void repliesGiveOutcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<UpdateCheckOutcome>("outcome");
        QTest::addColumn<bool>("installedKnown");
        QTest::newRow("same version") << 200 << windowsReply("\"1.0.3\"") << UpdateCheckOutcome::upToDate << true;
        QTest::newRow("newer") << 200 << windowsReply("\"1.1.0\"") << UpdateCheckOutcome::updateAvailable << true;
        QTest::newRow("newer with a build part") << 200 << windowsReply("\"1.0.4+5\"") << UpdateCheckOutcome::updateAvailable << true;
        QTest::newRow("a number as the version") << 200 << windowsReply("2") << UpdateCheckOutcome::updateAvailable << true;
        QTest::newRow("empty object") << 200 << QByteArray("{}") << UpdateCheckOutcome::upToDate << true;
        QTest::newRow("windows null") << 200 << QByteArray("{\"windows\":null}") << UpdateCheckOutcome::upToDate << true;
        QTest::newRow("version null") << 200 << windowsReply("null") << UpdateCheckOutcome::upToDate << true;
        QTest::newRow("version empty") << 200 << windowsReply("\"\"") << UpdateCheckOutcome::upToDate << true;
        QTest::newRow("server error") << 500 << QByteArray("{}") << UpdateCheckOutcome::failed << true;
        QTest::newRow("not found") << 404 << QByteArray() << UpdateCheckOutcome::failed << true;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << UpdateCheckOutcome::failed << false;
        QTest::newRow("a list") << 200 << QByteArray("[]") << UpdateCheckOutcome::failed << false;
        QTest::newRow("windows not an object") << 200 << QByteArray("{\"windows\":\"1.2\"}") << UpdateCheckOutcome::failed << false;
        QTest::newRow("far too large") << 200 << windowsReply("\"9.0\"", ",\"release_notes\":\"" + QByteArray(100000, 'x') + "\"")
                                       << UpdateCheckOutcome::failed << false;
    }
    void repliesGiveOutcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(UpdateCheckOutcome, outcome);
        QFETCH(bool, installedKnown);
        Fixture f;
        const UpdateCheck check = f.check(FakeBackend::json(status, body));
        QCOMPARE(check.outcome, outcome);
        QCOMPARE(check.installedVersion.has_value(), installedKnown);
        if (installedKnown) QCOMPARE(*check.installedVersion, QString("1.0.3"));
        QCOMPARE(check.update.has_value(), outcome == UpdateCheckOutcome::updateAvailable);
        // After every check, the available notifier holds exactly the update that check returned.
        QCOMPARE(AppUpdateService::available().value(), check.update);
    }

    void noAnswerFailsWithoutTheInstalledVersion()
    {
        Fixture f;
        const UpdateCheck check = f.check(FakeBackend::never());
        QCOMPARE(check.outcome, UpdateCheckOutcome::failed);
        QVERIFY(!check.installedVersion);
    }

    // The latest version keeps its build part, while the download address and the release notes
    // are trimmed of surrounding spaces.
    void theUpdateKeepsTheVersionTextAndCleansItsFields()
    {
        Fixture f;
        const UpdateCheck check = f.check(FakeBackend::json(
            200, windowsReply("\"1.0.4+5\"", ",\"download_url\":\"  https://downloads.example.com/setup.exe \",\"release_notes\":\"  Faster quizzes.  \"")));
        QVERIFY(check.update);
        QCOMPARE(check.update->latestVersion, QString("1.0.4+5"));
        QCOMPARE(check.update->installedVersion, QString("1.0.3"));
        QCOMPARE(check.update->downloadUrl, std::optional<QString>("https://downloads.example.com/setup.exe"));
        QCOMPARE(check.update->releaseNotes, std::optional<QString>("Faster quizzes."));
    }

    // Each row is an address that must not be offered: blank, null, plain http, a file, a script,
    // or https with no host; the update itself is still reported.
    void onlyAnHttpsAddressIsOffered_data()
    {
        QTest::addColumn<QByteArray>("url");
        QTest::newRow("two spaces") << QByteArray("\"  \"");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("plain http") << QByteArray("\"http://downloads.example.com/setup.exe\"");
        QTest::newRow("a file") << QByteArray("\"file:///C:/Windows/System32/calc.exe\"");
        QTest::newRow("a script") << QByteArray("\"javascript:alert(1)\"");
        QTest::newRow("no host") << QByteArray("\"https:///setup.exe\"");
    }
    void onlyAnHttpsAddressIsOffered()
    {
        QFETCH(QByteArray, url);
        Fixture f;
        const UpdateCheck check = f.check(FakeBackend::json(200, windowsReply("\"1.1.0\"", ",\"download_url\":" + url)));
        QCOMPARE(check.outcome, UpdateCheckOutcome::updateAvailable);
        QVERIFY(!check.update->downloadUrl);
        QVERIFY(!check.update->releaseNotes);
    }

    // A failing check leaves the earlier update in place and emits no changed signal; only an
    // up-to-date answer clears it.
    void aFailedCheckKeepsTheUpdateFoundBefore()
    {
        Fixture f;
        f.check(FakeBackend::json(200, windowsReply("\"1.1.0\"")));
        QVERIFY(AppUpdateService::available().value());
        QSignalSpy changed(&AppUpdateService::available(), &AvailableUpdateNotifier::changed);
        f.check(FakeBackend::json(500, "{}"));
        QCOMPARE(AppUpdateService::available().value()->latestVersion, QString("1.1.0"));
        QCOMPARE(changed.size(), 0);
        f.check(FakeBackend::json(200, windowsReply("\"1.0.3\"")));
        QVERIFY(!AppUpdateService::available().value());
    }

    // The prompt returns after 259200 seconds, which is three days: one millisecond short it stays
    // hidden, and at exactly three days it shows again. A different version can prompt at once.
    void promptsAtMostOncePerVersionEveryThreeDays()
    {
        TempStore store;
        FakeClock clock;
        QVERIFY(AppUpdateService::shouldPrompt("1.1.0"));
        QVERIFY(AppUpdateService::markPrompted("1.1.0"));
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kUpdatePromptVersion)).toText(), QString("1.1.0"));
        QCOMPARE(Store::get(QString::fromLatin1(StoreKeys::kUpdatePromptAt)).toInt(), Clock::nowMs());
        QVERIFY(!AppUpdateService::shouldPrompt("1.1.0"));
        QVERIFY(AppUpdateService::shouldPrompt("1.1.1"));
        clock.advance(259200LL * 1000 - 1);
        QVERIFY(!AppUpdateService::shouldPrompt("1.1.0"));
        clock.advance(1);
        QVERIFY(AppUpdateService::shouldPrompt("1.1.0"));
        // A showing in the future (the clock was set back) counts as recent.
        QVERIFY(AppUpdateService::markPrompted("1.1.0"));
        // Moving the clock back an hour puts the stored showing in the future, which counts as
        // recent and suppresses the prompt.
        clock.advance(-3600 * 1000);
        QVERIFY(!AppUpdateService::shouldPrompt("1.1.0"));
        // A time that is not a whole number asks again.
        Store::put(QString::fromLatin1(StoreKeys::kUpdatePromptAt), Value(QStringLiteral("yesterday")));
        QVERIFY(AppUpdateService::shouldPrompt("1.1.0"));
    }
};

QTEST_MAIN(TestAppUpdateService)
#include "tst_app_update_service.moc"
