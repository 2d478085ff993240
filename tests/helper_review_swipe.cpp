// Drags the daily review's question card with the display's own pointer, as a mouse would: the X server
// receives the button and the moves with real time between them and hands them to the app like any other
// input. A drag to the right must answer "knew it", one to the left "missed", and a slow drag nothing. Run
// it under Xvfb.
#include "main.h"
#include "screens/daily_review_screen.h"
#include "services/review_service.h"
#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>

#include <dlfcn.h>

#include <cstdio>

namespace {

// The pieces of the X test extension this needs, looked up at run time so the build needs no X headers.
struct XPointer {
    using Motion = int (*)(void *display, int screen, int x, int y, unsigned long delay);
    using Button = int (*)(void *display, unsigned button, int isPress, unsigned long delay);
    using Flush = int (*)(void *display);
    void *display = nullptr;
    Motion motion = nullptr;
    Button button = nullptr;
    Flush flush = nullptr;

    bool load()
    {
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        display = x11 ? x11->display() : nullptr;
        void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
        void *xlib = dlopen("libX11.so.6", RTLD_NOW);
        if (!display || !xtst || !xlib) return false;
        motion = reinterpret_cast<Motion>(dlsym(xtst, "XTestFakeMotionEvent"));
        button = reinterpret_cast<Button>(dlsym(xtst, "XTestFakeButtonEvent"));
        flush = reinterpret_cast<Flush>(dlsym(xlib, "XFlush"));
        return motion && button && flush;
    }
    void moveTo(QPoint at)
    {
        motion(display, -1, at.x(), at.y(), 0);
        flush(display);
    }
    void press(bool down)
    {
        button(display, 1, down ? 1 : 0, 0);
        flush(display);
    }
};

// A drag of `dx` pixels over `steps` moves, `intervalMs` apart, let go right after the last move.
void drag(XPointer &pointer, QWidget *card, int dx, int steps, int intervalMs)
{
    const QPoint start = card->mapToGlobal(QPoint(card->width() / 2, card->height() / 2));
    pointer.moveTo(start);
    QTest::qWait(150);
    pointer.press(true);
    QTest::qWait(60);
    for (int i = 1; i <= steps; ++i) {
        pointer.moveTo(start + QPoint(dx * i / steps, i % 2));
        QTest::qWait(intervalMs);
    }
    pointer.press(false);
    QTest::qWait(150);
}

QString feedback(const QWidget *screen)
{
    for (const QLabel *label : screen->findChildren<QLabel *>(QStringLiteral("reviewFeedbackText")))
        if (label->isVisibleTo(screen)) return label->text();
    return {};
}

QuizQuestion question(int n)
{
    QuizQuestion q;
    q.id = QStringLiteral("q%1").arg(n);
    q.question = QStringLiteral("Question %1: which one is right?").arg(n);
    q.options = {QStringLiteral("wrong"), QStringLiteral("right")};
    q.correctAnswer = QStringLiteral("right");
    q.conceptId = QStringLiteral("c%1").arg(n);
    return q;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "helper_review_swipe needs an X display (run it under xvfb-run)\n");
        return 77;
    }
    XPointer pointer;
    if (!pointer.load()) {
        std::fprintf(stderr, "helper_review_swipe needs the X test extension (libXtst)\n");
        return 77;
    }
    MotionSetting still(true);
    FakeSecureStorage credentials;
    TempStore store;
    const QString student = QStringLiteral("Ama");
    QCoro::waitFor(ReviewService::scheduleQuizMisses(QStringLiteral("L1"), QStringLiteral("Lesson one"),
                                                     {question(1), question(2), question(3)}, student));
    Startup startup = QCoro::waitFor(startApplication());
    if (!startup.window) return 1;
    KorvaniApp &window = *startup.window;
    window.move(0, 0);
    window.resize(900, 700);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;
    auto *review = new DailyReviewScreen(student, {}, {}, QStringLiteral("General"));
    window.navigator()->push(review);
    window.navigator()->finishTransitions();
    if (!QTest::qWaitFor([review] { return !review->isLoading(); }, 5000) || review->sessionQuestions().size() != 3) return 1;
    QTest::qWait(300);

    struct Case {
        const char *name;
        int dx, steps, intervalMs;
        QString expected;   // the start of the feedback; empty: no answer
    };
    // Realistic speeds: a slow drift of 50 px over half a second, a flick of about 1000 px/s at 60 moves a
    // second, and one from a coarse pointer (a remote display) at 20 moves a second.
    const Case cases[] = {
        {"slow drift", 50, 30, 16, QString()},
        {"flick to the right", 240, 15, 16, QStringLiteral("Correct — +20 review points.")},
        {"coarse drag to the left", -240, 5, 50, QStringLiteral("Not quite. Correct answer: right")},
    };
    int failures = 0;
    for (const Case &c : cases) {
        auto *card = review->findChild<QWidget *>(QStringLiteral("reviewQuestionCard"));
        if (!card || !card->isVisible()) return 1;
        drag(pointer, card, c.dx, c.steps, c.intervalMs);
        const QString shown = feedback(review);
        const bool ok = c.expected.isEmpty() ? shown.isEmpty() : shown.startsWith(c.expected);
        std::printf("%s: %s (%s)\n", c.name, ok ? "ok" : "FAILED", shown.isEmpty() ? "no answer" : qPrintable(shown.section(QLatin1Char('\n'), 0, 0)));
        failures += ok ? 0 : 1;
        if (!shown.isEmpty()) review->next();
        QTest::qWait(100);
    }
    return failures == 0 ? 0 : 1;
}
