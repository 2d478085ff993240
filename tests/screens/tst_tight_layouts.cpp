// Pages in the smallest window (460 x 480) and at the Extra large text size: nothing is cut off, squeezed
// or hidden out of reach. The app's own style sheet and fonts are applied, as the program does.
#include "helpers/student_identity.h"
#include "platform/hosted_auth_client.h"
#include "screens/assessment_screen.h"
#include "screens/guided_learning_screen.h"
#include "screens/host_exam_screen.h"
#include "screens/lesson_screen.h"
#include "screens/lock_screen.h"
#include "screens/subject_hub_screen.h"
#include "screens/teacher_landing_screen.h"
#include "screens/teacher_welcome_tour_screen.h"
#include "screens/whiteboard_screen.h"
#include "services/api_config.h"
#include "services/lan_host_service.h"
#include "services/lock_service.h"
#include "services/lucky_dip_service.h"
#include "store/store.h"
#include "support/fake_backend.h"
#include "support/lan_fixture.h"
#include "support/narration_fixture.h"
#include "support/page_host.h"
#include "support/widget_finders.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/clock.h"
#include "ui/text_field.h"
#include "widgets/guided_learning_views.h"
#include "widgets/lesson_sections.h"
#include "widgets/quiz_step.h"
#include "widgets/tour_carousel.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QToolButton>

namespace {

constexpr double kExtraLarge = 1.3;
const QSize kSmallest(460, 480);

QString describe(const QWidget *w)
{
    if (auto *label = qobject_cast<const QLabel *>(w)) return label->text().isEmpty() ? w->objectName() + " (picture)" : label->text();
    return w->objectName();
}

// What under `root` shows less than it holds: wrapped text too low for its lines, a single line squeezed
// below its height or its width, a picture smaller than its pixmap, a chip that cuts its label.
QStringList cutOff(const QWidget *root)
{
    QStringList cut = cutOffLabels(root);
    for (const QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root)) continue;
        const QPixmap pixmap = label->pixmap();
        if (!pixmap.isNull()) {
            const QSize need = (pixmap.deviceIndependentSize()).toSize();
            if (label->width() < need.width() || label->height() < need.height()) cut << describe(label);
            continue;
        }
        if (label->wordWrap() || label->text().isEmpty() || label->textFormat() == Qt::RichText) continue;
        const QSize text = label->fontMetrics().size(0, label->text());
        if (label->height() < text.height() || label->width() < text.width() - 1) cut << describe(label);
    }
    for (const QPushButton *button : root->findChildren<QPushButton *>())
        if (button->isVisibleTo(root) && !button->text().isEmpty() && !qobject_cast<const lessonkit::ChipButton *>(button)
            && (button->hasHeightForWidth() ? button->height() < button->heightForWidth(button->width())
                                            : button->width() < button->sizeHint().width()))
            cut << shownText(button);
    for (const TextField *field : root->findChildren<TextField *>())
        if (field->isVisibleTo(root) && !field->labelText().isEmpty()
            && field->width() < field->fontMetrics().horizontalAdvance(field->labelText()) + 2 * AppTheme::kFieldPaddingH)
            cut << field->labelText();
    for (const lessonkit::ChipButton *chip : root->findChildren<lessonkit::ChipButton *>())
        if (chip->isVisibleTo(root) && chip->shownLabel() != chip->label()) cut << chip->label();
    return cut;
}

// True when `widget` lies inside what its window shows, or can be scrolled there.
bool reachable(QWidget *widget)
{
    for (QWidget *w = widget->parentWidget(); w; w = w->parentWidget()) {
        if (auto *area = qobject_cast<QScrollArea *>(w)) {
            if (!area->widget() || !area->widget()->isAncestorOf(widget)) continue;
            area->ensureWidgetVisible(widget, 0, 0);
        }
    }
    QWidget *window = widget->window();
    const QRect shown = QRect(widget->mapTo(window, QPoint(0, 0)), widget->size());
    if (!window->rect().contains(shown)) return false;
    // No ancestor on the way up clips it.
    for (QWidget *w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        if (!QRect(w->mapTo(window, QPoint(0, 0)), w->size()).contains(shown)) return false;
    return true;
}

} // namespace

// Names what is cut when something is.
#define VERIFY_WHOLE(root)                                                                                                \
    do {                                                                                                                   \
        const QStringList cut = cutOff(root);                                                                              \
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral(" | "))));                                              \
    } while (false)

