/*
 * Qt Test cases for the animated widgets: the staggered fade-in, the bouncy tap, the swing used by
 * the floating badge, the brand badge and the learning-state illustration. A MotionSetting object
 * switches animations on or off for one test. With false the animations run, and the tests move
 * each controller to a set time and read the value that results. With true each widget shows its
 * resting state at once, and some tests flip the setting part-way to check it takes effect while
 * the widget is alive.
 */
#include "support/motion.h"
#include "ui/haptics.h"
#include "widgets/bouncy_tap.h"
#include "widgets/brand_badge.h"
#include "widgets/fade_slide_in.h"
#include "widgets/floating_badge.h"
#include "widgets/learning_state_illustration.h"

#include <QTest>
#include <QVariantAnimation>
#include <QGraphicsDropShadowEffect>

namespace {
// The child is a fixed 200 px wide block. Its height, 100 px by default, is what the fade-in's 6 %
// slide offset is measured against.
QWidget *block(int height = 100)
{
    auto *w = new QWidget;
    w->setFixedSize(200, height);
    return w;
}

// An opaque 64 px black square gives the badge tests an icon whose pixels are easy to find.
QIcon squareIcon()
{
    QPixmap square(64, 64);
    square.fill(Qt::black);
    return QIcon(square);
}

// Compares with an absolute tolerance, because animated values come out of floating-point curves.
bool near(double a, double b, double tolerance = 1e-6)
{
    return std::abs(a - b) <= tolerance;
}
} // namespace

