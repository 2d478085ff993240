#pragma once
// A system share that records every call and holds it open until released, as a share window would.

#include "platform/share_service.h"
#include "ui/async.h"

class RecordingShare : public SystemShare {
public:
    struct Call {
        QString text;
        QStringList files;
    };
    QList<Call> calls;
    bool fail = false;
    OneShot released;

    QCoro::Task<ShareOutcome> share(QWidget *, QString text, QStringList files) override
    {
        calls.append({text, files});
        if (fail) throw ShareError(QStringLiteral("no share facility"));
        co_await released;
        co_return ShareOutcome{ShareStatus::Shared, {}};
    }
};
