#pragma once
// A fresh "lesson_progress" store in a temporary directory for one test; closed and removed afterwards.

#include "store/store.h"

#include <QTemporaryDir>

class TempStore {
public:
    TempStore();
    ~TempStore();
    QString directory() const { return m_dir.path(); }
    store::StoreEngine *engine() const;
    // Closes and opens the store again, as a restart would.
    store::StoreEngine *reopen();

private:
    QTemporaryDir m_dir;
};

// While it lives, every write to the open "lesson_progress" store fails, as on a full or read-only disk.
class FailingWrites {
public:
    FailingWrites();
    ~FailingWrites();
    FailingWrites(const FailingWrites &) = delete;
    FailingWrites &operator=(const FailingWrites &) = delete;
};