class TestMotionWidgets : public QObject {
    Q_OBJECT
private slots:
    // The run lasts 420 ms plus 60 ms per index, and the fade waits 60 ms per index before it
    // starts. Index 14 therefore waits 840 ms and ends at 1260 ms. At 839 ms it is still hidden,
    // and at 940 ms it is 100 ms into its fade, the same range index 0 reaches at 100 ms.
    void fadeSlideInTimings_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("atMs");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::newRow("index 0 starts at once") << 0 << 0 << 0.0 << 0.0;
        QTest::newRow("index 0 is well on at 100 ms") << 0 << 100 << 0.4 << 0.9;
        QTest::newRow("index 0 ends at 420 ms") << 0 << 420 << 1.0 << 1.0;
        QTest::newRow("index 14 waits 840 ms") << 14 << 839 << 0.0 << 0.0;
        QTest::newRow("index 14 then moves") << 14 << 940 << 0.4 << 0.9;
        QTest::newRow("index 14 ends at 1260 ms") << 14 << 1260 << 1.0 << 1.0;
    }
    void fadeSlideInTimings()
    {
        QFETCH(int, index);
        QFETCH(int, atMs);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        // false lets the animation run, so the controller's time decides the opacity.
        MotionSetting motion(false);
        FadeSlideIn item(block(), index);
        QCOMPARE(item.totalMs(), 420 + 60 * index);
        item.controller()->setCurrentTime(atMs);
        // On failure the message prints the actual opacity. The 1e-9 slack absorbs floating-point
        // error at the exact ends.
        QVERIFY2(item.opacity() >= minimum - 1e-9 && item.opacity() <= maximum + 1e-9, qPrintable(QString::number(item.opacity())));
        // The child starts 6 % of its height low and rises as it fades in.
        QVERIFY(near(item.offset(), (1.0 - item.opacity()) * 0.06 * 100, 0.01));
    }

    // With animations off, the child shows at full opacity with no offset right away, even at
    // index 14.
    void fadeSlideInShowsItsChildPlainlyWithoutAnimations()
    {
        MotionSetting motion(true);
        FadeSlideIn item(block(), 14);
        QCOMPARE(item.opacity(), 1.0);
        QCOMPARE(item.offset(), 0.0);
        motion.set(false);   // the setting applies on every draw
        item.controller()->setCurrentTime(0);
        QCOMPARE(item.opacity(), 0.0);
    }

    // A press asks for one selection-click haptic and shrinks the child to 0.94 once the scale
    // animation has run. A release 2 px away still counts as a tap, runs the action once and
    // scales back to 1.0.
    void bouncyTapShrinksTicksAndRuns()
    {
        // Clears the recorded haptic requests, so the list holds only what this press asked for.
        Haptics::resetForTesting();
        int taps = 0;
        BouncyTap tap(block(), [&] { ++taps; }, 14);
        tap.resize(200, 100);
        QTest::mousePress(&tap, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(tap.isPressed());
        QCOMPARE(Haptics::requested(), QList<Haptics::Kind>({Haptics::Kind::SelectionClick}));
        tap.scaleAnimation()->setCurrentTime(BouncyTap::kScaleMs);
        QCOMPARE(tap.scale(), 0.94);
        QTest::mouseRelease(&tap, Qt::LeftButton, {}, QPoint(52, 51));
        QVERIFY(!tap.isPressed());
        QCOMPARE(taps, 1);
        tap.scaleAnimation()->setCurrentTime(BouncyTap::kScaleMs);
        QCOMPARE(tap.scale(), 1.0);
    }

    // Moving the pointer to x = 250, outside the 200 px widget, cancels the press and sets the
    // target scale back to 1.0, so the release runs nothing.
    void draggingAwayCancelsTheTap()
    {
        int taps = 0;
        BouncyTap tap(block(), [&] { ++taps; });
        tap.resize(200, 100);
        QTest::mousePress(&tap, Qt::LeftButton, {}, QPoint(50, 50));
        QTest::mouseMove(&tap, QPoint(250, 50));
        QVERIFY(!tap.isPressed());
        QCOMPARE(tap.targetScale(), 1.0);
        QTest::mouseRelease(&tap, Qt::LeftButton, {}, QPoint(250, 50));
        QCOMPARE(taps, 0);
    }

    // With a null action the press is ignored: no pressed state, no shrink and no haptic.
    void bouncyTapWithoutAnActionIsInert()
    {
        Haptics::resetForTesting();
        BouncyTap tap(block(), nullptr);
        tap.resize(200, 100);
        QTest::mousePress(&tap, Qt::LeftButton, {}, QPoint(50, 50));
        QVERIFY(!tap.isPressed());
        QCOMPARE(tap.scale(), 1.0);
        QVERIFY(Haptics::requested().isEmpty());
        QTest::mouseRelease(&tap, Qt::LeftButton, {}, QPoint(50, 50));
    }

    // valueAfter moves from `from` towards 1 over one period and then back, folding at 1 and at 0.
    // Starting at 0.5, 700 ms gives 1.2, which folds to 0.8, and 800 ms gives 1.3, which folds to
    // 0.7. From 0, 1250 ms folds to 0.75, and 2000 ms ends back at 0.
    void swingFoldsBackAndForth_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("elapsed");
        QTest::addColumn<double>("value");
        QTest::newRow("start") << 0.0 << 0 << 0.0;
        QTest::newRow("half a swing") << 0.0 << 500 << 0.5;
        QTest::newRow("top") << 0.0 << 1000 << 1.0;
        QTest::newRow("on the way back") << 0.0 << 1250 << 0.75;
        QTest::newRow("a whole cycle") << 0.0 << 2000 << 0.0;
        QTest::newRow("from the middle") << 0.5 << 700 << 0.8;
        QTest::newRow("from the middle, past the top") << 0.5 << 800 << 0.7;
    }
    void swingFoldsBackAndForth()
    {
        QFETCH(double, from);
        QFETCH(int, elapsed);
        QFETCH(double, value);
        QVERIFY(near(SwingController::valueAfter(from, elapsed, 1000), value, 1e-9));
    }

    // The badge has a 1000 ms period, starts at phase 0.5 and moves up to 8 px. offsetFor maps 1
    // to +8 and 0 to −8, and the start at 0.5 sits at 0. After 500 ms the swing reaches 1, and
    // after 1500 ms it folds back to 0.
    void floatingBadgeStartsAtItsPhaseAndFirstMovesDown()
    {
        MotionSetting motion(false);
        FloatingBadge badge(1000, 0.5, 8, new BrandBadge(squareIcon(), 64, Qt::blue, true));
        QVERIFY(near(badge.offset(), 0.0));   // phase 0.5 is the resting place
        badge.controller()->setCurrentTime(100);
        QVERIFY(badge.offset() > 0.0);    // down
        badge.controller()->setCurrentTime(500);   // the end of the swing: the lowest point
        QVERIFY(near(badge.offset(), 8.0));
        badge.controller()->setCurrentTime(1500);  // and back up to the top
        QVERIFY(near(badge.offset(), -8.0));
        QCOMPARE(FloatingBadge::offsetFor(1.0, 8), 8.0);
        QCOMPARE(FloatingBadge::offsetFor(0.0, 8), -8.0);
    }

    // With animations off, the controller is stopped and the badge rests at offset 0. Turning
    // motion on starts it, and turning it off again stops it without losing its value. When motion
    // returns, the swing carries on from that stored value.
    void floatingBadgeStandsStillWithoutAnimations()
    {
        MotionSetting motion(true);
        FloatingBadge badge(1000, 0.0, 8, new BrandBadge(squareIcon(), 64, Qt::blue, false));
        QCOMPARE(badge.controller()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(badge.offset(), 0.0);   // the resting place, not phase 0 (which is 8 px up)

        motion.set(false);
        QCOMPARE(badge.controller()->state(), QAbstractAnimation::Running);
        badge.controller()->setCurrentTime(300);
        const double stoppedAt = badge.controller()->value();
        motion.set(true);
        QCOMPARE(badge.controller()->state(), QAbstractAnimation::Stopped);
        QCOMPARE(badge.offset(), 0.0);
        motion.set(false);   // resumes from where it stopped
        QVERIFY(near(badge.controller()->value(), stoppedAt));
        badge.controller()->setCurrentTime(100);
        QVERIFY(near(badge.controller()->value(), SwingController::valueAfter(stoppedAt, 100, 1000)));
    }

    // In a 100 px badge the icon is 44 px wide and centred, spanning 28 to 72. The point (50, 25)
    // is therefore on the white disc but off the icon, and (2, 2) lies outside the circle. The
    // black icon is expected to come out in the badge colour. Only the badge built with true gets
    // a drop shadow.
    void brandBadgeDrawsAWhiteDiscWithItsIcon()
    {
        BrandBadge badge(squareIcon(), 100, QColor(Qt::red), false);
        QCOMPARE(badge.size(), QSize(100, 100));
        const QImage image = badge.grab().toImage();
        QCOMPARE(image.pixelColor(50, 50), QColor(Qt::red));    // the icon, 44 px wide in the middle
        QCOMPARE(image.pixelColor(50, 25), QColor(Qt::white));  // disc outside the icon
        QCOMPARE(image.pixelColor(2, 2), badge.palette().color(QPalette::Window));   // outside the circle
        QVERIFY(!badge.graphicsEffect());
        BrandBadge shadowed(squareIcon(), 100, QColor(Qt::red), true);
        QVERIFY(qobject_cast<QGraphicsDropShadowEffect *>(shadowed.graphicsEffect()));
    }

    // At 112 px the illustration starts at scale 0. At 150 ms the elastic entrance has passed 1,
    // but the drawn scale is capped at 1.0. The entrance settles at exactly 1.0 when kEntranceMs
    // is reached.
    void illustrationSpringsInOnce()
    {
        MotionSetting motion(false);
        LearningStateIllustration art(squareIcon(), QColor(0x2E7D32));
        QCOMPARE(art.size(), QSize(112, 112));
        QCOMPARE(art.drawnScale(), 0.0);
        art.controller()->setCurrentTime(150);
        QVERIFY(art.entrance() > 1.0);      // the elastic curve overshoots...
        QCOMPARE(art.drawnScale(), 1.0);    // ...which shows as a rest at full size
        QCOMPARE(art.drawnOpacity(), 1.0);
        art.controller()->setCurrentTime(LearningStateIllustration::kEntranceMs);
        QCOMPARE(art.entrance(), 1.0);
    }

    // The centre is (56, 56), and dot 0 sits 49 px to its right at x = 105.
    void illustrationIsWholeAtOnceWithoutAnimations()
    {
        MotionSetting motion(true);
        LearningStateIllustration art(squareIcon(), QColor(0x3949AB));
        QCOMPARE(art.drawnScale(), 1.0);
        QCOMPARE(art.drawnOpacity(), 1.0);
        const QImage image = art.grab().toImage();
        // Dot 0 straight to the right, dot 1 turned towards the bottom; sizes 8, 6, 8, 6, 8.
        QCOMPARE(LearningStateIllustration::dotCentre(0), QPointF(56 + 49, 56));
        QVERIFY(LearningStateIllustration::dotCentre(1).y() > 56);
        QCOMPARE(LearningStateIllustration::dotDiameter(2), 8.0);
        QCOMPARE(LearningStateIllustration::dotDiameter(3), 6.0);
        QCOMPARE(image.pixelColor(105, 56), QColor(0x3949AB));
        QCOMPARE(image.pixelColor(56, 56), QColor(0x3949AB));   // the icon
        // Inside the disc, outside the icon: the colour at 13 % over what lies behind.
        const QColor disc = image.pixelColor(56, 20);
        const QColor behind = art.palette().color(QPalette::Window);
        const QColor colour(0x3949AB);
        auto blend = [](int back, int front) { return back + (front - back) * 0.13; };
        QVERIFY(std::abs(disc.red() - blend(behind.red(), colour.red())) <= 3);
        QVERIFY(std::abs(disc.blue() - blend(behind.blue(), colour.blue())) <= 3);
    }
};

// Creates the application object and runs each private slot.
QTEST_MAIN(TestMotionWidgets)
#include "tst_motion_widgets.moc"
