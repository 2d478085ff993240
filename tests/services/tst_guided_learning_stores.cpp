/*
 * Checks the three stores built on Store: chats saved per lesson and mode, the offline
 * common-questions cache, and quiz history. Each test opens a TempStore, then writes either
 * through a store's API or by planting raw Values with Store::put under the keys the stores use,
 * and reads them back. This pins down both the stored shape and how damaged or mistyped data is
 * read leniently. FakeClock fixes the time stamped on a newly recorded quiz attempt.
 */
#include "services/guided_learning_stores.h"
#include "store/store.h"
#include "support/fake_clock.h"
#include "support/temp_store.h"

#include <QTest>

namespace {
// A chat with only messages set. All other fields keep their defaults, so tests can see what an
// empty or partial chat stores.
SavedGuidedChat chatOf(QList<GuidedLearningMessage> messages)
{
    SavedGuidedChat chat;
    chat.messages = std::move(messages);
    return chat;
}
// A raw history entry in stored form. Each field is an arbitrary Value so tests can plant wrong or
// missing types.
ValueMap attempt(const Value &score, const Value &total, const Value &when)
{
    return ValueMap{{"score", score}, {"total", total}, {"completedAt", when}};
}
} // namespace

class TestGuidedLearningStores : public QObject {
    Q_OBJECT
private slots:
    // Chats are stored under guided_convo_<mode>_<lesson id>. The stored map lists all seven
    // members in a fixed order, including quizComplete although it was never set, and keeps the
    // score as a real and the graded count as an integer.
    void chatRoundTripsInItsOrderPerMode()
    {
        TempStore store;
        SavedGuidedChat chat = chatOf({{"user", "Hi"}, {"assistant", "Hello"}});
        chat.suggestions = {"More", "Less"};
        chat.topicComplete = true;
        chat.quizScore = 2.5;
        chat.quizGraded = 3;
        chat.quizTotal = 5;
        QVERIFY(GuidedLearningConversationStore::save("1.1.1.LI.1", "guided_session", chat).ok);
        const Value stored = Store::get("guided_convo_guided_session_1.1.1.LI.1");
        QCOMPARE(stored.toMap().keys(),
                 (QStringList{"messages", "suggestions", "topicComplete", "quizScore", "quizGraded", "quizTotal", "quizComplete"}));
        QVERIFY(stored["quizScore"].isReal());
        QVERIFY(stored["quizGraded"].isInt());
        // Reading after reopen shows the chat comes back from storage, not from memory.
        store.reopen();
        const SavedGuidedChat read = GuidedLearningConversationStore::read("1.1.1.LI.1", "guided_session");
        QCOMPARE(read.messages.size(), 2);
        QCOMPARE(read.messages[1].content, QStringLiteral("Hello"));
        QCOMPARE(read.suggestions, (QStringList{"More", "Less"}));
        QVERIFY(read.topicComplete && !read.quizComplete);
        QCOMPARE(read.quizScore, 2.5);
        QCOMPARE(read.quizTotal, std::optional<qint64>(5));
        // Each mode of a lesson keeps its own chat.
        QVERIFY(GuidedLearningConversationStore::read("1.1.1.LI.1", "lesson_qa").messages.isEmpty());
    }

    // Saving a chat with no messages removes its key instead of storing an empty record. Reading a
    // missing key gives a default chat with no total and zero graded.
    void savingAnEmptyChatDeletesIt()
    {
        TempStore store;
        GuidedLearningConversationStore::save("L1", "lesson_qa", chatOf({{"user", "Hi"}}));
        QVERIFY(Store::contains("guided_convo_lesson_qa_L1"));
        QVERIFY(GuidedLearningConversationStore::save("L1", "lesson_qa", chatOf({})).ok);
        QVERIFY(!Store::contains("guided_convo_lesson_qa_L1"));
        const SavedGuidedChat read = GuidedLearningConversationStore::read("L1", "lesson_qa");
        QVERIFY(read.messages.isEmpty() && read.suggestions.isEmpty() && !read.quizTotal && read.quizGraded == 0);
    }

