/*
 * Keeps one process-wide sign-in session with a hosted account service over its REST endpoints,
 * and keeps its refresh token in the secure credential store so a later start resumes it.
 * initialize must run first: it fixes the options, without which call() sends nothing, and turns
 * any kept record into a session that has no ID token yet. Each request goes through call(), which
 * turns non-2xx answers into hyphenated error codes; sign-in answers pass through adoptSignIn, and
 * idToken() renews through renew() when the token is missing or near expiry. persist() writes or
 * removes the kept record after each change, and credentialKept tracks whether one may remain.
 */
#include "platform/hosted_auth_client.h"

#include "platform/backend_http.h"
#include "platform/secure_storage.h"
#include "store/json_codec.h"
#include "ui/clock.h"

#include <QUrlQuery>

using namespace std::chrono_literals;

namespace {
// Passed to BackendHttp::send as each request's deadline, with kMaxReplyBytes as its reply cap.
constexpr auto kCallDeadline = 30s;
// Its answers are a few tokens and names.
constexpr qsizetype kMaxReplyBytes = 256 * 1024;
// Renew a little before the service would refuse the token.
constexpr qint64 kRenewMarginSecs = 300;

// After initialize restores a kept record, idToken stays empty and expiresAt invalid until the
// first renew fills them.
struct Session {
    AuthUser user;
    QString idToken;
    QString refreshToken;
    QDateTime expiresAt;
};

// All module state sits in this one global, so resetForTesting clears it by assigning a fresh
// State; options being set is what isInitialized reports.
struct State {
    std::optional<HostedAuthOptions> options;
    std::optional<Session> session;
    // The credential store may hold a sign-in of ours: one was read at start or written since.
    bool credentialKept = false;
} g;

QString serviceRoot()
{
    if (!g.options || g.options->emulatorHost.isEmpty()) return QStringLiteral("https://");
    return QStringLiteral("http://%1/").arg(g.options->emulatorHost);
}

// Every URL carries the API key as its only query item, which is empty when initialize has not
// run.
QUrl serviceUrl(const QString &hostAndPath)
{
    QUrl url(serviceRoot() + hostAndPath);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("key"), g.options ? g.options->apiKey : QString());
    url.setQuery(query);
    return url;
}

// Operation 'signUp', for example, gives the accounts path ending in ':signUp', with the key query
// added by serviceUrl.
QUrl accountsUrl(const QString &operation)
{
    return serviceUrl(QStringLiteral("identitytoolkit.googleapis.com/v1/accounts:") + operation);
}

