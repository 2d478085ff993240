#include "support/motion.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "widgets/lesson_layout.h"
#include "widgets/lesson_sections.h"

#include <QTest>

using namespace lessonkit;

// The frame both lesson pages share, apart from the pages: what each page sets differently must hold.
class TestLessonLayout : public QObject {
    Q_OBJECT
private slots:
    // On a narrow card the details' two pills go onto lines of their own rather than past its edge.
    void theHeaderPillsWrapOnANarrowCard()
    {
        LessonContent lesson;
        lesson.id = QStringLiteral("1.1.2.LI.1");
        lesson.title = QStringLiteral("Input, Output and Storage Devices");
        LessonLayoutOptions options;
        options.roleIcon = glyph::group;
        options.roleText = QStringLiteral("Teacher + learner mode");
        LessonHeader header(lesson, options, nullptr);
        header.resize(260, 400);
        header.show();
        QTest::mouseClick(header.findChild<QWidget *>("headerTile"), Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(header.isExpanded());
        header.resize(260, std::max(header.heightForWidth(260), header.sizeHint().height()));
        QCoreApplication::processEvents();
        const QList<QFrame *> pills = header.findChildren<QFrame *>("statusPill");
        QCOMPARE(pills.size(), 2);
        for (QFrame *pill : pills) QVERIFY(pill->mapTo(&header, QPoint(pill->width(), 0)).x() <= header.width());
        QVERIFY(pills[1]->y() > pills[0]->y());
    }

    // Each page's bar: a tap picks the cell under it, and the newly reached bar fades to the primary colour.
    void theStepBarTapsItsCellsAndFadesTheNewOne_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("insetX");
        QTest::addColumn<int>("insetY");
        QTest::newRow("cells apart") << 8 << 0 << 0;
        QTest::newRow("cells inset") << 0 << 3 << 4;
    }
    void theStepBarTapsItsCellsAndFadesTheNewOne()
    {
        QFETCH(int, gap);
        QFETCH(int, insetX);
        QFETCH(int, insetY);
        MotionSetting moving(false);
        QList<int> taps;
        StepBar bar({"Learn", "Try it", "Practice", "Quiz"}, {gap, insetX, insetY, 6, 800}, [&](int i) { taps << i; }, nullptr);
        bar.resize(424, bar.height());
        for (int i = 0; i < 4; ++i) QTest::mouseClick(&bar, Qt::LeftButton, {}, bar.cellRect(i).center());
        QCOMPARE(taps, (QList<int>{0, 1, 2, 3}));
        if (gap > 0) {
            QTest::mouseClick(&bar, Qt::LeftButton, {}, QPoint(bar.cellRect(1).left() - gap / 2, 3));
            QCOMPARE(taps.size(), 4);
        }

        const QPoint onThird(bar.cellRect(2).center().x(), insetY + 3);
        const ColorScheme &c = viewScheme();
        QCOMPARE(bar.grab().toImage().pixelColor(onThird), c.surfaceContainerHighest);
        bar.setCurrent(2);
        QVERIFY(bar.grab().toImage().pixelColor(onThird) != c.primary);
        QTRY_COMPARE(bar.grab().toImage().pixelColor(onThird), c.primary);
    }
};

QTEST_MAIN(TestLessonLayout)
#include "tst_lesson_layout.moc"
