/*
 * Checks TourCarousel: stepping with the main button, skipping, the slide animation, swipe
 * gestures and the wrapping of a long body. Each test builds a carousel from pages and a done
 * callback that counts its calls, shows it at a fixed size, then drives it with clicks or
 * synthetic drags. Haptics records what was requested, and cleanup resets it after each test so
 * that the next one starts from an empty list. MotionSetting(true) makes page changes take effect
 * at once, which the stepping and swiping checks read back right after each action.
 */
#include "support/motion.h"
#include "ui/haptics.h"
#include "widgets/tour_carousel.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>
#include <QTest>

namespace {
// Three pages, so one Next click lands on a middle page and a second click lands on the last page,
// where the main button changes label.
QList<TourPage> threePages()
{
    return {{QIcon(":/icons/presenter.svg"), "One", "First page"},
            {QIcon(":/icons/antenna.svg"), "Two", "Second page"},
            {QIcon(":/icons/draw.svg"), "Three", "Third page"}};
}

// Simulates a horizontal swipe of dx pixels from the widget's centre: a press, one move halfway
// with the left button held, then a release at the full offset. The move is built by hand so that
// it carries the held-button state.
void drag(QWidget *page, int dx)
{
    const QPoint start(page->width() / 2, page->height() / 2);
    QTest::mousePress(page, Qt::LeftButton, {}, start);
    QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(dx / 2, 0)), page->mapToGlobal(QPointF(start + QPoint(dx / 2, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(page, &move);
    QTest::mouseRelease(page, Qt::LeftButton, {}, start + QPoint(dx, 0));
}
} // namespace

class TestTourCarousel : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { Haptics::resetForTesting(); }

    // Each Next click moves one page and requests one SelectionClick. On the last page, the button
    // shows the finish label and Skip is disabled and fully transparent. Only a further click
    // calls done.
    void nextWalksToTheFinishLabel()
    {
        MotionSetting still(true);
        int done = 0;
        TourCarousel carousel(threePages(), [&] { ++done; }, "Get started");
        carousel.resize(800, 600);
        carousel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&carousel));
        QCOMPARE(carousel.mainButton()->text(), QStringLiteral("Next"));
        QVERIFY(carousel.skipButton()->isEnabled());
        QTest::mouseClick(carousel.mainButton(), Qt::LeftButton);
        QCOMPARE(carousel.currentIndex(), 1);
        QCOMPARE(Haptics::requested(), QList<Haptics::Kind>{Haptics::Kind::SelectionClick});
        QTest::mouseClick(carousel.mainButton(), Qt::LeftButton);
        QCOMPARE(carousel.currentIndex(), 2);
        QCOMPARE(carousel.mainButton()->text(), QStringLiteral("Get started"));
        QVERIFY(!carousel.skipButton()->isEnabled());
        QCOMPARE(static_cast<QGraphicsOpacityEffect *>(carousel.skipButton()->graphicsEffect())->opacity(), 0.0);
        QCOMPARE(done, 0);
        QTest::mouseClick(carousel.mainButton(), Qt::LeftButton);
        QCOMPARE(done, 1);
        // After finishing, the last page sits at x 0, in full view.
        QCOMPARE(carousel.pageWidget(2)->geometry().left(), 0);
    }

    // Skip calls done straight away from the first page and leaves the index at 0.
    void skipIsDoneAtOnce()
    {
        int done = 0;
        TourCarousel carousel(threePages(), [&] { ++done; }, "Get started");
        carousel.resize(800, 600);
        carousel.show();
        QTest::mouseClick(carousel.skipButton(), Qt::LeftButton);
        QCOMPARE(done, 1);
        QCOMPARE(carousel.currentIndex(), 0);
    }

    void pageSlidesOverTime()
    {
        MotionSetting moving(false);
        TourCarousel carousel(threePages(), [] {}, "Get started");
        carousel.resize(800, 600);
        carousel.show();
        QTest::mouseClick(carousel.mainButton(), Qt::LeftButton);
        // With motion on, the position is still below 1 right after the click and reaches 1 only
        // over time.
        QVERIFY(carousel.position() < 1.0);
        QTRY_COMPARE(carousel.position(), 1.0);
        QCOMPARE(carousel.currentIndex(), 1);
    }

    void swipingTurnsPages()
    {
        MotionSetting still(true);
        TourCarousel carousel(threePages(), [] {}, "Get started");
        carousel.resize(800, 600);
        carousel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&carousel));
        QWidget *page = carousel.pageWidget(0);
        drag(page, -40);   // too short: stays
        QCOMPARE(carousel.currentIndex(), 0);
        // A 300-pixel drag turns the page. Even a 700-pixel drag moves just one page, and a
        // rightward drag goes back one.
        drag(page, -300);
        QCOMPARE(carousel.currentIndex(), 1);
        drag(carousel.pageWidget(1), -700);
        QCOMPARE(carousel.currentIndex(), 2);
        QCOMPARE(carousel.mainButton()->text(), QStringLiteral("Get started"));
        drag(carousel.pageWidget(2), 300);
        QCOMPARE(carousel.currentIndex(), 1);
        // A drag that starts on the page's text turns the page too.
        drag(carousel.pageWidget(1)->findChild<QLabel *>("tourPageBody"), 300);
        QCOMPARE(carousel.currentIndex(), 0);
        drag(carousel.pageWidget(0)->findChild<QLabel *>("tourPageBody"), -300);
        QCOMPARE(carousel.currentIndex(), 1);
        QCOMPARE(carousel.mainButton()->text(), QStringLiteral("Next"));
    }

    // A long body on a wide window wraps within its narrower column and shows every line.
    void aLongBodyIsNotCutOff()
    {
        MotionSetting still(true);
        const QString body = QString("Manage your classes, exams, and student progress from the web dashboard. ").repeated(4);
        TourCarousel carousel({{QIcon(":/icons/presenter.svg"), "Welcome", body}}, [] {}, "Get started");
        carousel.resize(1280, 720);
        carousel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&carousel));
        auto *label = carousel.pageWidget(0)->findChild<QLabel *>("tourPageBody");
        // The column is at most 560 wide, and the text takes all of it.
        QVERIFY2(label->width() > 500 && label->width() <= 560, qPrintable(QString::number(label->width())));
        // The repeated body needs more than three lines at the label's width, and the label is at
        // least that tall, so no line is cut off.
        QVERIFY(label->heightForWidth(label->width()) > 3 * label->fontMetrics().lineSpacing());
        QVERIFY(label->height() >= label->heightForWidth(label->width()));
    }
};

QTEST_MAIN(TestTourCarousel)
#include "tst_tour_carousel.moc"
