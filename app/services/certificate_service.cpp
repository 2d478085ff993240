/*
 * Keeps each student's certificates as one stored list of maps, together with the certificate
 * styles the student owns and uses. Records convert to and from maps, and fromMap fills any
 * missing fields. checkAndCertify issues a mastery certificate for the first ready subject not yet
 * certified, by rewriting the whole list. Identifiers come from the issue time and a system random
 * number, or, for records stored without one, from a hash of the subject and date text. Styles
 * come from a fixed catalogue of three; Classic is free, always owned and the fallback, and buying
 * another spends game points first.
 */
#include "services/certificate_service.h"

#include "helpers/student_identity.h"
#include "models/stored_values.h"
#include "services/game_progress_service.h"
#include "store/store.h"
#include "theme/palette.h"
#include "ui/clock.h"

#include <QRandomGenerator>

#include <algorithm>

namespace {

const QString kSubject = QStringLiteral("subject");
const QString kEarnedAt = QStringLiteral("earnedAt");
const QString kCertificateId = QStringLiteral("certificateId");
const QString kKind = QStringLiteral("kind");
const QString kClassic = QStringLiteral("classic");

QString lastSix(const QString &text)
{
    // Keeps the six rightmost characters, upper-cased; shorter text is kept whole.
    return text.right(6).toUpper();
}

} // namespace

ValueMap CertificateRecord::toMap() const
{
    return ValueMap{
        {kSubject, subject},
        {kEarnedAt, stored::localIsoText(earnedAt)},
        {kCertificateId, certificateId},
        {kKind, kind},
    };
}

CertificateRecord CertificateRecord::fromMap(const ValueMap &map)
{
    CertificateRecord r;
    r.subject = map.value(kSubject).toText();
    const QString earnedText = map.value(kEarnedAt).toText();
    QDateTime parsed = QDateTime::fromString(earnedText, Qt::ISODateWithMs);
    // An unreadable date becomes the moment of reading, so the same record can sort differently on
    // each read.
    r.earnedAt = parsed.isValid() ? parsed.toLocalTime() : Clock::now();
    const Value id = map.value(kCertificateId);
    // The legacy identifier hashes the raw stored date text, so it comes out the same on every
    // read while that text is unchanged.
    r.certificateId = id.isText() ? id.toText() : CertificateService::legacyCertificateId(r.subject, earnedText);
    const Value kind = map.value(kKind);
    r.kind = kind.isText() ? kind.toText() : QStringLiteral("completion");
    return r;
}

QString CertificateService::certificatesKey(const QString &studentName)
{
    return QStringLiteral("certificates_") + studentKeyFor(studentName);
}

QString CertificateService::ownedCosmeticsKey(const QString &studentName)
{
    return QStringLiteral("certificate_cosmetics_owned_") + studentKeyFor(studentName);
}

QString CertificateService::activeCosmeticKey(const QString &studentName)
{
    return QStringLiteral("certificate_cosmetic_active_") + studentKeyFor(studentName);
}

QList<CertificateRecord> CertificateService::read(const QString &studentName)
{
    QList<CertificateRecord> out;
    for (const Value &item : Store::get(certificatesKey(studentName)).toList())
        if (item.isMap()) out.append(CertificateRecord::fromMap(item.toMap()));
    // The sort is stable, so records with equal times keep their stored order.
    std::stable_sort(out.begin(), out.end(), [](const CertificateRecord &a, const CertificateRecord &b) {
        return a.earnedAt > b.earnedAt;
    });
    return out;
}

