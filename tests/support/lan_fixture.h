#pragma once
// One offline-exam test's world: a temp store, the exam host listening on 127.0.0.1 only (an ephemeral
// HTTP port and a free UDP port for discovery), discovery probing 127.0.0.1 with short waits, and a raw
// HTTP helper that shows exactly what the host wrote. Undone on destruction.

#include "models/lan_models.h"
#include "services/net/lan_host_service.h"
#include "support/temp_store.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QStringList>

class QTcpSocket;

// A class package: exam 42, two choice questions (2 points, answer "B"; 1 point, options [1,"B",true],
// answer "4"), one written question, and the roster 7 Ama, 8 Kofi.
LanPackage samplePackage(int extraRosterStudents = 0);
QByteArray samplePackageJson(int extraRosterStudents = 0);

// The number after `name` on a load tool's command line, or the fallback.
int toolArgument(const QStringList &args, const QString &name, int fallback);

struct RawHttpAnswer {
    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray header(const QByteArray &name) const;
};

class LanFixture {
public:
    LanFixture();
    ~LanFixture();
    QString address() const;   // "127.0.0.1:<port>" of the running host
    quint16 discoveryPort() const { return m_discoveryPort; }
    // Sends the bytes as they stand and reads until the host closes the connection. `from` is the local
    // address the request leaves from: another 127.0.0.x plays another machine.
    static RawHttpAnswer raw(const QByteArray &request, const QHostAddress &from = QHostAddress::LocalHost);
    static RawHttpAnswer get(const QString &pathAndQuery, const QHostAddress &from = QHostAddress::LocalHost);
    static RawHttpAnswer post(const QString &pathAndQuery, const QByteArray &json, const QByteArray &contentType = "application/json",
                              const QHostAddress &from = QHostAddress::LocalHost);
    // A connection from `from` to the host, started and not waited for; the caller owns it.
    static QTcpSocket *open(const QHostAddress &from, QObject *parent);
    // A UDP port nobody holds right now.
    static quint16 freeUdpPort();
    // The host's slow steps (a code checked against earlier runs', the exit code's hash) run on workers:
    // waits until every worker has ended and what it handed back has run on this thread.
    static void workersDone();
    // The host on 127.0.0.1 only: an ephemeral HTTP port and a free UDP port for discovery.
    static LanHostNetwork loopbackNetwork();

    // Stops the host and starts it again on the store as a restart of the program finds it, nothing held in
    // memory kept; the start's error, or empty.
    QString restarted();

    TempStore store;

private:
    LanHostNetwork m_network;
    quint16 m_discoveryPort = 0;
};

// `path` with the running host's session code, or with `code`.
QString withCode(const QString &path, const QString &code = LanHostService::sessionCode());
// `count` connections to the host from each address, opened at once, with time for the host to take them in;
// `owner` owns them.
QList<QTcpSocket *> openConnections(const QList<QHostAddress> &from, int count, QObject *owner);
// How many of `sockets` are connected now.
int stillOpen(const QList<QTcpSocket *> &sockets);