// The service's error names, as the hyphenated codes the rest of the app reads.
QString codeForServiceError(const QString &serviceMessage)
{
    // Only the first space-separated word is matched, so 'WEAK_PASSWORD : ...' maps by
    // 'WEAK_PASSWORD'.
    const QString name = serviceMessage.section(QLatin1Char(' '), 0, 0).trimmed();
    static const QHash<QString, QString> known = {
        {"EMAIL_NOT_FOUND", "user-not-found"},
        {"USER_NOT_FOUND", "user-not-found"},
        {"INVALID_PASSWORD", "wrong-password"},
        {"INVALID_LOGIN_CREDENTIALS", "invalid-credential"},
        {"INVALID_IDP_RESPONSE", "invalid-credential"},
        {"USER_DISABLED", "user-disabled"},
        {"EMAIL_EXISTS", "email-already-in-use"},
        {"WEAK_PASSWORD", "weak-password"},
        {"INVALID_EMAIL", "invalid-email"},
        {"MISSING_EMAIL", "invalid-email"},
        {"MISSING_PASSWORD", "missing-password"},
        {"TOO_MANY_ATTEMPTS_TRY_LATER", "too-many-requests"},
        {"CREDENTIAL_TOO_OLD_LOGIN_AGAIN", "requires-recent-login"},
        {"TOKEN_EXPIRED", "user-token-expired"},
        {"INVALID_ID_TOKEN", "invalid-user-token"},
        {"INVALID_REFRESH_TOKEN", "invalid-user-token"},
        {"OPERATION_NOT_ALLOWED", "operation-not-allowed"},
    };
    // Names not listed fall back to lower case with underscores turned into hyphens, so
    // 'QUOTA_EXCEEDED' becomes 'quota-exceeded'.
    if (auto it = known.find(name); it != known.end()) return it.value();
    return name.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

// The readable part of a service error ("NAME : what happened"), or null when it gives only the name.
QString messageOfServiceError(const QString &serviceMessage)
{
    constexpr qsizetype kMaxMessage = 300;
    const qsizetype colon = serviceMessage.indexOf(QLatin1Char(':'));
    // With no colon there is no readable part. Otherwise the text after the first colon has its
    // whitespace collapsed and is cut to 300 characters, and an all-blank remainder also yields a
    // null string.
    if (colon < 0) return {};
    QString text = serviceMessage.mid(colon + 1).simplified().left(kMaxMessage);
    return text.isEmpty() ? QString() : text;
}

// Only the service's refusals of the refresh token itself end a session; a busy or failing service, a
// garbled answer or a lost connection keep it for the next try.
bool refusesRefreshToken(const AuthError &error)
{
    // Only Kind::Auth errors count. call() reports a lost connection as 'network-request-failed',
    // which is not listed, so such errors keep the session.
    static const QStringList refusals = {QStringLiteral("user-token-expired"), QStringLiteral("invalid-user-token"),
                                         QStringLiteral("user-disabled"), QStringLiteral("user-not-found")};
    return error.kind == AuthError::Kind::Auth && refusals.contains(error.code);
}

struct Reply {
    std::optional<AuthError> error;
    ValueMap body;
};

// Returns either an error or a body, never both: a 2xx answer must parse as a JSON object or it
// becomes 'internal-error', and a non-2xx answer is judged only by its error.message text.
QCoro::Task<Reply> call(QUrl url, QByteArray contentType, QByteArray body)
{
    // Before initialize there is no API key, so nothing is sent.
    if (!g.options) co_return Reply{AuthError::other(), {}};
    // A password or token never goes to a remote host in the clear.
    if (!BackendHttp::mayCarryCredentials(url)) co_return Reply{AuthError::auth("network-request-failed"), {}};
    const HeaderList headers = {{"Content-Type", contentType}, {"Accept", "application/json"}};
    const HttpResponse response = co_await BackendHttp::send("POST", url, headers, body, kCallDeadline, kMaxReplyBytes);
    // When answered() is false there is no status to judge, so the outcome is reported as a
    // network failure rather than as a service error.
    if (!response.answered()) co_return Reply{AuthError::auth("network-request-failed"), {}};
    const auto parsed = store::parseJson(response.body);
    // A body that is not a JSON object reads as an empty map, so the error lookup below finds no
    // message instead of failing.
    const ValueMap map = parsed && parsed->isMap() ? parsed->toMap() : ValueMap{};
    if (response.status < 200 || response.status > 299) {
        const QString serviceMessage = map.value("error")["message"].toText();
        // A refusal without a message, such as an error page that is not JSON, becomes
        // 'internal-error'.
        if (serviceMessage.isEmpty()) co_return Reply{AuthError::auth("internal-error"), {}};
        co_return Reply{AuthError::auth(codeForServiceError(serviceMessage), messageOfServiceError(serviceMessage)), {}};
    }
    if (!parsed || !parsed->isMap()) co_return Reply{AuthError::auth("internal-error"), {}};
    co_return Reply{std::nullopt, map};
}

QCoro::Task<Reply> callAccounts(QString operation, ValueMap request)
{
    // Every accounts operation sends a JSON object; only the token refresh in renew() sends a form
    // body.
    co_return co_await call(accountsUrl(operation), "application/json", store::toJson(Value(request)));
}

// Built outside the coroutines: GCC 12 cannot take brace lists of literals inside them.
ValueMap passwordRequest(const QString &email, const QString &password)
{
    return ValueMap{{"email", email}, {"password", password}, {"returnSecureToken", true}};
}
ValueMap tokenRequest(const QString &idToken) { return ValueMap{{"idToken", idToken}}; }
ValueMap nameRequest(const QString &idToken, const QString &name)
{
    return ValueMap{{"idToken", idToken}, {"displayName", name}, {"returnSecureToken", true}};
}
ValueMap resetRequest(const QString &email) { return ValueMap{{"requestType", "PASSWORD_RESET"}, {"email", email}}; }

// Null, not empty, for a value that is missing, not text, or empty, so an absent email stays null
// and sessionRecord stores it as JSON null.
QString optionalText(const ValueMap &map, const char *key)
{
    const Value v = map.value(key);
    return v.isText() && !v.toText().isEmpty() ? v.toText() : QString();
}

// Accepts the lifetime as decimal text or as an integer value. Anything unparsable, zero or
// negative falls back to one hour: '120' gives now+120 s, while 'abc' or 0 give now+3600 s.
QDateTime expiryFrom(const Value &expiresIn)
{
    bool ok = false;
    qint64 secs = expiresIn.isText() ? expiresIn.toText().toLongLong(&ok) : expiresIn.toInt();
    // For a non-text value, ok comes from isInt, so a missing or non-integer value takes the
    // one-hour fallback.
    if (!expiresIn.isText()) ok = expiresIn.isInt();
    return Clock::now().addSecs(ok && secs > 0 ? secs : 3600);
}

// The kept record holds no ID token or expiry. After a restart, initialize restores only the user
// and the refresh token, and the first idToken() call renews.
ValueMap sessionRecord(const Session &s)
{
    auto optional = [](const QString &t) { return t.isNull() ? Value() : Value(t); };
    return ValueMap{{"uid", s.user.uid},
                    {"email", optional(s.user.email)},
                    {"displayName", optional(s.user.displayName)},
                    {"refreshToken", s.refreshToken}};
}

// True when no kept sign-in is left behind: removed, or none was ever kept.
QCoro::Task<bool> forgetCredential()
{
    // credentialKept is cleared only by a successful remove. A failed remove of a record that was
    // kept leaves the flag set, so the result is false and signOut refuses.
    const bool removed = co_await SecureStorage::instance().remove(QString::fromLatin1(HostedAuthClient::kCredentialKey));
    if (removed) g.credentialKept = false;
    co_return !g.credentialKept;
}

// Mirrors g.session into the credential store: no session removes the kept record; otherwise the
// whole record is rewritten.
QCoro::Task<> persist()
{
    if (!g.session) {
        co_await forgetCredential();
        co_return;
    }
    const ValueMap record = sessionRecord(*g.session);
    // Without a working credential store the user stays signed in for this run only.
    const bool written = co_await SecureStorage::instance().write(QString::fromLatin1(HostedAuthClient::kCredentialKey),
                                                                  store::toJsonText(Value(record)));
    // A failed write is not reported to the caller, and credentialKept keeps its earlier value.
    if (written) g.credentialKept = true;
}

// Takes the tokens and user fields of a sign-in or sign-up answer; false, and nothing taken, for an answer
// that names no account or brings no tokens, which signs nobody in.
QCoro::Task<bool> adoptSignIn(const ValueMap &body)
{
    // All three must be non-empty text before anything changes, so a partial answer leaves the
    // previous session intact.
    for (const char *key : {"localId", "idToken", "refreshToken"}) {
        const Value v = body.value(key);
        if (!v.isText() || v.toText().isEmpty()) co_return false;
    }
    Session s;
    s.user.uid = body.value("localId").toText();
    s.user.email = optionalText(body, "email");
    s.user.displayName = optionalText(body, "displayName");
    s.idToken = body.value("idToken").toText();
    s.refreshToken = body.value("refreshToken").toText();
    s.expiresAt = expiryFrom(body.value("expiresIn"));
    // Replaces any previous session wholesale, then persists it before reporting success.
    g.session = s;
    co_await persist();
    co_return true;
}

QCoro::Task<bool> renew()
{
    // Exchanges the refresh token for a new ID token and returns true only when a non-empty ID
    // token came back. Transient failures keep the session; only the refusals in
    // refusesRefreshToken drop it and its kept record.
    if (!g.session || g.session->refreshToken.isEmpty()) co_return false;
    QUrlQuery form;
    form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("refresh_token"));
    form.addQueryItem(QStringLiteral("refresh_token"), g.session->refreshToken);
    // The uid is taken before the await, so a sign-out or a sign-in to another account that
    // completes meanwhile is noticed and its session left alone.
    const QString uid = g.session->user.uid;
    const Reply reply = co_await call(serviceUrl(QStringLiteral("securetoken.googleapis.com/v1/token")),
                                      "application/x-www-form-urlencoded",
                                      form.toString(QUrl::FullyEncoded).toUtf8());
    if (!g.session || g.session->user.uid != uid) co_return false; // signed out meanwhile
    if (reply.error) {
        if (refusesRefreshToken(*reply.error)) {
            g.session.reset();
            co_await persist();
        }
        co_return false;
    }
    // This endpoint's fields are snake_case (id_token, refresh_token, expires_in), unlike the
    // accounts operations' camelCase.
    g.session->idToken = reply.body.value("id_token").toText();
    const QString refresh = reply.body.value("refresh_token").toText();
    // The record is rewritten only when the refresh token changed, since the ID token and expiry
    // are not stored.
    const bool rotated = !refresh.isEmpty() && refresh != g.session->refreshToken;
    if (!refresh.isEmpty()) g.session->refreshToken = refresh;
    g.session->expiresAt = expiryFrom(reply.body.value("expires_in"));
    if (rotated) co_await persist();
    // A 2xx answer without id_token reports false here, and the empty token makes the next
    // idToken() call renew again.
    co_return !g.session->idToken.isEmpty();
}
// Sign-in and sign-up take the same request and give the same answer.
QCoro::Task<AuthResult> passwordCall(QString operation, QString email, QString password)
{
    // A 2xx answer that adoptSignIn rejects is reported as 'internal-error', and the session does
    // not change.
    const Reply reply = co_await callAccounts(operation, passwordRequest(email, password));
    if (reply.error) co_return AuthResult{reply.error};
    if (!co_await adoptSignIn(reply.body)) co_return AuthResult{AuthError::auth("internal-error")};
    co_return AuthResult{};
}
} // namespace

