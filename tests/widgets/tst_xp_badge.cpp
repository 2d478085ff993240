#include "helpers/student_identity.h"
#include "services/xp_service.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "widgets/xp_badge.h"

#include <QTest>

namespace {
// Only what the badge paints, on a transparent ground (a grab would fill in the window colour).
QImage painted(XpBadge &badge)
{
    QImage image(badge.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    badge.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}
} // namespace

class TestXpBadge : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { XpService::resetForTesting(); }

    void followsTheTotalAndPops()
    {
        TempStore store;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        Store::put("xp_Ama_ICT", 150);
        XpBadge badge("ICT"), other("ICT");
        QCOMPARE(badge.text(), QString::fromUtf8("Lvl 2 · 150 XP"));
        QCOMPARE(badge.toolTip(), QString::fromUtf8("Novice · 50/300 XP to level 3"));
        QCOMPARE(badge.popScale(), 1.35);
        QTRY_COMPARE(badge.popScale(), 1.0);

        XpService::add("ICT", 250); // 400: level 3
        QCOMPARE(other.text(), QString::fromUtf8("Lvl 3 · 400 XP"));
        QCOMPARE(other.toolTip(), QString::fromUtf8("Learner · 0/500 XP to level 4"));
        QVERIFY(badge.popScale() > 1.0);
        QTRY_COMPARE(badge.popScale(), 1.0);

        badge.resize(badge.sizeHint());
        const QImage shot = painted(badge);
        // Just inside the pill's top edge, above the text.
        const int pillTop = int((shot.height() - shot.height() / 1.35) / 2);
        QCOMPARE(shot.pixelColor(shot.width() / 2, pillTop + 2), QColor(0xFB, 0x8C, 0x00));
    }

    // The pill at the top of its pop still fits inside the badge: nothing of it is cut off.
    void thePopFitsInsideTheBadge()
    {
        TempStore store;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        Store::put("xp_Ama_ICT", 12345);
        XpBadge badge("ICT");
        badge.resize(badge.sizeHint());
        QCOMPARE(badge.popScale(), 1.35);
        const QImage shot = painted(badge);
        const int w = shot.width(), h = shot.height();
        // The rounded ends lie inside: the corners stay clear, which a cut-off pill would fill.
        for (const QPoint corner : {QPoint(0, 2), QPoint(w - 1, 2), QPoint(0, h - 3), QPoint(w - 1, h - 3)})
            QCOMPARE(shot.pixelColor(corner).alpha(), 0);
        QVERIFY(shot.pixelColor(3, h / 2).alpha() > 0);
        QVERIFY(shot.pixelColor(w - 4, h / 2).alpha() > 0);
    }

    void noPopWhenMotionIsReduced()
    {
        TempStore store;
        Store::put(StoreKeys::kCurrentStudentName, "Ama");
        MotionSetting still(true);
        XpBadge badge("ICT");
        QCOMPARE(badge.popScale(), 1.0);
        XpService::add("ICT", 5);
        QCOMPARE(badge.popScale(), 1.0);
    }
};

QTEST_MAIN(TestXpBadge)
#include "tst_xp_badge.moc"
