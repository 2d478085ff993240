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

#include <cstdio>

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

// Another computer, 127.0.0.n.
QHostAddress from(int n)
{
    return QHostAddress(QStringLiteral("127.0.0.%1").arg(n));
}

// A hand-in to the running session from computer 127.0.0.n.
void handInFrom(int n, qint64 id, const QByteArray &attempt, const QByteArray &choice)
{
    LanFixture::post(QStringLiteral("/submit?code=") + LanHostService::sessionCode(), handIn(id, attempt, choice), "application/json", from(n));
}

// The hosting page shown, its exam downloaded and its session running.
HostExamScreen *runningHostPage(Navigator *navigator)
{
    auto *screen = new HostExamScreen;
    navigator->push(screen);
    navigator->finishTransitions();
    screen->findChild<QLineEdit *>(QStringLiteral("hostCodeField"))->setText(QStringLiteral("MOCK1"));
    QCoro::waitFor(screen->download());
    QCoro::waitFor(screen->startSession());
    return screen;
}

// The hosting page running, with counted hand-ins from several computers, two kept apart under Ama, one
// refused under her, one that could not be saved, and Kofi's newer one that could not be saved while his
// earlier one is stored; then stopped with those still waiting.
bool shootHosting(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    Navigator *navigator = app.navigator();
    HostExamScreen *screen = runningHostPage(navigator);
    handInFrom(21, 7, "theirs", "A");
    handInFrom(22, 8, "kofi", "B");
    for (int i = 0; i < LanHostService::kMaxApartPerStudent + 1; ++i) handInFrom(30 + i, 7, "other", "B");
    handInFrom(23, 100, "s0", "B");
    {
        FailingWrites full;
        handInFrom(24, 101, "s1", "A");
        handInFrom(22, 8, "kofi", "A");   // his stored one still counts
    }
    bool ok = shootSizes(app, out, QStringLiteral("lan_hosting_") + suffix);
    ok &= shootSizes(app, out, QStringLiteral("lan_hosting_list_") + suffix, screen, screen->findChild<QWidget *>(QStringLiteral("submittedLine")));
    ok &= shootSizes(app, out, QStringLiteral("lan_hosting_end_") + suffix, screen, screen->findChild<QWidget *>(QStringLiteral("uploadButton")));
    {
        // Stopped while the disk is still full: the hand-in that could not be saved stays named.
        FailingWrites full;
        handInFrom(25, 102, "s2", "B");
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

// Another program moved a copy onto the store's file while the class handed in: the hosting page's notice
// and the question before the program closes.
bool shootReplaced(KorvaniApp &app, const QDir &out, const QString &suffix)
{
    Navigator *navigator = app.navigator();
    HostExamScreen *screen = runningHostPage(navigator);
    handInFrom(22, 8, "kofi", "B");
    handInFrom(23, 100, "s0", "B");
    const QString storeFile = Store::box()->storeFilePath();
    const QString copy = storeFile + QStringLiteral(".synced");
    writeBytes(copy, "a copy from another computer");
    bool ok = std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(storeFile).constData()) == 0;
    handInFrom(21, 7, "ama", "A");
    handInFrom(24, 101, "s1", "A");
    navigator->finishTransitions();
    ok &= shootSizes(app, out, QStringLiteral("lan_hosting_replaced_") + suffix, screen, screen->findChild<QWidget *>(QStringLiteral("submittedLine")));
    // Closing the program asks first.
    app.close();
    navigator->finishTransitions();
    ok &= shootSizes(app, out, QStringLiteral("lan_hosting_replaced_close_") + suffix);
    for (QPushButton *button : navigator->findChildren<QPushButton *>())
        if (button->text() == u"Cancel" && !screen->isAncestorOf(button)) button->click();
    navigator->finishTransitions();
    QCoro::waitFor(LanHostService::stop());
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
    // Each on a store of its own, whose file another program then replaces.
    for (const ScreenshotLook &look : ScreenshotLook::each({1.0, 1.3})) {
        LanHostService::setNetworkForTesting(LanFixture::loopbackNetwork());
        LanHostService::setLocalAddressesForTesting(QStringList{QStringLiteral("192.168.43.1")});
        ScreenshotRun run(look, kWideWindow);
        if (!run.app()) return 1;
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        ok &= shootReplaced(*run.app(), out, look.suffix());
        ApiConfig::resetForTesting();
        LanHostService::resetForTesting();
    }
    return ok ? 0 : 1;
}
