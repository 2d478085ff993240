/*
 * Tests the LessonContent and QuizQuestion readers against JSON built by minimalLesson, which
 * writes only the required keys and lets a test add, drop or replace one. The rows fix which keys
 * must be present, which may be null and which kinds are refused. They also fix the text and list
 * limits from fields, whose breach throws ContentError with a set message. For QuizQuestion the
 * tests cover defaults, the truncating of difficulty, feedback values turned to text, a ten-key
 * toJson that reads back equal, and which text feedbackFor picks for a choice.
 */
#include "models/content_error.h"
#include "models/json_fields.h"
#include "models/lesson_models.h"
#include "store/json_codec.h"

#include <QTest>

namespace {

// qFatal stops the run on a fixture that is not a JSON object, so a typo in a test is never
// mistaken for a refused lesson.
ValueMap object(const QByteArray &json)
{
    const auto v = store::parseJson(json);
    if (!v || !v->isMap()) qFatal("bad fixture: %s", json.constData());
    return v->toMap();
}

// The smallest lesson that reads: only the keys that must be there.
QByteArray minimalLesson(const QByteArray &extra = {}, const QByteArray &without = {})
{
    // Each value is raw JSON text spliced in as written; these nine keys are what a lesson cannot
    // do without.
    QList<std::pair<QByteArray, QByteArray>> keys{
        {"id", R"("1.1.1.LI.1")"}, {"title", R"("Parts of a computer")"}, {"contentStandard", R"("CS")"},
        {"syllabusIndicator", R"("SI")"}, {"syllabusOutcome", R"("SO")"}, {"explanationText", R"("A computer has parts.")"},
        {"simulationFile", R"("assets/simulations/parts.html")"}, {"realLifeExamples", R"(["a shop till"])"},
        {"quizQuestions", R"([{"question":"Q?","options":["A","B"],"correctAnswer":"A"}])"}};
    QByteArray out = "{";
    // Dropping by key name lets a row leave one required key out. Every kept pair ends with a
    // comma, so something must always follow.
    for (const auto &[k, v] : keys)
        if (k != without) out += '"' + k + "\":" + v + ',';
    // The placeholder key closes the object when no extra is given, so the trailing comma never
    // leaves invalid JSON. Rows also rewrite this placeholder with replace to bring a dropped key
    // back in another form.
    out += extra.isEmpty() ? QByteArray(R"("ignored":0)") : extra;
    return out + '}';
}

QByteArray withExplanation(const QByteArray &text)
{
    // Drops the stock explanationText and adds the given one, so the key appears once. The text is
    // spliced in unescaped, so it must hold no quote or backslash.
    return minimalLesson("\"explanationText\":\"" + text + '"', "explanationText");
}

// Writes a keyTerms list of count copies of term; for example, count 2 and term t give
// "keyTerms":["t","t"].
QByteArray keyTerms(qsizetype count, const QByteArray &term)
{
    QByteArrayList items;
    for (qsizetype i = 0; i < count; ++i) items.append('"' + term + '"');
    return "\"keyTerms\":[" + items.join(',') + ']';
}

// A lesson whose one question has that many wrong-option feedback entries.
QByteArray withFeedbackEntries(qsizetype count)
{
    QByteArrayList entries;
    // Keys o0, o1, and so on keep every entry distinct, so the object really holds count entries.
    for (qsizetype i = 0; i < count; ++i) entries.append("\"o" + QByteArray::number(i) + "\":\"f\"");
    // Replaces the stock quizQuestions with one question that carries these entries.
    return minimalLesson("\"quizQuestions\":[{\"question\":\"Q\",\"options\":[\"A\"],\"correctAnswer\":\"A\","
                         "\"misconceptionFeedback\":{" + entries.join(',') + "}}]", "quizQuestions");
}

QuizQuestion question(const QByteArray &json)
{
    // Reads a single question outside any lesson.
    return QuizQuestion::fromJson(object(json));
}

} // namespace

