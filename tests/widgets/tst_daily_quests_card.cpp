#include "services/daily_quest_service.h"
#include "services/xp_service.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "widgets/daily_quests_card.h"

#include <QLabel>
#include <QTest>

namespace {
const QString kAma = QStringLiteral("Ama");
}

class TestDailyQuestsCard : public QObject {
    Q_OBJECT
private slots:
    void init() { Clock::setNowForTesting(QDateTime(QDate(2024, 5, 10), QTime(10, 0))); }
    void cleanup()
    {
        Clock::resetForTesting();
        DailyQuestService::resetForTesting();
        XpService::resetForTesting();
    }

    void cardFollowsTheQuests()
    {
        TempStore store;
        DailyQuestsCard card(kAma);
        QCOMPARE(card.heading(), QStringLiteral("Today’s goals"));
        QCOMPARE(card.line(), QStringLiteral("0 of 3 completed · Tap to view"));
        DailyQuestService::recordLessonCompleted(kAma, "ICT");
        DailyQuestService::recordReviewSessionCompleted(kAma, "ICT");
        QCOMPARE(card.line(), QStringLiteral("2 of 3 completed · Tap to view"));
        QCOMPARE(card.progress(), 2.0 / 3.0);
        DailyQuestService::recordGameResult(5, kAma, "ICT", 5);
        QCOMPARE(card.heading(), QStringLiteral("Today’s goals complete"));
        QCOMPARE(card.line(), QStringLiteral("Excellent work — come back tomorrow."));
        QCOMPARE(card.progress(), 1.0);
    }

    // A hub left open past midnight, or shown again on a later day, shows that day's goals without waiting
    // for new progress.
    void theCardFollowsTheDay()
    {
        TempStore store;
        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 10), QTime(23, 59, 59, 700)));
        DailyQuestsCard card(kAma);
        card.show();
        DailyQuestService::recordLessonCompleted(kAma, "ICT");
        QCOMPARE(card.line(), QStringLiteral("1 of 3 completed · Tap to view"));

        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 11), QTime(0, 0, 0, 100)));
        QTRY_COMPARE(card.line(), QStringLiteral("0 of 3 completed · Tap to view"));

        DailyQuestService::recordReviewSessionCompleted(kAma, "ICT");
        QCOMPARE(card.line(), QStringLiteral("1 of 3 completed · Tap to view"));
        card.hide();
        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 12), QTime(8, 0)));
        card.show();
        QCOMPARE(card.line(), QStringLiteral("0 of 3 completed · Tap to view"));
    }

    void tapOpensTheSheetOfThatMoment()
    {
        TempStore store;
        Navigator navigator;
        navigator.resize(480, 800);
        auto *page = new QWidget;
        auto *card = new DailyQuestsCard(kAma, page);
        card->setGeometry(10, 10, 400, 90);
        navigator.push(page);
        navigator.show();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        navigator.finishTransitions();
        DailyQuestService::recordReviewSessionCompleted(kAma, "ICT");

        QTest::mouseClick(card, Qt::LeftButton);
        QTRY_VERIFY(navigator.currentRoute() && navigator.currentRoute()->kind() == Route::Kind::BottomSheet);
        const QWidget *sheet = navigator.currentRoute()->widget();
        const QStringList texts = labelTexts(sheet, Among::All);
        QCOMPARE(texts.mid(0, 2), (QStringList{"Today’s learning goals", "Small daily goals make learning easier to remember."}));
        QCOMPARE(texts.mid(2), (QStringList{"Complete 1 lesson", "0/1", "+10 XP", "Score 80%+ in a game", "0/1", "+10 XP",
                                           "Do your daily review", "Completed", "+10 XP"}));
    }
};

QTEST_MAIN(TestDailyQuestsCard)
#include "tst_daily_quests_card.moc"
