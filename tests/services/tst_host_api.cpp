// Downloading an exam package by host code and uploading the results, against the loopback fake backend.
#include "services/host_api.h"
#include "store/json_codec.h"
#include "support/backend_fixture.h"

#include <QTest>

namespace {
// The smallest package the download accepts in these tests: an exam object, one question and a
// one-entry roster, wrapped in a package member.
const QByteArray kPackage = R"({"package":{"exam":{"id":5,"subject":"Maths"},"questions":[{"id":1}],"roster":[{"id":3,"name":"Esi"}]}})";

// A submission with only id, name and time set. The upload test needs only the entry count and key
// order.
LanSubmission submissionOf(qint64 id)
{
    LanSubmission s;
    s.studentId = id;
    s.studentName = QStringLiteral("Esi");
    s.submittedAt = QDateTime(QDate(2026, 3, 5), QTime(9, 0));
    return s;
}
} // namespace

class TestHostApi : public QObject {
    Q_OBJECT
private slots:
    // The code " abc " is trimmed and upper-cased before it goes into the path, so only the /ABC/
    // route matches. With no user signed in, the request must ask for JSON and carry no
    // Authorization header.
    void theCodeIsTidiedIntoThePath()
    {
        BackendFixture fixture(false);
        fixture.backend.on("GET", QStringLiteral("/api/host/exams/ABC/package"), FakeBackend::json(200, kPackage));
        const HostPackageResult result = QCoro::waitFor(HostApi::downloadPackage(QStringLiteral(" abc ")));
        QVERIFY(result.package);
        QVERIFY(!result.message);
        QCOMPARE(result.package->exam.subject, QStringLiteral("Maths"));
        QCOMPARE(result.package->roster.first().name, QStringLiteral("Esi"));
        const auto sent = fixture.backend.requests();
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Accept"), QByteArray("application/json"));
        QVERIFY(sent.first().header("Authorization").isEmpty());
    }

    // Only 404 gets the not-found text. Any other non-200 status, 201 included, gets the generic
    // download failure. A 200 whose body is not JSON or lacks a readable package object gets the
    // network-error text.
    void downloadFailuresSayWhatHappened_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown code") << 404 << QByteArray("{}") << "Host code not found.";
        QTest::newRow("server error") << 500 << QByteArray("{}") << "Could not download the exam.";
        QTest::newRow("created") << 201 << kPackage << "Could not download the exam.";
        QTest::newRow("no package") << 200 << QByteArray("{}") << "Network error. Connect to the internet and try again.";
        // An exam object with no fields already makes the package unreadable.
        QTest::newRow("package unreadable") << 200 << QByteArray(R"({"package":{"exam":{}}})") << "Network error. Connect to the internet and try again.";
        QTest::newRow("package of another kind") << 200 << QByteArray(R"({"package":[1]})") << "Network error. Connect to the internet and try again.";
        QTest::newRow("not JSON") << 200 << QByteArray("<html>") << "Network error. Connect to the internet and try again.";
    }

    void downloadFailuresSayWhatHappened()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        BackendFixture fixture(false);
        fixture.backend.on("GET", QStringLiteral("/api/host/exams/X1/package"), FakeBackend::json(status, body));
        const HostPackageResult result = QCoro::waitFor(HostApi::downloadPackage(QStringLiteral("x1")));
        QVERIFY(!result.package);
        QCOMPARE(result.message.value_or(QString()), message);
    }

    // A blank code is refused with a prompt, and an upload with no submissions yields no value
    // even with a backend present. After unconfigure, both calls refuse as well. None of these
    // cases may send a request.
    void nothingIsSentWithoutACodeOrABackend()
    {
        BackendFixture fixture(false);
        QCOMPARE(QCoro::waitFor(HostApi::downloadPackage(QStringLiteral("   "))).message.value_or(QString()),
                 QStringLiteral("Enter the host code."));
        QVERIFY(!QCoro::waitFor(HostApi::uploadResults(QStringLiteral("ABC"), {})));
        fixture.unconfigure();
        QCOMPARE(QCoro::waitFor(HostApi::downloadPackage(QStringLiteral("ABC"))).message.value_or(QString()),
                 QStringLiteral("No server configured."));
        QVERIFY(!QCoro::waitFor(HostApi::uploadResults(QStringLiteral("ABC"), {submissionOf(3)})));
        QVERIFY(fixture.backend.requests().isEmpty());
    }

    // Unlike download, upload accepts both 200 and 201. A missing stored member reads as 0. A
    // text-valued stored, the 422 status or a non-object body yields no value.
    void theUploadAnswersWhatTheBackendStored_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<qint64>("stored");   // -1: none
        QTest::newRow("empty object") << 200 << QByteArray("{}") << qint64(0);
        QTest::newRow("stored 3") << 200 << QByteArray(R"({"stored":3})") << qint64(3);
        QTest::newRow("created") << 201 << QByteArray(R"({"stored":1})") << qint64(1);
        QTest::newRow("stored as text") << 200 << QByteArray(R"({"stored":"3"})") << qint64(-1);
        QTest::newRow("refused") << 422 << QByteArray(R"({"stored":3})") << qint64(-1);
        QTest::newRow("not an object") << 200 << QByteArray("[]") << qint64(-1);
    }

    void theUploadAnswersWhatTheBackendStored()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(qint64, stored);
        BackendFixture fixture(false);
        fixture.backend.on("POST", QStringLiteral("/api/host/exams/ABC/results"), FakeBackend::json(status, body));
        // The code is lower case here but the route is /ABC/, so the upload path is normalised the
        // same way as the download path.
        const auto result = QCoro::waitFor(HostApi::uploadResults(QStringLiteral("abc"), {submissionOf(3), submissionOf(4)}));
        QCOMPARE(result.value_or(-1), stored);
        const auto sent = fixture.backend.requests("POST");
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("Content-Type"), QByteArray("application/json"));
        const ValueMap sentBody = store::parseJson(sent.first().body)->toMap();
        const ValueList results = sentBody.value(QStringLiteral("results")).toList();
        QCOMPARE(results.size(), 2);
        // The third member of each sent result must be learnerName, so the name goes out under
        // that key rather than the struct's studentName.
        QCOMPARE(results.first().toMap().keys().at(2), QStringLiteral("learnerName"));
    }
};

QTEST_GUILESS_MAIN(TestHostApi)
#include "tst_host_api.moc"
