/*
 * Tests SpotlightTour over a 400 × 1000 window whose scroll area holds a column of fixed-height
 * blocks, then tests TourService's stored seen flags. The Screen helper builds that window and
 * creates tours whose finish callback increments a counter, so a test can count how many times a
 * tour finishes. Targets are bound with WidgetKey::attach before the tour is built, and tests wait
 * for isReady before reading the hole or the callout. MotionSetting(true) is used where the scroll
 * is expected to land at once, and false where the test watches it move. TempStore gives the flag
 * tests their own store.
 */
#include "helpers/student_identity.h"
#include "services/tour_service.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "widgets/spotlight_tour.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QTest>

namespace {
// A screen of 400 × 1000 with a scrolling column of tall blocks; block i can be a tour target.
struct Screen {
    // By default there are ten blocks of 300, giving content 3000 high, so the 1000-high window
    // scrolls.
    explicit Screen(QList<int> heights = QList<int>(10, 300))
    {
        window.resize(400, 1000);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto *content = new QWidget;
        // Zero margins and spacing put block i at the sum of the heights before it; for example,
        // block 6 spans 1800..2100.
        auto *column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // Top alignment keeps short content at the top of the viewport, so the positions worked
        // out from the heights hold when nothing scrolls.
        column->setAlignment(Qt::AlignTop);
        for (int height : heights) {
            auto *block = new QWidget(content);
            block->setFixedHeight(height);
            column->addWidget(block);
            blocks.append(block);
        }
        scroll->setWidget(content);
        layout->addWidget(scroll);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    SpotlightTour *tour(QList<SpotlightStep> steps)
    {
        // The tour is a child of the window, so it goes away with the Screen. Each call to the
        // finish callback raises the finished count.
        auto *t = new SpotlightTour(std::move(steps), [this] { ++finished; }, &window);
        t->show();
        return t;
    }
    QWidget window;
    QScrollArea *scroll = nullptr;
    QList<QWidget *> blocks;
    int finished = 0;
};
} // namespace

class TestSpotlightTour : public QObject {
    Q_OBJECT
private slots:
    void holeAroundTargetScrolledToFourTenths()
    {
        MotionSetting still(true);
        Screen s;
        WidgetKey key;
        key.attach(s.blocks[6]);   // content y 1800..2100, far below the fold
        SpotlightTour *tour = s.tour({{&key, "Title", "Body"}});
        QTRY_VERIFY(tour->isReady());
        // 0.4 of the free space above it: 1800 - 0.4 × (1000 - 300).
        QCOMPARE(s.scroll->verticalScrollBar()->value(), 1800 - 280);
        // Of the scroll target of 1520, block 6 sits at 1800 − 1520 = 280 in the window. With 8 px
        // of padding each side, the hole spans 272 down 316 and sticks 8 px out past both edges.
        QCOMPARE(*tour->hole(), QRectF(-8, 272, s.blocks[6]->width() + 16, 316));
        // With a single step, the progress reads "1/1" and the next button already reads "Done".
        QCOMPARE(tour->progressLabel()->text(), QStringLiteral("1/1"));
        QCOMPARE(tour->nextButton()->text(), QStringLiteral("Done"));
        QVERIFY(tour->callout()->isVisible());
    }

    // With motion on, the scroll value moves while the tour is not yet ready and has no hole; it
    // ends at the same 1520 as the still case.
    void scrollingIsAnimated()
    {
        MotionSetting moving(false);
        Screen s;
        WidgetKey key;
        key.attach(s.blocks[6]);
        SpotlightTour *tour = s.tour({{&key, "Title", "Body"}});
        QTRY_VERIFY(s.scroll->verticalScrollBar()->value() > 0);
        QVERIFY(!tour->isReady());
        QVERIFY(!tour->hole());
        QTRY_VERIFY(tour->isReady());
        QCOMPARE(s.scroll->verticalScrollBar()->value(), 1520);
    }

    // The callout flips above the hole once the hole's bottom reaches 600, which is 60% of the
    // 1000-high screen. Blocks {300, 271} put block 2 at 571..591, a hole bottom of 599, so below.
    // With 272 it sits at 572..592, bottom 600, so above. Block 9 of the long page can scroll only
    // to 2000, so it lands at 700..1000.
    void calloutSitsBelowOrAboveTheHole_data()
    {
        QTest::addColumn<QList<int>>("heights");
        QTest::addColumn<int>("block");
        QTest::addColumn<bool>("below");
        // Content that fits the screen does not scroll, so each block stays where it is laid out.
        QTest::newRow("top block") << QList<int>{300, 272, 20} << 0 << true;
        QTest::newRow("hole ends just above 60%") << QList<int>{300, 271, 20} << 2 << true;
        QTest::newRow("hole reaches 60%") << QList<int>{300, 272, 20} << 2 << false;
        QTest::newRow("bottom of a long page") << QList<int>(10, 300) << 9 << false;
    }
    void calloutSitsBelowOrAboveTheHole()
    {
        QFETCH(QList<int>, heights);
        QFETCH(int, block);
        QFETCH(bool, below);
        MotionSetting still(true);
        Screen s(heights);
        WidgetKey key;
        key.attach(s.blocks[block]);
        SpotlightTour *tour = s.tour({{&key, "Title", "Body"}});
        QTRY_VERIFY(tour->isReady());
        const QRectF hole = *tour->hole();
        QCOMPARE(hole.bottom() >= 600, !below);
        const QRect callout = tour->callout()->geometry();
        // Callouts keep a 20 px margin each side of the 400-wide screen, leaving a width of 360.
        QCOMPARE(callout.left(), 20);
        QCOMPARE(callout.width(), 360);
        // There is a 16 px gap to the hole either way. QRect::bottom is top + height − 1, hence
        // the + 1 in the above case.
        if (below) QCOMPARE(callout.top(), qRound(hole.bottom() + 16));
        else QCOMPARE(callout.bottom() + 1, qRound(hole.top() - 16));
    }

