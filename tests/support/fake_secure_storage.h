#pragma once
// A credential store in memory; it can be told to refuse every write, as a machine without one would.

#include "platform/secure_storage.h"

#include <QHash>

class FakeSecureStorage : public SecureStorage {
public:
    FakeSecureStorage() { SecureStorage::setInstanceForTesting(this); }
    // Only while it is the one in place: a replacement made before this one goes must stay.
    ~FakeSecureStorage() override
    {
        if (&SecureStorage::instance() == this) SecureStorage::setInstanceForTesting(nullptr);
    }

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        if (m_broken || !entries.contains(key)) co_return std::nullopt;
        co_return entries.value(key);
    }
    QCoro::Task<bool> write(QString key, QString secret) override
    {
        if (m_broken) co_return false;
        entries.insert(key, secret);
        co_return true;
    }
    QCoro::Task<bool> remove(QString key) override
    {
        if (m_broken) co_return false;
        entries.remove(key);
        co_return true;
    }
    void setBroken(bool broken) { m_broken = broken; }

    QHash<QString, QString> entries;

private:
    bool m_broken = false;
};
