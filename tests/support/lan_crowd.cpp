/*
 * Runs the helper_lan_flooder program as a child process that holds connections against the exam
 * host, and lowers the process's open-descriptor limit for a scope. A Crowd starts the helper,
 * waits for its first line to start with "ready", and keeps the helper's error output if it does
 * not. leave() then ends it and returns what it printed.
 */
#include "support/lan_crowd.h"

#include "services/net/lan_host_service.h"

#include <QCoreApplication>

#include <algorithm>

DescriptorLimit::DescriptorLimit(rlim_t soft)
{
    getrlimit(RLIMIT_NOFILE, &m_before);
    rlimit now = m_before;
    // The soft limit may not exceed the hard one, so the request is clamped to rlim_max; the
    // destructor puts back the pair read here.
    now.rlim_cur = std::min(soft, m_before.rlim_max);
    setrlimit(RLIMIT_NOFILE, &now);
}

DescriptorLimit::~DescriptorLimit() { setrlimit(RLIMIT_NOFILE, &m_before); }

Crowd::Crowd(quint16 port, int addresses, const QByteArray &request, const QString &helperDir)
{
    // The per-address count comes from the host's own cap, so each address fills it exactly.
    QStringList arguments{QStringLiteral("--port"), QString::number(port), QStringLiteral("--addresses"), QString::number(addresses),
                          QStringLiteral("--per-address"), QString::number(LanHostService::kMaxConnectionsPerAddress)};
    if (!request.isEmpty()) arguments << QStringLiteral("--request") << QString::fromLatin1(request);
    const QString dir = helperDir.isEmpty() ? QCoreApplication::applicationDirPath() : helperDir;
    m_process.start(dir + QStringLiteral("/helper_lan_flooder"), arguments);
    // Waits up to 10 s for the first line; on failure error() holds the helper's standard error.
    if (!m_process.waitForReadyRead(10000) || !m_process.readLine().startsWith("ready"))
        m_error = QStringLiteral("the crowd did not start: ") + QString::fromLocal8Bit(m_process.readAllStandardError());
}

QString Crowd::leave()
{
    // Returns empty if the helper already ended, so the destructor's call after an explicit
    // leave() does nothing more.
    if (m_process.state() == QProcess::NotRunning) return {};
    // Closes the helper's standard input, then waits up to 30 s for it to end.
    m_process.closeWriteChannel();
    m_process.waitForFinished(30000);
    return QString::fromLatin1(m_process.readAllStandardOutput().trimmed());
}
