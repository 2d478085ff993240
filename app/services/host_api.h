#pragma once
// The backend side of an offline exam: downloads the exam package for a host code while there is internet,
// and uploads the collected results for the same code afterwards. No sign-in travels with either call: the
// host code in the path is what ties a call to an exam.

#include "models/lan_models.h"

#include <QCoroTask>

#include <optional>

struct HostPackageResult {
    std::optional<LanPackage> package;
    std::optional<QString> message;   // for the user; set exactly when there is no package
};

class HostApi {
public:
    static constexpr int kDownloadDeadlineMs = 25000;
    static constexpr int kUploadDeadlineMs = 30000;

    static QCoro::Task<HostPackageResult> downloadPackage(QString hostCode);
    // The number of results the backend stored; nullopt on any failure, and without a request when there is
    // nothing to send or no backend configured.
    static QCoro::Task<std::optional<qint64>> uploadResults(QString hostCode, QList<LanSubmission> submissions);
};
