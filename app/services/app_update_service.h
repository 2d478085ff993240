#pragma once
// Asks the backend which Windows version is current and whether it is newer than the installed one, and
// remembers when the learner was last prompted about a version. The app never updates itself.

#include "store/store_engine.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <optional>

struct AvailableUpdate {
    QString latestVersion;        // as the backend sent it
    QString installedVersion;
    std::optional<QString> downloadUrl;   // an https address only
    std::optional<QString> releaseNotes;
    bool operator==(const AvailableUpdate &) const = default;
};

enum class UpdateCheckOutcome { updateAvailable, upToDate, failed };

struct UpdateCheck {
    UpdateCheckOutcome outcome = UpdateCheckOutcome::failed;
    std::optional<AvailableUpdate> update;        // only with updateAvailable
    std::optional<QString> installedVersion;      // none when not configured or the check broke on the way
};

// The last update found, app-wide; none until a check finds one.
class AvailableUpdateNotifier : public QObject {
    Q_OBJECT
public:
    const std::optional<AvailableUpdate> &value() const { return m_value; }
    void setValue(const std::optional<AvailableUpdate> &value);

signals:
    void changed();

private:
    std::optional<AvailableUpdate> m_value;
};

class AppUpdateService {
public:
    static constexpr char kPath[] = "/api/app-version";
    static constexpr int kDeadlineMs = 10000;
    static constexpr qint64 kPromptIntervalMs = 259200LL * 1000;
    // A version reply is a few hundred bytes; anything far larger is not one.
    static constexpr qsizetype kMaxReplyBytes = 64 * 1024;
    static constexpr qsizetype kMaxVersionLength = 64;
    static constexpr qsizetype kMaxNotesLength = 4000;

    static bool supported();
    // Never fails: every failure is the outcome `failed`.
    static QCoro::Task<UpdateCheck> checkNow();
    static QCoro::Task<std::optional<AvailableUpdate>> checkForUpdate();
    // At most one prompt per version every three days.
    static bool shouldPrompt(const QString &version);
    static store::WriteResult markPrompted(const QString &version);
    // Dotted whole numbers compared part by part; a "+build" part is not compared.
    static bool isNewer(const QString &latest, const QString &installed);

    static AvailableUpdateNotifier &available();
    static void resetForTesting();
};
