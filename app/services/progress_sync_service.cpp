#include "services/progress_sync_service.h"

#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "platform/backend_http_decode.h"
#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/backend_reply.h"
#include "services/auth_service.h"
#include "services/device_eviction.h"
#include "services/streak_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "store/store_format.h"
#include "ui/async.h"

#include <QCoroTimer>
#include <QElapsedTimer>

namespace {
const QString kPath = QStringLiteral("/api/me/progress");

// The catalogue's subjects, in catalogue order: the only names whose badges travel.
QStringList subjectNames()
{
    QStringList names;
    for (const SubjectInfo &subject : subjectCatalog()) names << subject.name;
    return names;
}

struct UploadState {
    bool running = false;
    bool followUp = false;
    quint64 begun = 0;   // uploads begun since start
    quint64 ended = 0;
} g_upload;

// The account whose saved progress this computer must not replace; also kept in memory, so a store that
// refused the write still holds for this run.
const QString kHoldKey = QStringLiteral("progress_backup_held_for");
QString g_heldFor;

QString gameProgressKey(const QString &studentKey) { return QStringLiteral("game_progress_") + studentKey; }
QString certificatesKey(const QString &studentKey) { return QStringLiteral("certificates_") + studentKey; }
QString badgesKey(const QString &studentKey, const QString &subject)
{
    return QStringLiteral("earned_badges_") + studentKey + u'_' + studentKeyFor(subject);
}

// Certificates newest first by their earned time; records that are not maps are left out.
ValueList certificateMaps(const QString &studentKey)
{
    ValueList maps;
    for (const Value &v : Store::get(certificatesKey(studentKey)).toList())
        if (v.isMap()) maps.append(v);
    std::stable_sort(maps.begin(), maps.end(), [](const Value &a, const Value &b) {
        return a["earnedAt"].toText() > b["earnedAt"].toText();
    });
    return maps;
}

// A lesson id or subject name may only name one key of this student: no separators that would
// reach into another student's keys, nothing the store would refuse.
bool isSafeKeyPart(const QString &part)
{
    if (part.isEmpty() || part != part.trimmed()) return false;
    for (QChar c : part)
        if (c.isSpace() || c.category() == QChar::Other_Control) return false;
    return true;
}

// What a restore writes for a lesson: the record naming its lesson, as the collector sends only such records
// (a record without a name takes the lesson's). None for a record of another lesson, or when the key holds
// another lesson's record (a lesson id with "_" can spell another student's key: "Ann" + "Lee_L1" is
// "Ann Lee"'s L1).
std::optional<Value> restorableRecord(const Value &record, const QString &lessonId, const QString &student)
{
    if (!record.isMap()) return std::nullopt;
    ValueMap named = record.toMap();
    const QString kLessonId = QStringLiteral("lessonId");
    if (named.value(kLessonId).isNull()) named.insert(kLessonId, lessonId);
    const Value owned(named);
    if (!isLessonRecordOf(owned, lessonId)) return std::nullopt;
    const Value existing = Store::get(quizProgressKeyOf(student, lessonId));
    if (existing.isMap() && !existing[kLessonId].isNull() && !isLessonRecordOf(existing, lessonId)) return std::nullopt;
    return owned;
}

bool fitsTheStore(const QString &key) { return key.toUtf8().size() <= store::format::kMaxTextKeyBytes; }

QCoro::Task<bool> uploadOnce()
{
    if (!AuthService::currentUser() || ProgressSyncService::uploadsHeld() || !ApiConfig::isConfigured()) co_return false;
    const ValueMap document = ProgressSyncService::collectLocal();
    if (document.isEmpty()) co_return false;
    const auto headers = co_await AuthHeaders::build();
    if (!headers) co_return false;
    ValueMap body;
    body.insert(QStringLiteral("data"), Value(document));
    const HttpResponse response = co_await BackendHttp::send("PUT", ApiConfig::endpoint(kPath), *headers,
                                                             store::toJson(Value(body)), ProgressSyncService::kDeadline,
                                                             backendreply::kMaxBytes);
    DeviceEviction::checkResponse(response);
    co_return true;
}

QCoro::Task<> runUploads()
{
    g_upload.running = true;
    do {
        g_upload.followUp = false;
        ++g_upload.begun;
        const bool sent = co_await uploadOnce();   // named: a co_await in a condition miscompiles with GCC 12
        Q_UNUSED(sent);
        ++g_upload.ended;
    } while (g_upload.followUp);
    g_upload.running = false;
}
} // namespace

