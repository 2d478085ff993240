// Renders the pages whose outcome appears at their foot, as a student meets them, into PNG files for review:
// helper_results_screenshot <output folder>. An assessment right after Submit and the daily review after an
// answer (neither scrolled by hand), the review's end view, and a certificate with no backend configured
// (the page and its saved picture); light and dark, 1280 x 720 and 460 x 480, at the default text size
// and at Extra large.

#include "platform/picture_export.h"
#include "screens/assessment_screen.h"
#include "screens/certificate_view_screen.h"
#include "screens/daily_review_screen.h"
#include "services/api_config.h"
#include "store/store.h"
#include "support/quiz_records.h"
#include "support/screenshot_files.h"
#include "support/screenshot_session.h"
#include "ui/navigator.h"

#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <cstdio>

namespace {

// The current student of every run, passed as the review's and the certificate's student.
const QString kAma = QStringLiteral("Ama Mensah");

// Waits up to 5 s for `ready`, warns and goes on if it never holds, then settles another 300 ms
// either way.
template <typename Ready>
void settle(Ready ready, const char *what)
{
    if (!QTest::qWaitFor(ready, 5000)) qWarning("%s was not ready in time", what);
    settleFor(300);
}

void closeAll(Navigator *navigator)
{
    while (navigator->canPop()) navigator->pop();
    navigator->finishTransitions();
}

// The learner types a name and presses Submit with the mouse, from the page's top.
bool shootSubmittedAssessment(KorvaniApp &app, const QString &stem)
{
    auto *screen = new AssessmentScreen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json"));
    app.navigator()->push(screen);
    app.navigator()->finishTransitions();
    settle([screen] { return screen->isLoaded(); }, "the assessment");
    // The name is typed key by key into the focused field, and Submit gets a real mouse click, as
    // a learner would do it.
    if (auto *name = screen->findChild<QLineEdit *>(QStringLiteral("learnerName"))) {
        name->setFocus();
        QTest::keyClicks(name, "Ama Mensah");
    }
    if (auto *submit = screen->findChild<QPushButton *>(QStringLiteral("submit"))) QTest::mouseClick(submit, Qt::LeftButton);
    // A `QPointer`, so a result card deleted during the wait reads as not ready instead of being
    // touched.
    QPointer<QWidget> result = screen->findChild<QWidget *>(QStringLiteral("resultCard"));
    settle([result] { return result && result->isVisible(); }, "the result card");
    // Saved without any scrolling here, so the picture shows wherever the page itself moved after
    // Submit.
    const bool ok = saveScreenshot(app, stem + QStringLiteral(".png"));
    closeAll(app.navigator());
    return ok;
}

// Two questions due; the first answered wrongly, then the session finished.
bool shootReview(KorvaniApp &app, const QString &answeredStem, const QString &completeStem)
{
    scheduleSampleReview(kAma);
    auto *review = new DailyReviewScreen(kAma, {}, {}, QStringLiteral("General"));
    app.navigator()->push(review);
    app.navigator()->finishTransitions();
    // The page is held through a `QPointer`; if it is gone after loading, or no questions are due,
    // the review is not pictured and false is returned.
    QPointer<DailyReviewScreen> page(review);
    settle([page] { return !page || !page->isLoading(); }, "the review");
    if (!page || page->sessionQuestions().isEmpty()) return false;
    // "Hard disk" is chosen as the wrong answer to the first question.
    review->choose(QStringLiteral("Hard disk"));
    settleFor(300);
    bool ok = saveScreenshot(app, answeredStem + QStringLiteral(".png"));
    // Moves on and answers each remaining question with its correct answer until the session
    // reports finished.
    while (!review->isFinished()) {
        review->next();
        if (!review->isFinished()) review->choose(review->sessionQuestions()[review->currentIndex()].question.correctAnswer);
    }
    settleFor(300);
    ok &= saveScreenshot(app, completeStem + QStringLiteral(".png"));
    closeAll(app.navigator());
    return ok;
}

bool shootCertificate(KorvaniApp &app, const QString &pageStem, const QString &pictureStem)
{
    std::printf("backend configured: %s\n", ApiConfig::isConfigured() ? "yes" : "no");
    // A fixed date and code keep the certificate the same from run to run.
    auto *view = new CertificateViewScreen(kAma, QStringLiteral("General Science"), QDateTime(QDate(2026, 3, 5), QTime(10, 0)),
                                           QStringLiteral("KVN-M7Q2XA-0K4ZP1"), QStringLiteral("mastery"));
    app.navigator()->push(view);
    app.navigator()->finishTransitions();
    bool ok = saveScreenshot(app, pageStem + QStringLiteral(".png"));
    if (!pictureStem.isEmpty()) {
        const QString path = pictureStem + QStringLiteral(".png");
        // The capture area is rendered to PNG bytes at the export ratio, decoded, and saved as the
        // certificate's picture.
        ok &= QImage::fromData(PictureExport::renderPng(view->captureArea(), CertificateViewScreen::kExportRatio)).save(path);
        std::printf("wrote %s\n", qPrintable(path));
    }
    closeAll(app.navigator());
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    ScreenshotSession session(argc, argv, "helper_results_screenshot");
    if (!session.ready()) return 2;
    const QDir &out = session.out();

    bool ok = true;
    // Each look is run at both sizes; the suffix adds `_small` or `_wide` to the look's own
    // suffix.
    for (const ScreenshotLook &look : ScreenshotLook::each({1.0, 1.3}))
        for (const QSize &size : {QSize(1280, 720), kSmallWindow}) {
            const QString suffix = look.suffix() + (size == kSmallWindow ? QStringLiteral("_small") : QStringLiteral("_wide"));
            ScreenshotRun run(look, size);
            if (!run.app()) return 1;
            KorvaniApp &app = *run.app();
            Store::put(QStringLiteral("current_student_name"), kAma);
            ok &= shootSubmittedAssessment(app, out.filePath(QStringLiteral("results_assessment_submitted_") + suffix));
            ok &= shootReview(app, out.filePath(QStringLiteral("results_review_answered_") + suffix),
                              out.filePath(QStringLiteral("results_review_complete_") + suffix));
            // The saved picture is written only once per look, at the default text size and the
            // wide size; every other run passes an empty stem.
            ok &= shootCertificate(app, out.filePath(QStringLiteral("results_certificate_no_backend_") + suffix),
                                   look.fontScale == 1.0 && size != kSmallWindow
                                       ? out.filePath(QStringLiteral("results_certificate_picture_no_backend_") + look.suffix())
                                       : QString());
        }
    return ok ? 0 : 1;
}
