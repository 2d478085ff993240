#pragma once
// One mastery certificate per student and subject, with printable identifiers, and the certificate styles
// that a student buys with game points.

#include "store/value.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

struct CertificateRecord {
    QString subject;
    QDateTime earnedAt;
    QString certificateId;
    QString kind; // "mastery" or "completion"

    ValueMap toMap() const;
    // Lenient: a missing identifier becomes the legacy one of the stored texts, a missing kind
    // "completion", an unreadable date the current moment.
    static CertificateRecord fromMap(const ValueMap &map);
};

struct CertificateReadiness {
    bool delayedReviewReady = false;
    qint64 mastered = 0;
    qint64 total = 0;
};
// Subject name -> readiness, in the caller's order.
using CertificateReadinessMap = QList<std::pair<QString, CertificateReadiness>>;

enum class CertificateIcon { schoolCap, premiumSeal, ribbonMedal };

struct CertificateCosmetic {
    QString id;
    QString name;
    qint64 price;
    QRgb colour;
    CertificateIcon icon;
};

class CertificateService {
public:
    static QString certificatesKey(const QString &studentName);
    static QString ownedCosmeticsKey(const QString &studentName);
    static QString activeCosmeticKey(const QString &studentName);

    // Newest first by earnedAt.
    static QList<CertificateRecord> read(const QString &studentName);
    // Issues at most one certificate: the first ready subject without one. Throws StoreWriteError when the
    // list cannot be written.
    static QCoro::Task<std::optional<QString>> checkAndCertify(CertificateReadinessMap readiness, QString studentName);

    static const QList<CertificateCosmetic> &cosmetics();
    static CertificateCosmetic cosmeticFor(const QString &id);
    static QString activeCosmetic(const QString &studentName);
    static QStringList ownedCosmetics(const QString &studentName);
    static QCoro::Task<> setActiveCosmetic(QString studentName, QString id);
    static QCoro::Task<bool> buyCosmetic(QString studentName, QString id);

    // "KVN-" + six base-36 characters of the time + "-" + six of a secure random number.
    static QString newCertificateId(const QDateTime &issuedAt);
    static QString legacyCertificateId(const QString &subject, const QString &earnedAtText);
};