class TestTightLayouts : public QObject {
    Q_OBJECT
    std::unique_ptr<NarrationFixture> m_narration;
    std::unique_ptr<PageHost> m_host;

    // A fresh window of this size at this text size, with the look applied as the program applies it.
    void openWindow(QSize size, double scale)
    {
        m_host.reset();
        setFontScale(scale);
        viewTheme().applyToApplication(TextScale::effective());
        m_host = std::make_unique<PageHost>(size);
    }
    template <typename Page>
    Page *show(Page *page)
    {
        runWithoutWaiting(m_host->navigator()->push(page));
        m_host->navigator()->finishTransitions();
        m_host->settle();
        return page;
    }
    void resize(QSize size)
    {
        m_host->window()->resize(size);
        m_host->settle();
        QTest::qWait(20);
    }
    static void addSizes()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<double>("scale");
        QTest::newRow("smallest") << kSmallest << 1.0;
        QTest::newRow("wide") << QSize(1280, 720) << 1.0;
        QTest::newRow("smallest, extra large") << kSmallest << kExtraLarge;
        QTest::newRow("wide, extra large") << QSize(1280, 720) << kExtraLarge;
        QTest::newRow("middle, extra large") << QSize(820, 640) << kExtraLarge;
    }
    LessonScreen *openLesson()
    {
        auto *lesson = show(new LessonScreen(QStringLiteral("assets/content/ict_y1_s1_ss1_li_1.json")));
        if (!QTest::qWaitFor([lesson] { return lesson->isLoaded(); }, 3000)) return nullptr;
        lesson->dismissGoalPreview();
        m_host->settle();
        return lesson;
    }

