#include "helpers/student_identity.h"
#include "services/xp_service.h"
#include "support/temp_store.h"
#include "widgets/xp_badge.h"

#include <QtTest>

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
        const QImage shot = badge.grab().toImage();
        QCOMPARE(shot.pixelColor(shot.width() / 2, 2).alpha() > 0 || shot.pixelColor(shot.width() / 2, shot.height() / 2).alpha() > 0, true);
    }
};

QTEST_MAIN(TestXpBadge)
#include "tst_xp_badge.moc"
