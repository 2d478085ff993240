#include "support/temp_store.h"

#include <QTest>

TempStore::TempStore()
{
    Store::resetForTesting();
    Store::setHomeDirectory(m_dir.path());
    QString error;
    if (!Store::open(QString::fromLatin1(Store::kMainStore), &error)) qFatal("cannot open the test store: %s", qPrintable(error));
}

TempStore::~TempStore()
{
    Store::resetForTesting();
}

store::StoreEngine *TempStore::engine() const
{
    return Store::box();
}

store::StoreEngine *TempStore::reopen()
{
    Store::resetForTesting();
    Store::setHomeDirectory(m_dir.path());
    return Store::open();
}

FailingWrites::FailingWrites()
{
    Store::box()->setWriteHookForTesting([](const char *, qint64) { return qint64(-1); });
}

FailingWrites::~FailingWrites()
{
    if (store::StoreEngine *engine = Store::box()) engine->setWriteHookForTesting({});
}