// Each option comes from its environment variable, or from the built-in value when the variable is
// unset or empty. The emulator host has no built-in value: left empty, it means the service is
// reached over HTTPS.
HostedAuthOptions HostedAuthOptions::fromSettings()
{
    auto setting = [](const char *name, const char *builtIn) {
        const QString v = qEnvironmentVariable(name);
        return v.isEmpty() ? QString::fromLatin1(builtIn) : v;
    };
    HostedAuthOptions o;
    o.apiKey = setting("KORVANI_AUTH_API_KEY", "YOUR-WEB-API-KEY");
    o.appId = setting("KORVANI_AUTH_APP_ID", "YOUR-APP-ID");
    o.messagingSenderId = setting("KORVANI_AUTH_SENDER_ID", "YOUR-SENDER-ID");
    o.projectId = setting("KORVANI_AUTH_PROJECT_ID", "demo-korvani");
    o.authDomain = setting("KORVANI_AUTH_DOMAIN", "demo-korvani.example.com");
    o.storageBucket = setting("KORVANI_AUTH_STORAGE_BUCKET", "demo-korvani.example.com");
    o.measurementId = setting("KORVANI_AUTH_MEASUREMENT_ID", "YOUR-MEASUREMENT-ID");
    o.emulatorHost = qEnvironmentVariable("KORVANI_AUTH_EMULATOR_HOST");
    return o;
}

