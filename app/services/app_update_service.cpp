/*
 * checkNow sends one unauthenticated GET with a deadline and a byte cap, parses the JSON reply,
 * and reads latest_version from its "windows" object. isNewer compares that version with the
 * installed one. The outcome is published to the app-wide notifier, which emits changed only when
 * the value really differs. shouldPrompt and markPrompted keep the last prompted version and its
 * time in the store, so the same version is offered again only after the interval.
 */
#include "services/app_update_service.h"

#include "helpers/student_identity.h"
#include "models/json_fields.h"
#include "platform/app_version.h"
#include "platform/backend_http.h"
#include "services/api_config.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "ui/clock.h"

#include <QUrl>

namespace {

QString updateKey(const char *name) { return QString::fromLatin1(name); }

// A field's text form, trimmed; absent, null or blank gives none.
std::optional<QString> cleanedField(const ValueMap &map, const QString &name)
{
    const Value v = map.value(name);
    if (v.isNull()) return std::nullopt;
    const QString text = fields::textForm(v).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// Only an https address is offered to the browser: a reply cannot send the learner to a plain-text
// download or to some other kind of link.
std::optional<QString> httpsDownloadAddress(const ValueMap &windows)
{
    const std::optional<QString> text = cleanedField(windows, QStringLiteral("download_url"));
    if (!text) return std::nullopt;
    // Strict parsing plus a case-insensitive https scheme and a non-empty host are required; the
    // trimmed text is returned as it was sent, not the parsed URL.
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().compare(u"https", Qt::CaseInsensitive) != 0 || url.host().isEmpty()) return std::nullopt;
    return text;
}

// Everything from the first '+' is dropped, then the text is split on dots; a part that is not a
// base-10 number counts as 0, so "1.2.x+7" gives [1, 2, 0].
std::vector<qint64> dottedVersionParts(const QString &version)
{
    std::vector<qint64> parts;
    for (const QString &part : version.section(QLatin1Char('+'), 0, 0).split(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 n = part.toLongLong(&ok, 10);
        parts.push_back(ok ? n : 0);
    }
    return parts;
}

} // namespace

void AvailableUpdateNotifier::setValue(const std::optional<AvailableUpdate> &value)
{
    // Equal values emit nothing; the defaulted == of AvailableUpdate compares all four fields.
    if (value == m_value) return;
    m_value = value;
    emit changed();
}

AvailableUpdateNotifier &AppUpdateService::available()
{
    // A function-local static gives one notifier for the whole app, created on first use.
    static AvailableUpdateNotifier notifier;
    return notifier;
}

bool AppUpdateService::supported() { return ApiConfig::isConfigured(); }

bool AppUpdateService::isNewer(const QString &latest, const QString &installed)
{
    const std::vector<qint64> a = dottedVersionParts(latest);
    const std::vector<qint64> b = dottedVersionParts(installed);
    // Missing trailing parts count as 0, so "1.2" and "1.2.0" are equal and neither is newer;
    // "1.10" against "1.9" compares 10 with 9 and gives true.
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

QCoro::Task<UpdateCheck> AppUpdateService::checkNow()
{
    if (!supported()) co_return UpdateCheck{};
    const QString installed = AppVersion::installed();
    // No headers of our own: the version is public, so neither the token nor the device goes with it.
    const HttpResponse response =
        co_await BackendHttp::send("GET", ApiConfig::endpoint(QString::fromLatin1(kPath)), {}, {}, std::chrono::milliseconds(kDeadlineMs),
                                   kMaxReplyBytes);
    // With no answer at all, the default UpdateCheck is returned: outcome failed and no installed
    // version. Only a non-2xx status keeps the installed version.
    if (!response.answered()) co_return UpdateCheck{};
    if (response.status < 200 || response.status > 299) co_return UpdateCheck{UpdateCheckOutcome::failed, std::nullopt, installed};
    const std::optional<Value> reply = store::parseJson(response.body);
    if (!reply || !reply->isMap()) co_return UpdateCheck{};
    const Value windowsValue = reply->toMap().value(QStringLiteral("windows"));
    // A missing "windows" is allowed and leads to upToDate below; one that is present but is not
    // an object counts as a failed check.
    if (!windowsValue.isNull() && !windowsValue.isMap()) co_return UpdateCheck{};
    const ValueMap windows = windowsValue.toMap();
    const Value latestValue = windows.value(QStringLiteral("latest_version"));
    const QString latest = latestValue.isNull() ? QString() : fields::textForm(latestValue);
    if (latest.size() > kMaxVersionLength) co_return UpdateCheck{};

    // An empty version, or one that is not newer, reports upToDate and clears any update that was
    // published earlier.
    if (windowsValue.isMap() && !latest.isEmpty() && isNewer(latest, installed)) {
        AvailableUpdate update{latest, installed, httpsDownloadAddress(windows), cleanedField(windows, QStringLiteral("release_notes"))};
        // Notes longer than 4000 characters are cut to 4000, trimmed, and given an ellipsis, so
        // they can end up 4001 characters long.
        if (update.releaseNotes && update.releaseNotes->size() > kMaxNotesLength)
            update.releaseNotes = update.releaseNotes->left(kMaxNotesLength).trimmed() + QStringLiteral("…");
        available().setValue(update);
        co_return UpdateCheck{UpdateCheckOutcome::updateAvailable, update, installed};
    }
    available().setValue(std::nullopt);
    co_return UpdateCheck{UpdateCheckOutcome::upToDate, std::nullopt, installed};
}

QCoro::Task<std::optional<AvailableUpdate>> AppUpdateService::checkForUpdate()
{
    const UpdateCheck check = co_await checkNow();
    co_return check.update;
}

bool AppUpdateService::shouldPrompt(const QString &version)
{
    const Value last = Store::get(updateKey(StoreKeys::kUpdatePromptVersion));
    // A different or absent version always prompts, and so does the same version with no valid
    // stored time.
    if (!last.isText() || last.toText() != version) return true;
    const Value at = Store::get(updateKey(StoreKeys::kUpdatePromptAt));
    if (!at.isInt()) return true;
    // A stored time later than now makes elapsed negative, which holds the prompt back until the
    // interval has passed from that stored time.
    const qint64 elapsed = Clock::nowMs() - at.toInt();
    return elapsed >= kPromptIntervalMs;
}

store::WriteResult AppUpdateService::markPrompted(const QString &version)
{
    // The version is written first, and a failure there returns at once. If the time write then
    // fails, the old stored time (or none, which prompts) stays beside the new version.
    if (store::WriteResult written = Store::put(updateKey(StoreKeys::kUpdatePromptVersion), version); !written) return written;
    return Store::put(updateKey(StoreKeys::kUpdatePromptAt), Value(Clock::nowMs()));
}

// The notifier emits changed here only if an update had been published.
void AppUpdateService::resetForTesting() { available().setValue(std::nullopt); }
