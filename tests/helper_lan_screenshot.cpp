// Renders the teacher's landing page and the hosting page with a class handing in, into PNG files for
// review: helper_lan_screenshot <output folder>. Light and dark, default text and Extra large, at 460 x 480
// and 1366 x 800. The host listens on 127.0.0.1 only and the backend is a loopback fake.

#include "screens/net/host_exam_screen.h"
#include "screens/teacher_landing_screen.h"
#include "services/api_config.h"
#include "services/net/lan_host_service.h"
#include "support/fake_backend.h"
#include "support/lan_fixture.h"
#include "support/screenshot_files.h"
#include "support/screenshot_session.h"
#include "support/temp_store.h"
#include "ui/navigator.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

namespace {

// Pictures the window at both sizes; with `top`, its page scrolled so that `top` starts the view (as far as
// the page goes).
bool shootSizes(KorvaniApp &app, const QDir &out, const QString &name, QWidget *page = nullptr, QWidget *top = nullptr)
{
    return saveWideAndSmall(app, out.filePath(name), 150, [page, top] {
        if (page && top)
            for (QScrollArea *area : page->findChildren<QScrollArea *>())
                if (area->widget() && area->widget()->isAncestorOf(top)) area->verticalScrollBar()->setValue(top->mapTo(area->widget(), QPoint(0, 0)).y());
    });
}

QByteArray handIn(qint64 id, const QByteArray &attempt, const QByteArray &choice)
{
    const QByteArray body = R"({"clientSubmissionId":")" + attempt + R"(","studentId":)" + QByteArray::number(id) + R"(,"answers":{"1":")"
                            + choice + R"(","2":"4"}})";
    return body;
}

// The hosting page running, with counted hand-ins from several computers, two kept apart under Ama, one
// refused under her, one that could not be saved, and Kofi's newer one that could not be saved while his
// earlier one is stored; then stopped with those still waiting.
bool shootHosting(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    Navigator *navigator = app.navigator();
    auto *screen = new HostExamScreen;
    navigator->push(screen);
    navigator->finishTransitions();
    screen->findChild<QLineEdit *>(QStringLiteral("hostCodeField"))->setText(QStringLiteral("MOCK1"));
    QCoro::waitFor(screen->download());
    QCoro::waitFor(screen->startSession());
    const QString submit = QStringLiteral("/submit?code=") + LanHostService::sessionCode();
    auto from = [](int n) { return QHostAddress(QStringLiteral("127.0.0.%1").arg(n)); };
    LanFixture::post(submit, handIn(7, "theirs", "A"), "application/json", from(21));
    LanFixture::post(submit, handIn(8, "kofi", "B"), "application/json", from(22));
    for (int i = 0; i < LanHostService::kMaxApartPerStudent + 1; ++i) LanFixture::post(submit, handIn(7, "other", "B"), "application/json", from(30 + i));
    LanFixture::post(submit, handIn(100, "s0", "B"), "application/json", from(23));
    {
        FailingWrites full;
        LanFixture::post(submit, handIn(101, "s1", "A"), "application/json", from(24));
        LanFixture::post(submit, handIn(8, "kofi", "A"), "application/json", from(22));   // his stored one still counts
    }
    bool ok = shootSizes(app, out, QStringLiteral("lan_hosting_") + suffix);
    ok &= shootSizes(app, out, QStringLiteral("lan_hosting_list_") + suffix, screen, screen->findChild<QWidget *>(QStringLiteral("submittedLine")));
    ok &= shootSizes(app, out, QStringLiteral("lan_hosting_end_") + suffix, screen, screen->findChild<QWidget *>(QStringLiteral("uploadButton")));
    {
        // Stopped while the disk is still full: the hand-in that could not be saved stays named.
        FailingWrites full;
        LanFixture::post(submit, handIn(102, "s2", "B"), "application/json", from(25));
        QCoro::Task<> stopping = screen->stopSession();
        navigator->finishTransitions();
        for (QPushButton *button : navigator->findChildren<QPushButton *>())
            if (button->text() == u"Stop session" && button->window() == navigator->window() && !screen->isAncestorOf(button)) button->click();
        QCoro::waitFor(std::move(stopping));
        navigator->finishTransitions();
        ok &= shootSizes(app, out, QStringLiteral("lan_hosting_stopped_") + suffix, screen, screen->findChild<QWidget *>(QStringLiteral("startSessionButton")));
    }
    QCoro::waitFor(LanHostService::stop());
    navigator->removeRouteOf(screen);
    navigator->finishTransitions();
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    ScreenshotSession session(argc, argv, "helper_lan_screenshot");
    if (!session.ready()) return 2;
    const QDir &out = session.out();
    FakeBackend backend;
    backend.on("GET", QStringLiteral("/api/host/exams/MOCK1/package"), FakeBackend::json(200, "{\"package\":" + samplePackageJson(3) + "}"));

    bool ok = true;
    for (const ScreenshotLook &look : ScreenshotLook::each({1.0, 1.3})) {
        const QString suffix = look.suffix();
        LanHostService::setNetworkForTesting(LanFixture::loopbackNetwork());
        LanHostService::setLocalAddressesForTesting(QStringList{QStringLiteral("192.168.43.1")});
        ScreenshotRun run(look, kWideWindow);
        if (!run.app()) return 1;
        KorvaniApp &app = *run.app();
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        Navigator *navigator = app.navigator();
        auto *landing = new TeacherLandingScreen;
        navigator->push(landing);
        navigator->finishTransitions();
        ok &= shootSizes(app, out, QStringLiteral("lan_teacher_landing_") + suffix);
        QWidget *whiteboard = nullptr;
        for (QPushButton *b : landing->findChildren<QPushButton *>())
            if (b->text().startsWith(u"Whiteboard")) whiteboard = b;
        ok &= shootSizes(app, out, QStringLiteral("lan_teacher_landing_end_") + suffix, landing, whiteboard);
        ok &= shootHosting(app, out, suffix);
        ApiConfig::resetForTesting();
        LanHostService::resetForTesting();
    }
    return ok ? 0 : 1;
}
