#include "services/progress_sync_service.h"

#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "services/api_config.h"
#include "services/auth_headers.h"
#include "services/auth_service.h"
#include "services/device_eviction.h"
#include "services/streak_service.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "store/store_format.h"

#include <QCoroTimer>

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
    bool inFlight = false;
    bool followUp = false;
} g_upload;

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

// A record names its own lesson; the key must not already hold another student's record (a lesson id
// with "_" can spell another student's key: "Ann" + "Lee_L1" is "Ann Lee"'s L1).
bool ownsLessonKey(const Value &record, const QString &lessonId, const QString &student)
{
    const Value named = record["lessonId"];
    if (!named.isNull() && named.toText() != lessonId) return false;
    const Value existing = Store::get(quizProgressKeyOf(student, lessonId));
    return !existing.isMap() || existing["lessonId"].isNull() || existing["lessonId"].toText() == lessonId;
}

bool fitsTheStore(const QString &key) { return key.toUtf8().size() <= store::format::kMaxTextKeyBytes; }

QCoro::Task<bool> uploadOnce()
{
    if (!AuthService::currentUser() || !ApiConfig::isConfigured()) co_return false;
    const ValueMap document = ProgressSyncService::collectLocal();
    if (document.isEmpty()) co_return false;
    const auto headers = co_await AuthHeaders::build();
    if (!headers) co_return false;
    ValueMap body;
    body.insert(QStringLiteral("data"), Value(document));
    const HttpResponse response = co_await BackendHttp::send("PUT", ApiConfig::endpoint(kPath), *headers,
                                                             store::toJson(Value(body)), ProgressSyncService::kDeadline);
    DeviceEviction::checkResponse(response);
    co_return true;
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
    if (g_upload.inFlight) {
        // The follow-up collects after the current upload, so it carries this caller's state too.
        g_upload.followUp = true;
        while (g_upload.inFlight) co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        co_return;
    }
    g_upload.inFlight = true;
    for (;;) {
        g_upload.followUp = false;
        const bool sent = co_await uploadOnce();   // named: a co_await in a condition miscompiles with GCC 12
        Q_UNUSED(sent);
        if (!g_upload.followUp) break;
    }
    g_upload.inFlight = false;
}

QCoro::Task<bool> ProgressSyncService::downloadAndApply()
{
    const QString student = currentStudentKey();
    if (!AuthService::currentUser() || !ApiConfig::isConfigured() || student.isEmpty()) co_return false;
    const auto headers = co_await AuthHeaders::build();
    if (!headers) co_return false;
    const HttpResponse response = co_await BackendHttp::send("GET", ApiConfig::endpoint(kPath), *headers, {}, kDeadline);
    if (DeviceEviction::checkResponse(response) || response.status != 200) co_return false;
    const auto parsed = store::parseJson(response.body);
    if (!parsed || !parsed->isMap() || !(*parsed)["data"].isMap()) co_return false;
    const ValueMap data = (*parsed)["data"].toMap();

    bool wrote = false;
    auto write = [&](const QString &key, const Value &value) {
        if (!fitsTheStore(key)) return true;   // skipped, not a failure
        if (!Store::put(key, value).ok) return false;
        wrote = true;
        return true;
    };
    for (const auto &[lesson, record] : data.value("quizzes").toMap().entries()) {
        const QString lessonId = lesson.toText();
        if (!isSafeKeyPart(lessonId) || !record.isMap() || !ownsLessonKey(record, lessonId, student)) continue;
        if (!write(quizProgressKeyOf(student, lessonId), record)) co_return wrote;
    }
    if (const Value streak = data.value("streak"); streak.isMap())
        if (!write(StreakService::keyFor(), streak)) co_return wrote;
    if (const Value game = data.value("gameProgress"); game.isMap())
        if (!write(gameProgressKey(student), game)) co_return wrote;
    if (const Value certs = data.value("certificates"); certs.isList() && !certs.toList().isEmpty()) {
        ValueList maps;
        for (const Value &c : certs.toList())
            if (c.isMap()) maps.append(c);
        if (!maps.isEmpty() && !write(certificatesKey(student), Value(maps))) co_return wrote;
    }
    for (const auto &[subject, labels] : data.value("badges").toMap().entries()) {
        if (!subjectNames().contains(subject.toText()) || !labels.isList()) continue;
        QStringList texts;
        for (const Value &l : labels.toList())
            if (l.isText()) texts.append(l.toText());
        if (!write(badgesKey(student, subject.toText()), Value(texts))) co_return wrote;
    }
    co_return wrote;
}

void ProgressSyncService::resetForTesting() { g_upload = UploadState{}; }