QCoro::Task<AuthResult> HostedAuthClient::initialize(HostedAuthOptions options)
{
    // A second call compares only apiKey and storageBucket; when they match it returns success
    // without reading the store again.
    if (g.options) {
        if (g.options->apiKey != options.apiKey || g.options->storageBucket != options.storageBucket)
            co_return AuthResult{AuthError::auth("duplicate-app")};
        co_return AuthResult{};
    }
    g.options = std::move(options);
    const auto stored = co_await SecureStorage::instance().read(QString::fromLatin1(kCredentialKey));
    // Any stored record counts as kept, even one that fails to parse, so signOut will still try to
    // remove it.
    if (stored) g.credentialKept = true;
    // An existing session is never overwritten by the kept record.
    if (stored && !g.session) {
        const auto parsed = store::parseJson(*stored);
        const ValueMap record = parsed && parsed->isMap() ? parsed->toMap() : ValueMap{};
        const QString refresh = record.value("refreshToken").toText();
        // A record without a refresh token restores nothing: the user is signed out, yet the
        // record stays kept.
        if (!refresh.isEmpty()) {
            Session s;
            s.user.uid = record.value("uid").toText();
            s.user.email = optionalText(record, "email");
            s.user.displayName = optionalText(record, "displayName");
            s.refreshToken = refresh;
            g.session = s; // the ID token is fetched on first need
        }
    }
    co_return AuthResult{};
}

