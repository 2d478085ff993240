#pragma once
// Secrets kept in the operating system's credential store, never in the app's own store or a file.

#include <QCoroTask>
#include <QString>
#include <optional>

class SecureStorage {
public:
    virtual ~SecureStorage() = default;
    // nullopt when there is no entry or no credential store answers.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // false when no credential store took it.
    virtual QCoro::Task<bool> write(QString key, QString secret) = 0;
    virtual QCoro::Task<bool> remove(QString key) = 0;

    // The system credential store unless a test put its own in place.
    static SecureStorage &instance();
    static void setInstanceForTesting(SecureStorage *storage);
};

// The system credential store through QtKeychain, with no plain-file fallback.
class KeychainSecureStorage : public SecureStorage {
public:
    explicit KeychainSecureStorage(QString service = QStringLiteral(KORVANI_PRODUCT_NAME));
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString secret) override;
    QCoro::Task<bool> remove(QString key) override;

private:
    QString m_service;
};
