/*
 * Runs each outside call against a test server and turns its outcome into one comparable string. A
 * test pairs `callAgainst` with `networkFailureOf`: when the server never sends a whole reply, the
 * two strings should match. `deadlineOf` gives the unscaled time the case must stay within.
 * `OutsideCallWorld` must be alive around these calls, because it fixes the installed version and
 * shrinks every backend deadline.
 */
#include "support/outside_calls.h"

#include "platform/app_version.h"
#include "platform/backend_http.h"
#include "services/api_config.h"
#include "services/app_update_service.h"
#include "services/class_api.h"
#include "services/exam_api.h"
#include "services/guided_learning_api.h"
#include "services/host_api.h"
#include "services/net/lan_client.h"
#include "store/json_codec.h"
#include "support/flood_server.h"

// Reads each deadline from the service that owns it, so the test follows any change there. Several
// calls share one constant: the session and exam reads share the LAN read deadline, and all three
// class-backend calls share `ClassApi::kDeadline`.
std::chrono::milliseconds deadlineOf(OutsideCall call)
{
    switch (call) {
    case OutsideCall::examSession:
    case OutsideCall::localExam: return std::chrono::milliseconds(LanClient::kReadDeadlineMs);
    case OutsideCall::localHandIn: return std::chrono::milliseconds(LanClient::kSubmitDeadlineMs);
    case OutsideCall::updateCheck: return std::chrono::milliseconds(AppUpdateService::kDeadlineMs);
    case OutsideCall::hostPackage: return std::chrono::milliseconds(HostApi::kDownloadDeadlineMs);
    case OutsideCall::tutor: return GuidedLearningApi::kAskDeadline;
    case OutsideCall::classes:
    case OutsideCall::classExam:
    case OutsideCall::examHandIn: return ClassApi::kDeadline;
    }
    // Reached only by a value outside the enum; it gives a zero deadline.
    return {};
}

// Backend calls find the server through the base URL set here. The three LAN calls are given
// `server.address()` directly instead. Each case reduces its result to one line, with a fixed word
// standing for success, so that one string comparison checks it.
QString callAgainst(OutsideCall call, const FloodServer &server)
{
    ApiConfig::setBaseUrlForTesting(server.baseUrl());
    switch (call) {
    case OutsideCall::examSession: {
        const std::optional<ValueMap> session = QCoro::waitFor(LanClient::session(server.address(), QStringLiteral("ABC123")));
        // The session comes back as its JSON; a missing session gives "none".
        return session ? QString::fromUtf8(store::toJson(Value(*session))) : QStringLiteral("none");
    }
    case OutsideCall::localExam:
        return QCoro::waitFor(LanClient::fetchExam(server.address(), QStringLiteral("ABC123"))) ? QStringLiteral("exam") : QStringLiteral("none");
    case OutsideCall::localHandIn:
        return QCoro::waitFor(LanClient::submit(server.address(), QStringLiteral("ABC123"), ValueMap{})) ? QStringLiteral("handed in")
                                                                                                         : QStringLiteral("none");
    case OutsideCall::hostPackage:
        // A result with no message counts as success and reads "package"; a failure reads as its
        // message.
        return QCoro::waitFor(HostApi::downloadPackage(QStringLiteral("HOST1"))).message.value_or(QStringLiteral("package"));
    // A failed fetch that yields an empty list reads "0 classes", the same as an account with no
    // classes.
    case OutsideCall::classes: return QStringLiteral("%1 classes").arg(QCoro::waitFor(ClassApi::myClasses()).size());
    case OutsideCall::classExam: return QCoro::waitFor(ExamApi::fetchExam(42)).message.value_or(QStringLiteral("exam"));
    case OutsideCall::examHandIn: return QCoro::waitFor(ExamApi::submitExam(42, ExamSubmission{})).message.value_or(QStringLiteral("handed in"));
    case OutsideCall::tutor: {
        GuidedLearningAsk ask;
        ask.lessonId = QStringLiteral("1.1.1.LI.1");
        ask.mode = QStringLiteral("lesson_qa");
        ask.question = QStringLiteral("What is RAM?");
        const GuidedLearningResult result = QCoro::waitFor(GuidedLearningApi::ask(ask));
        // A failure reads as "<error>: <message>", which is the form `networkFailureOf` gives for
        // the tutor.
        return result.ok ? QStringLiteral("answer ") + result.answer : result.error + QStringLiteral(": ") + result.message;
    }
    case OutsideCall::updateCheck: {
        const UpdateCheck check = QCoro::waitFor(AppUpdateService::checkNow());
        const QString outcome = check.outcome == UpdateCheckOutcome::failed     ? QStringLiteral("failed")
                                : check.outcome == UpdateCheckOutcome::upToDate ? QStringLiteral("up to date")
                                                                                : QStringLiteral("update");
        // A failure without the installed version is the check's network failure.
        return check.installedVersion ? outcome + u' ' + *check.installedVersion : outcome;
    }
    }
    return {};
}

// Each string here is exactly what `callAgainst` returns for that call when the network fails, so
// any change to a service's failure text must be made here too.
QString networkFailureOf(OutsideCall call)
{
    switch (call) {
    case OutsideCall::examSession:
    case OutsideCall::localExam:
    case OutsideCall::localHandIn: return QStringLiteral("none");
    case OutsideCall::updateCheck: return QStringLiteral("failed");
    case OutsideCall::hostPackage: return QStringLiteral("Network error. Connect to the internet and try again.");
    case OutsideCall::tutor: return QStringLiteral("offline: Could not reach the server. Check your internet and try again.");
    case OutsideCall::classes: return QStringLiteral("0 classes");
    case OutsideCall::classExam: return QStringLiteral("Network error. Check your connection and try again.");
    case OutsideCall::examHandIn: return QStringLiteral("Network error. Please try again.");
    }
    return {};
}

// The fixed product version gives the update check a known installed version to report. The scale
// makes every backend deadline run at a tenth of its length.
OutsideCallWorld::OutsideCallWorld()
{
    AppVersion::setProductVersionForTesting(QStringLiteral("1.0.3+4"));
    BackendHttp::setDeadlineScaleForTesting(kDeadlineScale);
}

// Clears the version override and the update service's state, so the next test starts without
// them.
OutsideCallWorld::~OutsideCallWorld()
{
    AppVersion::setProductVersionForTesting(std::nullopt);
    AppUpdateService::resetForTesting();
}
