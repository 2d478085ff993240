/*
 * Tests the certificate service against a temporary store with a pinned clock. It covers awarding
 * certificates from a readiness map, refusing subjects that are not ready, reading stored records
 * that have missing or unreadable fields, the form of certificate identifiers, and buying and
 * choosing certificate styles with points. The helpers block on the service's coroutines with
 * QCoro::waitFor, so each check runs in order for the user "Ama". init pins the clock to 10:00 on
 * 1 June 2025 before every test and cleanup releases it, so stored timestamps are predictable.
 */
#include "services/certificate_service.h"
#include "services/game_progress_service.h"
#include "support/temp_store.h"
#include "ui/clock.h"

#include <QCoroTask>
#include <QRegularExpression>
#include <QTest>

namespace {
const QString kAma = QStringLiteral("Ama");

// Runs checkAndCertify to completion and returns the subject it certified, or nullopt when it
// awarded nothing.
std::optional<QString> certify(const CertificateReadinessMap &readiness)
{
    return QCoro::waitFor(CertificateService::checkAndCertify(readiness, kAma));
}
// Returns whether buying the cosmetic with this id succeeded for Ama.
bool buy(const QString &id) { return QCoro::waitFor(CertificateService::buyCosmetic(kAma, id)); }
}

class TestCertificateService : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setNowForTesting(QDateTime(QDate(2025, 6, 1), QTime(10, 0))); }
    void cleanup() { Clock::resetForTesting(); }

    // Both subjects are ready, yet each call certifies only one of them: "ICT" first, then
    // "Computing", then nothing.
    void oneSubjectPerCall()
    {
        TempStore store;
        // Each readiness value is {reviewReady, mastered, total}, in the same order as the
        // notReady columns.
        const CertificateReadinessMap ready{{"ICT", {true, 12, 12}}, {"Computing", {true, 9, 9}}};
        QCOMPARE(certify(ready), std::optional<QString>("ICT"));
        // Advancing one minute stamps the second certificate at 10:01:00.000, which the stored
        // earnedAt check below expects.
        Clock::advanceForTesting(60000);
        QCOMPARE(certify(ready), std::optional<QString>("Computing"));
        // Both subjects already hold a certificate, so a third call awards nothing.
        QCOMPARE(certify(ready), std::nullopt);

        const QList<CertificateRecord> list = CertificateService::read(kAma);
        QCOMPARE(list.size(), 2);
        // read returns the later Computing certificate first and labels it "mastery".
        QCOMPARE(list[0].subject, QStringLiteral("Computing"));
        QCOMPARE(list[0].kind, QStringLiteral("mastery"));
        // Stored newest first, the new record last.
        const ValueList stored = Store::get("certificates_Ama").toList();
        QCOMPARE(stored[0]["subject"].toText(), QStringLiteral("ICT"));
        QCOMPARE(stored[1]["subject"].toText(), QStringLiteral("Computing"));
        QCOMPARE(stored[1]["earnedAt"].toText(), QStringLiteral("2025-06-01T10:01:00.000"));
    }

    // Three cases that must not certify: zero of zero lessons does not count as complete, one
    // lesson short fails, and unready reviews fail even with every lesson mastered.
    void notReady_data()
    {
        QTest::addColumn<bool>("reviewReady");
        QTest::addColumn<qint64>("mastered");
        QTest::addColumn<qint64>("total");
        QTest::newRow("no lessons") << true << qint64(0) << qint64(0);
        QTest::newRow("one lesson short") << true << qint64(5) << qint64(6);
        QTest::newRow("reviews not ready") << false << qint64(6) << qint64(6);
    }
    void notReady()
    {
        QFETCH(bool, reviewReady);
        QFETCH(qint64, mastered);
        QFETCH(qint64, total);
        TempStore store;
        QCOMPARE(certify({{"ICT", {reviewReady, mastered, total}}}), std::nullopt);
        // A refused certification writes nothing, so the certificates key never appears.
        QVERIFY(!Store::contains("certificates_Ama"));
    }

    // The stored list holds two maps and a bare integer; read returns two records, so the non-map
    // entry is dropped.
    void legacyRecordsReadStably()
    {
        TempStore store;
        Store::put("certificates_Ama", ValueList{ValueMap{{"subject", "ICT"}, {"earnedAt", "2025-03-01T10:00:00.000"}}, 7,
                                                 ValueMap{{"subject", "Maths"}, {"earnedAt", "garbled"}}});
        const QList<CertificateRecord> list = CertificateService::read(kAma);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].subject, QStringLiteral("Maths")); // unreadable date reads as now
        // A record with no kind reads as "completion", and that existing certificate blocks ICT
        // below.
        QCOMPARE(list[1].kind, QStringLiteral("completion"));
        QCOMPARE(list[1].earnedAt, QDateTime(QDate(2025, 3, 1), QTime(10, 0)));
        QCOMPARE(list[1].certificateId, QStringLiteral("KVN-6DDA4B27"));   // FNV-1a of "ICT|2025-03-01T10:00:00.000"
        // A second read gives the same identifier, because it is derived from the stored subject
        // and date text.
        QCOMPARE(CertificateService::read(kAma)[1].certificateId, list[1].certificateId);
        // The identifier of the garbled record is hashed from its raw text "garbled", not from the
        // substituted current time.
        QCOMPARE(list[0].certificateId, CertificateService::legacyCertificateId("Maths", "garbled"));
        // A completion certificate blocks a new one.
        QCOMPARE(certify({{"ICT", {true, 1, 1}}}), std::nullopt);
    }

    // Even empty inputs give twelve characters: "KVN-" followed by eight hex digits.
    void legacyIdentifierHashesCodeUnits()
    {
        // FNV-1a of "a" is 0xE40C292C; a unit above 0xFF is combined whole.
        QCOMPARE(CertificateService::legacyCertificateId("", "").size(), 12);
        quint32 h = 2166136261u;
        // Reference hash over the UTF-16 units of "ICT|€", stopping at the literal's terminating
        // zero, then written as zero-padded uppercase hex.
        for (char16_t u : u"ICT|\u20AC") { if (!u) break; h = (h ^ u) * 16777619u; }
        QCOMPARE(CertificateService::legacyCertificateId("ICT", QStringLiteral("\u20AC")),
                 QStringLiteral("KVN-%1").arg(h, 8, 16, QLatin1Char('0')).toUpper());
    }

    void newIdentifiersHaveTheirForm()
    {
        const QRegularExpression form(QStringLiteral("^KVN-[0-9A-Z]{6}-[0-9A-Z]{6}$"));
        QSet<QString> seen;
        for (int i = 0; i < 50; ++i) {
            // Fifty timestamps spaced 977 ms apart each produce an identifier of two six-character
            // blocks.
            const QString id = CertificateService::newCertificateId(QDateTime(QDate(2025, 6, 1), QTime(10, 0)).addMSecs(qint64(i) * 977));
            QVERIFY2(form.match(id).hasMatch(), qPrintable(id));
            seen.insert(id);
        }
        // Requires at least 46 distinct identifiers out of 50, allowing a few repeats.
        QVERIFY(seen.size() > 45);
    }

    // "classic" is owned and active by default, so buying it fails. "gold_seal" costs 30 points:
    // with 29 the purchase fails without charging or writing the owned list, with 30 it succeeds
    // and leaves 0, and buying it again fails and leaves the balance unchanged.
    void styleShop()
    {
        TempStore store;
        QCOMPARE(CertificateService::activeCosmetic(kAma), QStringLiteral("classic"));
        QVERIFY(!buy("classic"));
        QCoro::waitFor(GameProgressService::creditBonusPoints(kAma, 29));
        QVERIFY(!buy("gold_seal"));
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 29);
        QVERIFY(!Store::contains("certificate_cosmetics_owned_Ama"));
        QCoro::waitFor(GameProgressService::creditBonusPoints(kAma, 1));
        QVERIFY(buy("gold_seal"));
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 0);
        QCOMPARE(CertificateService::ownedCosmetics(kAma), (QStringList{"classic", "gold_seal"}));
        QCoro::waitFor(GameProgressService::creditBonusPoints(kAma, 30));
        QVERIFY(!buy("gold_seal"));
        QCOMPARE(GameProgressService::read(kAma).pointsBalance, 30);

        QCoro::waitFor(CertificateService::setActiveCosmetic(kAma, "gold_seal"));
        QCOMPARE(CertificateService::cosmeticFor(CertificateService::activeCosmetic(kAma)).price, 30);
        // An unknown id falls back to the classic style.
        QCOMPARE(CertificateService::cosmeticFor("nonsense").id, QStringLiteral("classic"));
    }
};

QTEST_GUILESS_MAIN(TestCertificateService)
#include "tst_certificate_service.moc"