bool HostedAuthClient::isInitialized() { return g.options.has_value(); }

std::optional<AuthUser> HostedAuthClient::currentUser()
{
    if (!g.session) return std::nullopt;
    return g.session->user;
}

QCoro::Task<std::optional<QString>> HostedAuthClient::idToken()
{
    if (!g.session) co_return std::nullopt;
    // Renews when the token is empty, its expiry unknown, or expiry no more than 300 s away: with
    // 299 s left it renews, and with 301 s it returns the cached token.
    const bool fresh = !g.session->idToken.isEmpty() && g.session->expiresAt.isValid()
                       && Clock::now().secsTo(g.session->expiresAt) > kRenewMarginSecs;
    if (!fresh) {
        const bool renewed = co_await renew();   // named: a co_await inside && miscompiles with GCC 12
        // A failed renewal gives nullopt. The session remains unless the service refused its
        // refresh token.
        if (!renewed) co_return std::nullopt;
    }
    // A copy: QCoro's converting return_value moves from its argument, which would empty the session.
    const std::optional<QString> token = g.session->idToken;
    co_return token;
}

QCoro::Task<AuthResult> HostedAuthClient::signIn(QString email, QString password)
{
    co_return co_await passwordCall(QStringLiteral("signInWithPassword"), email, password);
}

QCoro::Task<AuthResult> HostedAuthClient::signUp(QString email, QString password)
{
    co_return co_await passwordCall(QStringLiteral("signUp"), email, password);
}

QCoro::Task<AuthResult> HostedAuthClient::updateDisplayName(QString displayName)
{
    const auto token = co_await idToken();
    if (!token) co_return AuthResult{AuthError::auth("no-user", QStringLiteral("Not signed in."))};
    // Needs a current ID token. Afterwards, a returned idToken (with its expiry) and a returned
    // refreshToken replace the session's, and the record is persisted.
    const Reply reply = co_await callAccounts(QStringLiteral("update"),
                                              nameRequest(*token, displayName));
    if (reply.error) co_return AuthResult{reply.error};
    // When the user signed out while the request ran, the service already applied the update, so
    // success is reported and no session is recreated.
    if (!g.session) co_return AuthResult{};
    if (const QString t = reply.body.value("idToken").toText(); !t.isEmpty()) {
        g.session->idToken = t;
        g.session->expiresAt = expiryFrom(reply.body.value("expiresIn"));
    }
    if (const QString r = reply.body.value("refreshToken").toText(); !r.isEmpty()) g.session->refreshToken = r;
    co_await persist();
    co_return AuthResult{};
}

