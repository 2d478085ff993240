#pragma once
// One running copy per user where there is no Windows mutex: a lock file in the user's runtime folder
// marks the running copy, and a local socket beside it carries a later start's request to raise the window.

#include <QString>

class QWidget;

class LocalInstance {
public:
    // Takes the lock and opens the socket, or asks the copy that holds the lock to raise its window. A lock
    // whose holder does not answer on the socket (a file left in its place, a link, a holder that is not a
    // running copy) is replaced. Works before the application object exists.
    LocalInstance();
    ~LocalInstance();
    LocalInstance(const LocalInstance &) = delete;
    LocalInstance &operator=(const LocalInstance &) = delete;

    // True when a running copy answered, and so was asked to raise its window. False also when the lock
    // could not be taken for another reason: the program then runs unguarded.
    bool anotherCopyRuns() const { return m_anotherCopy; }

    // Restores and raises `window` whenever a later start connects, from requests already waiting on. Needs
    // the application object; the socket then lives as long as the window.
    bool serveRaiseRequests(QWidget *window);

    // Asks the running copy to raise its window. False when no copy answers.
    static bool raiseRunningCopy();

    static QString lockPath();
    static QString serverPath();

private:
    int m_lock = -1;
    int m_server = -1;
    bool m_anotherCopy = false;
};