    // The planted record mixes valid and wrong types. Of the five message items, the string and
    // the number are also dropped because they are not maps. Suggestions that are numbers become
    // text, a null total stays unset, and a missing score reads as 0.
    void chatIsReadLeniently()
    {
        TempStore store;
        Store::put("guided_convo_guided_quiz_L1",
                   Value(ValueMap{{"messages", Value(ValueList{Value(ValueMap{{"role", "user"}, {"content", "Q"}}),
                                                               Value(ValueMap{{"role", "assistant"}, {"content", ""}}),
                                                               Value(ValueMap{{"content", "no role"}}), Value("text"), Value(3)})},
                                  {"suggestions", Value(ValueList{Value("a"), Value(2)})},
                                  {"topicComplete", "true"},
                                  {"quizGraded", 2.7},
                                  {"quizTotal", Value()},
                                  {"quizComplete", true}}));
        const SavedGuidedChat read = GuidedLearningConversationStore::read("L1", "guided_quiz");
        QCOMPARE(read.messages.size(), 1);   // the empty reply and the message without a role are dropped
        QCOMPARE(read.suggestions, (QStringList{"a", "2"}));
        QVERIFY(!read.topicComplete);         // only the boolean true counts
        QVERIFY(read.quizComplete);
        // A graded count stored as the real 2.7 reads as 2, so fractions are truncated, not
        // rounded.
        QCOMPARE(read.quizGraded, qint64(2));
        QVERIFY(!read.quizTotal);
        QCOMPARE(read.quizScore, 0.0);
        // A stored list where a map is expected reads as an empty chat instead of failing.
        Store::put("guided_convo_guided_quiz_L2", Value(ValueList{}));
        QVERIFY(GuidedLearningConversationStore::read("L2", "guided_quiz").messages.isEmpty());
    }

    // Saving replaces the whole list. Unlike the chat store, saving an empty list keeps the key
    // holding an empty list. On read, items that are not maps or whose answer is null are skipped.
    void offlineCacheReplacesWhole()
    {
        TempStore store;
        GuidedLearningOfflineCache::save("L1", {{"Q1", "A1"}, {"Q2", "A2"}});
        QCOMPARE(GuidedLearningOfflineCache::read("L1"), (QList<CommonQuestion>{{"Q1", "A1"}, {"Q2", "A2"}}));
        GuidedLearningOfflineCache::save("L1", {});
        QVERIFY(Store::get("guided_offline_qa_L1").isList());
        QVERIFY(GuidedLearningOfflineCache::read("L1").isEmpty());
        Store::put("guided_offline_qa_L2", Value(ValueList{Value(ValueMap{{"question", "Q"}, {"answer", Value()}}), Value("x"),
                                                           Value(ValueMap{{"question", "Q3"}, {"answer", "A3"}})}));
        QCOMPARE(GuidedLearningOfflineCache::read("L2"), (QList<CommonQuestion>{{"Q3", "A3"}}));
    }

    // Of the five planted attempts, only the first and last are valid. A zero total, an unparsable
    // completedAt and a null score each disqualify an entry. Latest reports the final valid
    // entry's total. Recording rewrites the stored list with only the valid entries plus the new
    // one, so five entries become three, and the kept entry's completedAt text is left exactly as
    // stored.
    void quizHistorySkipsBadItemsAndDropsThemOnRecord()
    {
        TempStore store;
        FakeClock clock(QDateTime(QDate(2025, 5, 2), QTime(14, 30)));
        QVERIFY(!GuidedQuizHistory::latest("L1"));
        Store::put("guided_quiz_history_L1",
                   Value(ValueList{Value(attempt(3, 5, "2025-01-01T10:00:00")), Value(attempt(1.0, 0, "2025-01-02T10:00:00")),
                                   Value(attempt(2.0, 4, "yesterday")), Value(attempt(Value(), 4, "2025-01-03T10:00:00")),
                                   Value(attempt(4.5, 6, "2025-01-04T10:00:00.250Z"))}));
        QList<GuidedQuizAttempt> read = GuidedQuizHistory::read("L1");
        QCOMPARE(read.size(), 2);
        QCOMPARE(read[0].score, 3.0);
        QCOMPARE(GuidedQuizHistory::latest("L1")->total, qint64(6));
        // Record takes the total before the score, so this stores a score of 2.5 out of 5.
        QVERIFY(GuidedQuizHistory::record("L1", 5, 2.5).ok);
        const ValueList stored = Store::get("guided_quiz_history_L1").toList();
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored[1]["completedAt"].toText(), QStringLiteral("2025-01-04T10:00:00.250Z"));
        // The new attempt is stamped from the FakeClock at millisecond precision, with no zone
        // suffix.
        QCOMPARE(stored[2].toMap(), attempt(2.5, 5, "2025-05-02T14:30:00.000"));
        QCOMPARE(GuidedQuizHistory::latest("L1")->completedAt, QDateTime(QDate(2025, 5, 2), QTime(14, 30)));
    }
};

QTEST_GUILESS_MAIN(TestGuidedLearningStores)
#include "tst_guided_learning_stores.moc"