private slots:
    void initTestCase() { TextScale::setPlatformScaleForTesting(1.0); }
    void init()
    {
        m_narration = std::make_unique<NarrationFixture>();
        resetThemePreferencesForTesting();
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), QStringLiteral("Ama Mensah"));
    }
    void cleanup()
    {
        m_host.reset();
        LockService::resetForTesting();
        qApp->setStyleSheet(QString());
        m_narration.reset();
    }

    void tutorSignInExplainsInWholeLines_data() { addSizes(); }
    void tutorSignInExplainsInWholeLines()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        HostedAuthClient::resetForTesting();
        auto *tutor = show(new GuidedLearningScreen(QStringLiteral("1.1.1.LI.1"), QStringLiteral("Hardware"), QStringLiteral("lesson_qa"),
                                                    QStringLiteral("Hardware"), {}, {}));
        QWidget *view = tutor->findChild<QWidget *>(QStringLiteral("tutorSignInView"));
        QVERIFY(view && view->isVisible());
        VERIFY_WHOLE(view);
        QVERIFY(reachable(tutor->findChild<QPushButton *>(QStringLiteral("tutorSignInButton"))));
    }

    void tutorStarterPromptsShowWhole_data() { addSizes(); }
    void tutorStarterPromptsShowWhole()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        const QStringList prompts{QStringLiteral("Explain \"Input, Output and Storage Devices\" in simple terms"),
                                  QStringLiteral("Give me a Ghanaian example"), QStringLiteral("What does \"RAM & ROM\" mean?"),
                                  QStringLiteral("Quiz me on this topic")};
        auto *page = show(new guided::EmptyState({guided::kLessonQa, prompts, {}, [](const QString &) {}, {}, {}, {}, {}}));
        VERIFY_WHOLE(page);
        for (const QString &prompt : prompts) QVERIFY2(buttonWithText(page, prompt), qPrintable(prompt));
    }

    void learnAndTryItChipsShowWholeLabels_data() { addSizes(); }
    void learnAndTryItChipsShowWholeLabels()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        LessonScreen *lesson = openLesson();
        QVERIFY(lesson);
        const auto vocabulary = lesson->currentStep()->findChildren<lessonkit::ChipButton *>(QStringLiteral("vocabularyChip"));
        QVERIFY(!vocabulary.isEmpty());
        QCOMPARE(cutOff(lesson->currentStep()), QStringList());
        lesson->goToStep(LessonScreen::TryIt);
        m_host->settle();
        const auto activities = lesson->currentStep()->findChildren<lessonkit::ChipButton *>(QStringLiteral("activityChip"));
        QVERIFY(activities.size() > 1);
        for (const auto *chip : activities) QCOMPARE(chip->shownLabel(), chip->label());
    }

    void anAnsweredQuizShowsItsWayOn_data() { addSizes(); }
    void anAnsweredQuizShowsItsWayOn()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        LessonScreen *lesson = openLesson();
        QVERIFY(lesson);
        lesson->goToStep(LessonScreen::Quiz);
        m_host->settle();
        lesson->answer(0, lesson->quizSession().questions()[0].correctAnswer);
        m_host->settle();
        QTest::qWait(50);
        auto *next = lesson->currentStep()->findChild<QPushButton *>(QStringLiteral("nextQuestion"));
        QVERIFY(next);
        QTRY_VERIFY(next->isVisible());
        // Without scrolling by hand: the answer brings the button into the page's view, clear of the step bar.
        QRect viewport(lesson->scrollArea()->viewport()->mapTo(lesson, QPoint(0, 0)), lesson->scrollArea()->viewport()->size());
        if (QWidget *nav = lesson->bottomNav(); nav && nav->isVisible()) viewport.setBottom(nav->mapTo(lesson, QPoint(0, 0)).y() - 1);
        QTRY_VERIFY(viewport.contains(QRect(next->mapTo(lesson, QPoint(0, 0)), next->size())));
    }

    void lockScreenKeepsItsCircleAndWidth_data() { addSizes(); }
    void lockScreenKeepsItsCircleAndWidth()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        QVERIFY(LockService::setPin(QStringLiteral("0123")).ok);
        auto *lock = show(new LockScreen);
        QWidget *column = lock->findChild<QWidget *>(QStringLiteral("lockColumn"));
        QVERIFY(column);
        VERIFY_WHOLE(lock);
        const int width = column->width();
        auto *field = lock->findChild<QLineEdit *>();
        for (const char *wrong : {"1111", "2222", "3333", "4444"}) {
            field->setText(QString::fromLatin1(wrong));
            QTest::keyClick(field, Qt::Key_Return);
            m_host->settle();
            QCOMPARE(column->width(), width);
            VERIFY_WHOLE(lock);
        }
        QVERIFY(lock->findChild<QLabel *>(QStringLiteral("lockWait"))->isVisible());
    }

    void hubSubjectCardsHoldTheirTexts_data()
    {
        QTest::addColumn<int>("width");
        for (const int width : {460, 640, 820, 1000, 1280}) QTest::newRow(qPrintable(QString::number(width))) << width;
    }
    void hubSubjectCardsHoldTheirTexts()
    {
        QFETCH(int, width);
        openWindow(QSize(width, 720), kExtraLarge);
        Store::put(LuckyDipService::claimedKey(QStringLiteral("Ama Mensah"), Clock::today()), true);
        auto *hub = show(new SubjectSelectionScreen(QStringLiteral("Ama Mensah")));
        VERIFY_WHOLE(hub);
    }

    void assessmentFieldsShowTheirLabels_data() { addSizes(); }
    void assessmentFieldsShowTheirLabels()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        auto *assessment = show(new AssessmentScreen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json")));
        QVERIFY(QTest::qWaitFor([assessment] { return assessment->isLoaded(); }, 3000));
        m_host->settle();
        VERIFY_WHOLE(assessment);
    }

    void teacherPagesFitTheSmallestWindow_data() { addSizes(); }
    void teacherPagesFitTheSmallestWindow()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        auto *landing = show(new TeacherLandingScreen);
        VERIFY_WHOLE(landing);
        for (QLabel *label : landing->findChildren<QLabel *>()) QVERIFY2(reachable(label), qPrintable(describe(label)));
        for (QAbstractButton *button : landing->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(landing)) QVERIFY2(reachable(button), qPrintable(button->text()));

        auto *tour = show(new TeacherWelcomeTourScreen);
        auto *carousel = tour->findChild<TourCarousel *>();
        for (int i = 0; i < carousel->pageCount(); ++i) {
            carousel->animateToPage(i, 0);
            QWidget *page = carousel->pageWidget(i);
            VERIFY_WHOLE(page);
            // A short window scrolls the page rather than cut its icon or texts.
            QVERIFY(page->findChild<QLabel *>(QStringLiteral("tourPageIcon")));
            for (QLabel *label : page->findChildren<QLabel *>()) QVERIFY2(reachable(label), qPrintable(describe(label)));
        }
    }

    // The hosting page while a class hands in: a long name, a long address, lines from several computers,
    // hand-ins kept apart with their button, one refused, and one that could not be saved.
    void hostingPageFitsWithAClassHandingIn_data() { addSizes(); }
    void hostingPageFitsWithAClassHandingIn()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        LanFixture lan;
        LanHostService::setLocalAddressesForTesting(QStringList{QStringLiteral("192.168.100.200")});
        FakeBackend backend;
        const QByteArray package = samplePackageJson(3).replace("\"Ama\"", "\"Nana Akosua Serwaa Boatemaa-Owusu\"");
        backend.on("GET", QStringLiteral("/api/host/exams/MOCK1/package"), FakeBackend::json(200, "{\"package\":" + package + "}"));
        ApiConfig::setBaseUrlForTesting(backend.baseUrl());
        openWindow(size, scale);
        auto *hosting = show(new HostExamScreen);
        hosting->findChild<QLineEdit *>(QStringLiteral("hostCodeField"))->setText(QStringLiteral("MOCK1"));
        QCoro::waitFor(hosting->download());
        QCoro::waitFor(hosting->startSession());
        QVERIFY(LanHostService::isRunning());
        const QString submit = QStringLiteral("/submit?code=") + LanHostService::sessionCode();
        auto send = [&](qint64 id, const QByteArray &attempt, int from) {
            const QByteArray body = "{\"clientSubmissionId\":\"" + attempt + "\",\"studentId\":" + QByteArray::number(id) + "}";
            return LanFixture::post(submit, body, "application/json", QHostAddress(QStringLiteral("127.0.0.%1").arg(from))).status;
        };
        QCOMPARE(send(7, "a", 21), 200);
        QCOMPARE(send(8, "b", 22), 200);
        for (int i = 0; i < LanHostService::kMaxApartPerStudent; ++i) QCOMPARE(send(7, "c", 30 + i), 409);
        QCOMPARE(send(7, "c", 40), 403);
        {
            FailingWrites full;
            QCOMPARE(send(100, "d", 23), 503);
        }
        m_host->settle();
        QVERIFY(hosting->findChild<QWidget *>(QStringLiteral("notStoredNotice"))->isVisible());
        QVERIFY(hosting->findChild<QWidget *>(QStringLiteral("refusedHandIns")));
        VERIFY_WHOLE(hosting);
        for (QLabel *label : hosting->findChildren<QLabel *>())
            if (label->isVisibleTo(hosting)) QVERIFY2(reachable(label), qPrintable(describe(label)));
        for (QAbstractButton *button : hosting->findChildren<QAbstractButton *>())
            if (button->isVisibleTo(hosting)) QVERIFY2(reachable(button), qPrintable(button->text()));
        QCoro::waitFor(LanHostService::stop());
        ApiConfig::resetForTesting();
        LanHostService::setLocalAddressesForTesting(std::nullopt);
    }

    void whiteboardToolsShowWithoutScrolling_data() { addSizes(); }
    void whiteboardToolsShowWithoutScrolling()
    {
        QFETCH(QSize, size);
        QFETCH(double, scale);
        openWindow(size, scale);
        auto *board = show(new WhiteboardScreen);
        auto *toolbar = board->findChild<QWidget *>(QStringLiteral("whiteboardToolbar"));
        QVERIFY(toolbar);
        const QRect bar(toolbar->mapTo(board, QPoint(0, 0)), toolbar->size());
        for (QWidget *tool : {static_cast<QWidget *>(board->findChild<QSlider *>(QStringLiteral("widthSlider"))),
                              static_cast<QWidget *>(board->findChild<QToolButton *>(QStringLiteral("backgroundMenu")))}) {
            QVERIFY(tool && tool->isVisible());
            QVERIFY2(bar.contains(QRect(tool->mapTo(board, QPoint(0, 0)), tool->size())), qPrintable(tool->objectName()));
        }
        for (auto *scroll : toolbar->findChildren<QScrollBar *>()) QVERIFY(!scroll->isVisible());
        if (auto *area = qobject_cast<QScrollArea *>(toolbar)) QVERIFY(!area->horizontalScrollBar()->isVisible());
    }
};

QTEST_MAIN(TestTightLayouts)
#include "tst_tight_layouts.moc"