QCoro::Task<AuthResult> HostedAuthClient::reload()
{
    const auto token = co_await idToken();
    if (!token) co_return AuthResult{AuthError::auth("no-user", QStringLiteral("Not signed in."))};
    // Refreshes the email and display name from the lookup answer. An answer for a uid other than
    // the current session's, as after a switch of accounts meanwhile, is ignored and still
    // reported as success.
    const Reply reply = co_await callAccounts(QStringLiteral("lookup"), tokenRequest(*token));
    if (reply.error) co_return AuthResult{reply.error};
    const ValueList users = reply.body.value("users").toList();
    if (users.isEmpty() || !users.first().isMap()) co_return AuthResult{AuthError::auth("user-not-found")};
    const ValueMap record = users.first().toMap();
    if (!g.session || g.session->user.uid != record.value("localId").toText()) co_return AuthResult{};
    g.session->user.email = optionalText(record, "email");
    g.session->user.displayName = optionalText(record, "displayName");
    co_await persist();
    co_return AuthResult{};
}

QCoro::Task<AuthResult> HostedAuthClient::sendPasswordReset(QString email)
{
    // Needs no session, only initialize, since call() refuses to send without options.
    const Reply reply = co_await callAccounts(QStringLiteral("sendOobCode"),
                                              resetRequest(email));
    co_return AuthResult{reply.error};
}

QCoro::Task<AuthResult> HostedAuthClient::signOut()
{
    if (!g.options) co_return AuthResult{AuthError::other()};
    // A kept sign-in left behind would bring the account back at the next start, on a shared computer too.
    const bool forgotten = co_await forgetCredential();
    if (!forgotten)
        co_return AuthResult{AuthError::auth(QStringLiteral("credential-not-removed"), QString::fromLatin1(kCredentialNotRemoved))};
    g.session.reset();
    co_return AuthResult{};
}

QCoro::Task<AuthResult> HostedAuthClient::reauthenticate(QString email, QString password)
{
    if (!g.session) co_return AuthResult{AuthError::auth("no-user", QStringLiteral("Not signed in."))};
    const QString uid = g.session->user.uid;
    // Signs in again only as the same account: a different localId gives 'user-mismatch' and keeps
    // the current session, while a match replaces the session with the fresh tokens.
    const Reply reply = co_await callAccounts(QStringLiteral("signInWithPassword"),
                                              passwordRequest(email, password));
    if (reply.error) co_return AuthResult{reply.error};
    if (reply.body.value("localId").toText() != uid) co_return AuthResult{AuthError::auth("user-mismatch")};
    if (!co_await adoptSignIn(reply.body)) co_return AuthResult{AuthError::auth("internal-error")};
    co_return AuthResult{};
}

QCoro::Task<AuthResult> HostedAuthClient::deleteUser()
{
    // With no session there is nothing to delete, and success is reported. A token that cannot be
    // renewed reports 'user-token-expired' without calling the service.
    if (!g.session) co_return AuthResult{};
    const auto token = co_await idToken();
    if (!token) co_return AuthResult{AuthError::auth("user-token-expired")};
    const Reply reply = co_await callAccounts(QStringLiteral("delete"), tokenRequest(*token));
    if (reply.error) co_return AuthResult{reply.error};
    // The local session and the kept record are cleared only after the service confirmed the
    // deletion.
    g.session.reset();
    co_await persist();
    co_return AuthResult{};
}

void HostedAuthClient::setSignedInForTesting(const AuthUser &user, const QString &idToken)
{
    if (!g.options) g.options = HostedAuthOptions{};
    // The session stays fresh for a day, so idToken() returns the given token with no network
    // call. Options are default-constructed when initialize has not run.
    g.session = Session{user, idToken, QStringLiteral("test-refresh"), Clock::now().addDays(1)};
}

// Clears the options, the session and the kept flag; the credential store itself is left
// untouched.
void HostedAuthClient::resetForTesting() { g = State{}; }