QCoro::Task<std::optional<QString>> CertificateService::checkAndCertify(CertificateReadinessMap readiness, QString studentName)
{
    const QList<CertificateRecord> existing = read(studentName);
    QSet<QString> certified;
    for (const CertificateRecord &r : existing) certified.insert(r.subject);
    for (const auto &[subject, ready] : readiness) {
        // Ready means at least one lesson, every lesson mastered and the delayed review ready;
        // subjects already certified are skipped. For example, total 4, mastered 4, review ready
        // and no certificate yet issues one.
        if (ready.total < 1 || ready.mastered < ready.total || !ready.delayedReviewReady || certified.contains(subject)) continue;
        const QDateTime now = Clock::now();
        const CertificateRecord record{subject, now, newCertificateId(now), QStringLiteral("mastery")};
        ValueList list;
        for (const CertificateRecord &r : existing) list.append(r.toMap());
        list.append(record.toMap());
        // Writes the list read at the start plus the new record, then returns at once, so one call
        // issues at most one certificate.
        stored::putOrThrow(certificatesKey(studentName), list);
        co_return subject;
    }
    co_return std::nullopt;
}

QString CertificateService::newCertificateId(const QDateTime &issuedAt)
{
    // Milliseconds since the epoch in base 36; the last six characters are the ones that change
    // fastest.
    const QString time = QString::number(issuedAt.toMSecsSinceEpoch(), 36);
    const quint32 random = QRandomGenerator::system()->generate();
    // The random number is padded to seven base-36 digits and its last six are taken, so this part
    // always has six characters.
    const QString noise = QString::number(random, 36).rightJustified(7, QLatin1Char('0'));
    return QStringLiteral("KVN-") + lastSix(time) + QLatin1Char('-') + lastSix(noise);
}

QString CertificateService::legacyCertificateId(const QString &subject, const QString &earnedAtText)
{
    // An FNV-1a style 32-bit hash over the UTF-16 units of subject, "|" and date text, printed as
    // eight upper-case hex digits.
    quint32 hash = 2166136261u;
    for (QChar unit : subject + QLatin1Char('|') + earnedAtText) {
        hash ^= unit.unicode();
        hash *= 16777619u;
    }
    return QStringLiteral("KVN-") + QString::number(hash, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

const QList<CertificateCosmetic> &CertificateService::cosmetics()
{
    static const QList<CertificateCosmetic> catalogue = {
        {kClassic, QStringLiteral("Classic"), 0, palette::kIndigo, CertificateIcon::schoolCap},
        {QStringLiteral("gold_seal"), QStringLiteral("Gold Seal"), 30, palette::kOchre, CertificateIcon::premiumSeal},
        {QStringLiteral("ribbon"), QStringLiteral("Ribbon"), 40, palette::kRaspberry, CertificateIcon::ribbonMedal},
    };
    return catalogue;
}

CertificateCosmetic CertificateService::cosmeticFor(const QString &id)
{
    for (const CertificateCosmetic &c : cosmetics())
        if (c.id == id) return c;
    // An unknown id falls back to the first entry, Classic, whose price is 0.
    return cosmetics().first();
}

QString CertificateService::activeCosmetic(const QString &studentName)
{
    const Value stored = Store::get(activeCosmeticKey(studentName));
    // Any stored value that is not text means Classic.
    return stored.isText() ? stored.toText() : kClassic;
}

QStringList CertificateService::ownedCosmetics(const QString &studentName)
{
    QStringList owned;
    // Duplicates are dropped in first-seen order, and Classic is added when missing, so every
    // student owns it.
    for (const QString &id : stored::texts(Store::get(ownedCosmeticsKey(studentName))))
        if (!owned.contains(id)) owned.append(id);
    if (!owned.contains(kClassic)) owned.append(kClassic);
    return owned;
}

QCoro::Task<> CertificateService::setActiveCosmetic(QString studentName, QString id)
{
    stored::putOrThrow(activeCosmeticKey(studentName), id);
    co_return;
}

QCoro::Task<bool> CertificateService::buyCosmetic(QString studentName, QString id)
{
    QStringList owned = ownedCosmetics(studentName);
    // A style already owned is not bought again and costs nothing.
    if (owned.contains(id)) co_return false;
    // Points are spent before the owned list is written; a failed spend leaves the list unchanged.
    if (!co_await GameProgressService::spend(studentName, cosmeticFor(id).price)) co_return false;
    owned.append(id);
    // The whole owned list, Classic included, is stored.
    stored::putOrThrow(ownedCosmeticsKey(studentName), Value(owned));
    co_return true;
}
