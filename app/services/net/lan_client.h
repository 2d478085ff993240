#pragma once
// The student's side of an offline exam: reads the session, fetches the exam and hands in the answers to
// the teacher's host. Every outcome other than the expected answer is nullopt; nothing is thrown or repeated.

#include "store/value.h"

#include <QCoroTask>
#include <QUrl>

#include <optional>

// How a request went: the host's status (0 when no answer came), for a success its answer, and when the
// host locked this computer out for too many wrong codes, how long it asks to wait.
struct LanReply {
    int status = 0;
    std::optional<ValueMap> answer;
    std::optional<int> retryAfterSeconds;
};

class LanClient {
public:
    static constexpr int kReadDeadlineMs = 12000;
    static constexpr int kSubmitDeadlineMs = 15000;

    static QCoro::Task<std::optional<ValueMap>> session(QString address, QString code);
    // The object under "exam" in the host's answer.
    static QCoro::Task<std::optional<ValueMap>> fetchExam(QString address, QString code);
    static QCoro::Task<std::optional<ValueMap>> submit(QString address, QString code, ValueMap body);
    // The same three, telling a refusal by the host apart from no answer.
    static QCoro::Task<LanReply> sessionReply(QString address, QString code);
    static QCoro::Task<LanReply> examReply(QString address, QString code);
    static QCoro::Task<LanReply> handIn(QString address, QString code, ValueMap body);

    // "http://" + address + path + "?code=" + the code percent-encoded, when the address is a host (an IP
    // address or a host name) and a port number joined by a colon; nullopt for anything else.
    static std::optional<QUrl> url(const QString &address, const QString &path, const QString &code);
};
