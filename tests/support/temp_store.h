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