ValueMap ProgressSyncService::collectLocal()
{
    const QString student = currentStudentKey();
    if (student.isEmpty()) return {};
    ValueMap quizzes;
    for (const StudentQuizRecord &r : studentQuizRecords(currentStudentName()))
        quizzes.insert(r.lessonId, Value(r.record));
    const Value streak = Store::get(StreakService::keyFor());
    const Value game = Store::get(gameProgressKey(student));
    const ValueList certificates = certificateMaps(student);
    ValueMap badges;
    for (const QString &subject : subjectNames()) {
        const Value list = Store::get(badgesKey(student, subject));
        if (list.isList() && !list.toList().isEmpty()) badges.insert(subject, list);
    }
    if (quizzes.isEmpty() && badges.isEmpty() && certificates.isEmpty() && streak.isNull() && game.isNull()) return {};
    ValueMap document;
    document.insert(QStringLiteral("quizzes"), Value(quizzes));
    if (!streak.isNull()) document.insert(QStringLiteral("streak"), streak);
    if (!game.isNull()) document.insert(QStringLiteral("gameProgress"), game);
    if (!certificates.isEmpty()) document.insert(QStringLiteral("certificates"), Value(certificates));
    if (!badges.isEmpty()) document.insert(QStringLiteral("badges"), Value(badges));
    return document;
}

QCoro::Task<> ProgressSyncService::uploadNow()
{
    // This caller's state goes with the next upload to begin: at once, or as the one follow-up of the
    // upload in flight, which collects after it.
    const quint64 mine = g_upload.begun + 1;
    if (g_upload.running) g_upload.followUp = true;
    else runWithoutWaiting(runUploads());
    // Waiting ends with that upload, and never lasts longer than one upload may.
    const qint64 limitMs = BackendHttp::scaledDeadline(kDeadline).count();
    QElapsedTimer waited;
    waited.start();
    while (g_upload.ended < mine && waited.elapsed() < limitMs) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
}

void ProgressSyncService::holdUploadsFor(const QString &uid)
{
    g_heldFor = uid;
    Store::put(kHoldKey, Value(uid));
}

void ProgressSyncService::releaseHold()
{
    g_heldFor.clear();
    if (Store::contains(kHoldKey)) Store::remove(kHoldKey);
}

bool ProgressSyncService::uploadsHeld()
{
    const auto user = AuthService::currentUser();
    if (!user) return false;
    const Value stored = Store::get(kHoldKey);
    return (!g_heldFor.isEmpty() && user->uid == g_heldFor) || (stored.isText() && stored.toText() == user->uid);
}

QCoro::Task<bool> ProgressSyncService::downloadAndApply()
{
    const QString student = currentStudentKey();
    if (!AuthService::currentUser() || !ApiConfig::isConfigured() || student.isEmpty()) co_return false;
    const auto headers = co_await AuthHeaders::build();
    if (!headers) co_return false;
    const HttpResponse response = co_await BackendHttp::send("GET", ApiConfig::endpoint(kPath), *headers, {}, kDeadline,
                                                             ProgressSyncService::kMaxDocumentBytes);
    if (DeviceEviction::checkResponse(response) || response.status != 200) co_return false;
    const std::optional<Value> parsed = co_await replydecode::json(response.body);
    if (!parsed || !parsed->isMap() || !(*parsed)["data"].isMap()) co_return false;
    const ValueMap data = (*parsed)["data"].toMap();

    bool wrote = false;
    // A write the store refuses ends the restore with false; what was written before it stays.
    auto write = [&](const QString &key, const Value &value) {
        if (!fitsTheStore(key)) return true;   // skipped, not a failure
        if (!Store::put(key, value).ok) return false;
        wrote = true;
        return true;
    };
    for (const auto &[lesson, record] : data.value("quizzes").toMap().entries()) {
        const QString lessonId = lesson.toText();
        const auto owned = isSafeKeyPart(lessonId) ? restorableRecord(record, lessonId, student) : std::nullopt;
        if (!owned) continue;
        if (!write(quizProgressKeyOf(student, lessonId), *owned)) co_return false;
    }
    if (const Value streak = data.value("streak"); streak.isMap())
        if (!write(StreakService::keyFor(), streak)) co_return false;
    if (const Value game = data.value("gameProgress"); game.isMap())
        if (!write(gameProgressKey(student), game)) co_return false;
    if (const Value certs = data.value("certificates"); certs.isList() && !certs.toList().isEmpty()) {
        ValueList maps;
        for (const Value &c : certs.toList())
            if (c.isMap()) maps.append(c);
        if (!maps.isEmpty() && !write(certificatesKey(student), Value(maps))) co_return false;
    }
    for (const auto &[subject, labels] : data.value("badges").toMap().entries()) {
        if (!subjectNames().contains(subject.toText()) || !labels.isList()) continue;
        QStringList texts;
        for (const Value &l : labels.toList())
            if (l.isText()) texts.append(l.toText());
        if (!write(badgesKey(student, subject.toText()), Value(texts))) co_return false;
    }
    co_return wrote;
}

void ProgressSyncService::resetForTesting()
{
    g_upload = UploadState{};
    g_heldFor.clear();
}