    // A key that is never attached is passed over after the tour fails to find it. When it is the
    // first step, the tour moves on to step 2 without finishing; when it is the last step, the
    // tour finishes once it has made kMaxLocateAttempts tries.
    void missingTargetIsSkippedAfterThirtyTries()
    {
        Screen s;
        WidgetKey never, present;
        present.attach(s.blocks[0]);
        SpotlightTour *tour = s.tour({{&never, "Gone", "Never shown"}, {&present, "Here", "Shown"}});
        QTRY_COMPARE(tour->currentStep(), 1);
        QCOMPARE(s.finished, 0);
        QTRY_VERIFY(tour->isReady());
        QCOMPARE(tour->progressLabel()->text(), QStringLiteral("2/2"));

        SpotlightTour *last = s.tour({{&present, "Here", "Shown"}, {&never, "Gone", "Never shown"}});
        // Moves from the present first step onto the missing last one.
        last->next();
        QTRY_COMPARE(s.finished, 1);
        QCOMPARE(last->locateAttempts(), SpotlightTour::kMaxLocateAttempts);
    }

    // A tap at (200, 20) on the dimmed area moves to the next step while the first one is still
    // scrolling. A tap inside the callout does nothing, and Next on the last step finishes the
    // tour.
    void tapOnTheDimmedScreenAdvancesEvenBeforeReady()
    {
        MotionSetting moving(false);
        Screen s;
        WidgetKey far, near;
        far.attach(s.blocks[6]);
        near.attach(s.blocks[0]);
        SpotlightTour *tour = s.tour({{&far, "One", "First"}, {&near, "Two", "Second"}});
        QTRY_VERIFY(s.scroll->verticalScrollBar()->value() > 0);   // still scrolling to the first
        QVERIFY(!tour->isReady());
        QTest::mouseClick(tour, Qt::LeftButton, {}, QPoint(200, 20));
        QCOMPARE(tour->currentStep(), 1);
        QTRY_VERIFY(tour->isReady());
        QCOMPARE(tour->callout()->findChildren<QLabel *>().first()->text(), QStringLiteral("Two"));
        // A tap on the callout itself does not advance.
        QTest::mouseClick(tour->callout(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(s.finished, 0);
        QTest::mouseClick(tour->nextButton(), Qt::LeftButton);
        QCOMPARE(s.finished, 1);
    }

    // Skip finishes the tour straight from step one, and a later next() does not call the finish
    // callback a second time.
    void skipFinishesAtOnce()
    {
        MotionSetting still(true);
        Screen s;
        WidgetKey a, b;
        a.attach(s.blocks[0]);
        b.attach(s.blocks[1]);
        SpotlightTour *tour = s.tour({{&a, "One", "First"}, {&b, "Two", "Second"}});
        QTRY_VERIFY(tour->isReady());
        QCOMPARE(tour->nextButton()->text(), QStringLiteral("Next"));
        QTest::mouseClick(tour->skipButton(), Qt::LeftButton);
        QCOMPARE(s.finished, 1);
        tour->next();
        QCOMPARE(s.finished, 1);   // once only
    }

    // Only a stored boolean true counts as seen; the text "true" and the number 1 do not.
    void seenFlagsCountOnlyStoredTrue_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<bool>("seen");
        QTest::newRow("absent") << Value() << false;
        QTest::newRow("true") << Value(true) << true;
        QTest::newRow("false") << Value(false) << false;
        QTest::newRow("text") << Value("true") << false;
        QTest::newRow("one") << Value(1) << false;
    }
    void seenFlagsCountOnlyStoredTrue()
    {
        QFETCH(Value, stored);
        QFETCH(bool, seen);
        TempStore store;
        // The "absent" row writes nothing, so both keys stay unset.
        if (!stored.isNull()) {
            Store::put(StoreKeys::kHasSeenWelcomeTour, stored);
            Store::put(StoreKeys::kHasSeenTeacherTour, stored);
        }
        QCOMPARE(TourService::hasSeenWelcomeTour(), seen);
        QCOMPARE(TourService::hasSeenTeacherTour(), seen);
    }

    // The welcome and teacher flags are set and cleared independently. Reset stores false rather
    // than removing the key, which the read after reopen confirms.
    void markAndResetAreKeptApart()
    {
        TempStore store;
        QVERIFY(TourService::markWelcomeTourSeen().ok);
        QVERIFY(TourService::hasSeenWelcomeTour());
        QVERIFY(!TourService::hasSeenTeacherTour());
        QVERIFY(TourService::markTeacherTourSeen().ok);
        QVERIFY(TourService::resetWelcomeTour().ok);
        QVERIFY(!TourService::hasSeenWelcomeTour());
        QVERIFY(TourService::hasSeenTeacherTour());
        QVERIFY(TourService::resetTeacherTour().ok);
        QVERIFY(!TourService::hasSeenTeacherTour());
        store.reopen();
        QCOMPARE(Store::get(StoreKeys::kHasSeenTeacherTour), Value(false));
    }
};

QTEST_MAIN(TestSpotlightTour)
#include "tst_spotlight_tour.moc"
