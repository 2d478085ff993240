#pragma once
// One running copy per user where there is no Windows mutex: a lock file in the user's runtime folder
// marks the running copy, and a local socket beside it carries a later start's request to raise the window.

#include <QString>

#include <memory>

class QLockFile;
class QWidget;

class LocalInstance {
public:
    // Takes the lock when no other copy holds it. Works before the application object exists.
    LocalInstance();
    ~LocalInstance();
    LocalInstance(const LocalInstance &) = delete;
    LocalInstance &operator=(const LocalInstance &) = delete;

    // False also when the lock could not be taken for another reason: the program then runs unguarded.
    bool anotherCopyRuns() const { return m_anotherCopy; }

    // Restores and raises `window` whenever a later start connects. Needs the application object; the
    // server lives as long as the window.
    bool serveRaiseRequests(QWidget *window) const;

    // Asks the running copy to raise its window. False when no copy answers (it may still be starting).
    static bool raiseRunningCopy();

    static QString lockPath();
    static QString serverPath();

private:
    std::unique_ptr<QLockFile> m_lock;
    bool m_anotherCopy = false;
};