class TestLessonModels : public QObject {
    Q_OBJECT
private slots:
    void minimalLessonHasEmptyDefaults()
    {
        // With only the required keys present, every optional list reads empty and both optional
        // parts are absent.
        const LessonContent l = LessonContent::fromJson(object(minimalLesson()));
        QCOMPARE(l.id, "1.1.1.LI.1");
        QCOMPARE(l.realLifeExamples, QStringList{"a shop till"});
        QCOMPARE(l.quizQuestions.size(), 1);
        QVERIFY(l.topicObjectives.isEmpty() && l.lessonOutcomes.isEmpty() && l.teachingMaterials.isEmpty());
        QVERIFY(l.tryItSimulations.isEmpty() && l.toolGroups.isEmpty() && l.keyPoints.isEmpty() && l.keyTerms.isEmpty());
        QVERIFY(l.teacherTips.isEmpty() && l.realWorldBridge.isEmpty() && l.reviewQuestions.isEmpty() && l.theoryQuestions.isEmpty());
        QVERIFY(!l.practiceSimulationFile);
        QVERIFY(!l.practiceTask);
    }

    void fullLessonKeepsEveryPart()
    {
        // A theory question whose keyPoints is null still reads, with an empty list.
        const LessonContent l = LessonContent::fromJson(object(minimalLesson(R"(
            "topicObjectives":["o1","o2"], "teachingMaterials":[{"title":"Kit","items":["mouse"]}],
            "practiceSimulationFile":"assets/simulations/p.html",
            "tryItSimulations":[{"title":"T","file":"assets/simulations/t.html"}],
            "keyPoints":[{"title":"CPU","description":"the brain"}], "keyTerms":["CPU"],
            "practiceTask":{"title":"Do","prompt":"P","steps":["s1"],"successCriteria":["c1"]},
            "realWorldBridge":[{"tool":"Till","note":"uses a CPU"}],
            "reviewQuestions":[{"id":"r1","question":"R?","options":["x"],"correctAnswer":"x"}],
            "theoryQuestions":[{"question":"Why?","sampleAnswer":"Because","keyPoints":null}])")));
        QCOMPARE(l.topicObjectives, QStringList({"o1", "o2"}));
        QCOMPARE(l.teachingMaterials, (QList<ToolGroup>{ToolGroup{"Kit", {"mouse"}}}));
        QCOMPARE(l.practiceSimulationFile, std::optional<QString>("assets/simulations/p.html"));
        QCOMPARE(l.tryItSimulations.first().file, "assets/simulations/t.html");
        QCOMPARE(l.keyPoints.first().description, "the brain");
        QVERIFY(l.practiceTask);
        QCOMPARE(l.practiceTask->successCriteria, QStringList{"c1"});
        QCOMPARE(l.realWorldBridge.first().tool, "Till");
        QCOMPARE(l.reviewQuestions.first().id, std::optional<QString>("r1"));
        QVERIFY(l.theoryQuestions.first().keyPoints.isEmpty());
    }

    void lessonKeyKinds_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        // Together the rows show that a required key may be neither missing nor null, but a
        // required list may be empty. An optional key may be null but not of another kind, and
        // each list item must be of its key's kind. A practiceTask needs steps, and one bad quiz
        // question fails the whole lesson.
        QTest::newRow("syllabusOutcome missing") << minimalLesson({}, "syllabusOutcome") << false;
        // Renames the placeholder and keeps its value 0, so syllabusOutcome comes back as a
        // number.
        QTest::newRow("syllabusOutcome a number") << minimalLesson({}, "syllabusOutcome").replace("\"ignored\"", "\"syllabusOutcome\"") << false;
        QTest::newRow("quizQuestions missing") << minimalLesson({}, "quizQuestions") << false;
        QTest::newRow("realLifeExamples null") << minimalLesson({}, "realLifeExamples").replace("\"ignored\":0", "\"realLifeExamples\":null") << false;
        QTest::newRow("quizQuestions empty") << minimalLesson({}, "quizQuestions").replace("\"ignored\":0", "\"quizQuestions\":[]") << true;
        QTest::newRow("teacherTips null") << minimalLesson(R"("teacherTips":null)") << true;
        QTest::newRow("teacherTips a text") << minimalLesson(R"("teacherTips":"tip")") << false;
        QTest::newRow("practiceTask null") << minimalLesson(R"("practiceTask":null)") << true;
        QTest::newRow("practiceTask a list") << minimalLesson(R"("practiceTask":[])") << false;
        QTest::newRow("keyTerms with a number") << minimalLesson(R"("keyTerms":["CPU",3])") << false;
        QTest::newRow("keyPoints item not an object") << minimalLesson(R"("keyPoints":["CPU"])") << false;
        QTest::newRow("practiceTask without steps") << minimalLesson(R"("practiceTask":{"title":"t","prompt":"p","successCriteria":[]})") << false;
        QTest::newRow("theory question keyPoints a text") << minimalLesson(R"("theoryQuestions":[{"question":"q","sampleAnswer":"a","keyPoints":"k"}])") << false;
        QTest::newRow("practiceSimulationFile a number") << minimalLesson(R"("practiceSimulationFile":1)") << false;
        QTest::newRow("a bad quiz question fails the lesson") << minimalLesson({}, "quizQuestions").replace("\"ignored\":0", R"("quizQuestions":[{"question":"q","options":["a"],"correctAnswer":"a","difficulty":"3"}])") << false;
    }
    // Texts and lists past what a content file may hold fail the whole lesson; at the limit they read.
    void lessonLimits_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("error");
        // The expected messages state the limits as 100000 characters and 1000 items. An empty
        // error column means the lesson must read.
        const QByteArray longest(fields::kMaxTextLength, 'x');
        QTest::newRow("longest explanation") << withExplanation(longest) << QString();
        QTest::newRow("explanation too long") << withExplanation(longest + 'x')
                                              << "\"explanationText\" is longer than 100000 characters";
        QTest::newRow("longest list") << minimalLesson(keyTerms(fields::kMaxListItems, "t")) << QString();
        QTest::newRow("list too long") << minimalLesson(keyTerms(fields::kMaxListItems + 1, "t"))
                                       << "\"keyTerms\" lists more than 1000 items";
        // The text limit also holds for each item of a list, not only for plain text keys.
        QTest::newRow("item text too long") << minimalLesson(keyTerms(1, longest + 'x'))
                                            << "\"keyTerms\" is longer than 100000 characters";
        // The feedback map is limited in entries and reuses kMaxListItems.
        QTest::newRow("feedback too long") << withFeedbackEntries(fields::kMaxListItems + 1)
                                           << "\"misconceptionFeedback\" holds more than 1000 entries";
    }
    void lessonLimits()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, error);
        // Stays empty when fromJson returns, so a row that must read is compared against an empty
        // string.
        QString thrown;
        try {
            LessonContent::fromJson(object(json));
        } catch (const ContentError &e) {
            thrown = e.message();
        }
        QCOMPARE(thrown, error);
    }

    void lessonKeyKinds()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        bool threw = false;
        try {
            LessonContent::fromJson(object(json));
        } catch (const ContentError &) {
            threw = true;
        }
        // Passes only when the lesson reads in exactly the rows marked as reading.
        QCOMPARE(!threw, reads);
    }

    void questionKeyKinds_data()
    {
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<int>("difficulty");
        // difficulty defaults to 1, and a real is truncated toward zero (3.7 to 3, -1.5 to -1). A
        // text difficulty, a text reviewEligible, a numeric level or a numeric option is refused.
        // The difficulty column only matters in rows that read.
        QTest::newRow("no difficulty gives 1") << QByteArray() << true << 1;
        QTest::newRow("3.7 truncates to 3") << QByteArray(R"(,"difficulty":3.7)") << true << 3;
        QTest::newRow("-1.5 truncates to -1") << QByteArray(R"(,"difficulty":-1.5)") << true << -1;
        QTest::newRow("difficulty as text fails") << QByteArray(R"(,"difficulty":"3")") << false << 0;
        QTest::newRow("reviewEligible as text fails") << QByteArray(R"(,"reviewEligible":"yes")") << false << 0;
        QTest::newRow("level as number fails") << QByteArray(R"(,"level":2)") << false << 0;
        QTest::newRow("id null reads") << QByteArray(R"(,"id":null)") << true << 1;
        QTest::newRow("options with a number fails") << QByteArray(R"(,"options":["a",1])") << false << 0;
    }
    void questionKeyKinds()
    {
        QFETCH(QByteArray, extra);
        QFETCH(bool, reads);
        QFETCH(int, difficulty);
        // Each extra starts with a comma and is appended to a question that reads on its own, so a
        // row tests only its own key.
        QByteArray json = R"({"question":"Q","options":["A","B"],"correctAnswer":"A")" + extra + "}";
        try {
            const QuizQuestion q = question(json);
            // Fails when a row marked as refused reads anyway.
            QVERIFY(reads);
            QCOMPARE(q.difficulty, difficulty);
        } catch (const ContentError &) {
            QVERIFY(!reads);
        }
    }

    void misconceptionFeedbackOnlyFromAnObject()
    {
        // Feedback that is not an object, such as a list or a text, gives empty feedback rather
        // than an error.
        const QByteArray base = R"({"question":"Q","options":["A","B"],"correctAnswer":"A","misconceptionFeedback":)";
        QVERIFY(question(base + R"(["a"]})").misconceptionFeedback.isEmpty());
        QVERIFY(question(base + R"("B"})").misconceptionFeedback.isEmpty());
        // Values inside the object are kept as their JSON text, so 7 becomes "7", 2.0 stays "2.0"
        // and null becomes "null".
        const auto converted = question(base + R"({"B":7,"C":2.0,"D":null}})").misconceptionFeedback;
        QCOMPARE(converted, (QList<std::pair<QString, QString>>{{"B", "7"}, {"C", "2.0"}, {"D", "null"}}));
    }

    void toJsonWritesTenKeysAndReadsBack()
    {
        // The correctAnswer is not among the options and is still kept.
        const QuizQuestion q = question(R"({"question":"Q","options":["A","B"],"correctAnswer":"Z"})");
        const ValueMap map = q.toJson();
        // Even with every optional key absent, all ten keys are written in this order. Absent
        // texts are null, level is recall, difficulty is the integer 1, feedback is an empty
        // object and reviewEligible is true.
        QCOMPARE(map.keys(), QStringList({"id", "question", "options", "correctAnswer", "conceptId", "level", "difficulty",
                                          "explanation", "misconceptionFeedback", "reviewEligible"}));
        QVERIFY(map.value("id").isNull());
        QVERIFY(map.value("explanation").isNull());
        QCOMPARE(map.value("level").toText(), "recall");
        QVERIFY(map.value("difficulty").isInt());
        QCOMPARE(map.value("reviewEligible"), Value(true));
        QCOMPARE(store::toJson(map), QByteArray(R"({"id":null,"question":"Q","options":["A","B"],"correctAnswer":"Z","conceptId":null,"level":"recall","difficulty":1,"explanation":null,"misconceptionFeedback":{},"reviewEligible":true})"));

        // Reading the written map gives an equal question, so the defaults written are the ones
        // read.
        const QuizQuestion back = QuizQuestion::fromJson(map);
        QCOMPARE(back, q);
        QVERIFY(!back.id);

        // difficulty 2.9 is truncated to 2 on the first read, so the trip through JSON text
        // compares equal.
        const QuizQuestion full = question(R"({"id":"q1","question":"Q","options":["A","B"],"correctAnswer":"A","conceptId":"c",
            "level":"apply","difficulty":2.9,"explanation":"E","misconceptionFeedback":{"B":"no"},"reviewEligible":false})");
        const auto reparsed = store::parseJson(store::toJson(full.toJson()));
        QVERIFY(reparsed);
        QCOMPARE(QuizQuestion::fromJson(reparsed->toMap()), full);
    }

    void feedbackFor_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QString>("expected");   // "<none>" for no feedback
        // The right choice always gets the explanation, even when it has its own entry. A wrong
        // choice gets its entry, or the explanation when it has none. Matching is case sensitive,
        // so "b" misses the "B" entry. With neither feedback nor explanation there is no text at
        // all.
        const QByteArray withAll = R"({"question":"Q","options":["A","B","C"],"correctAnswer":"A","explanation":"E","misconceptionFeedback":{"A":"FA","B":"FB"}})";
        const QByteArray bare = R"({"question":"Q","options":["A","B"],"correctAnswer":"A"})";
        QTest::newRow("right choice gets the explanation even with its own entry") << withAll << "A" << "E";
        QTest::newRow("wrong choice with an entry") << withAll << "B" << "FB";
        QTest::newRow("wrong choice without an entry") << withAll << "C" << "E";
        QTest::newRow("case counts") << withAll << "b" << "E";
        QTest::newRow("nothing to say") << bare << "B" << "<none>";
    }
    void feedbackFor()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, choice);
        QFETCH(QString, expected);
        QCOMPARE(question(json).feedbackFor(choice).value_or("<none>"), expected);
    }
};

QTEST_GUILESS_MAIN(TestLessonModels)
#include "tst_lesson_models.moc"
