/*
 * Tests how CurriculumOutline is read from JSON. It checks which nestings of years, strands,
 * sub-strands, outcomes, standards and indicators load, the cap on the number of lessons, the
 * defaults, and the lookups over the read tree. subStrand() builds a one-path outline with text
 * spliced in at three places, and twoYearsOf() copies its year to test the lesson cap. read()
 * turns a thrown ContentError into an empty result, so a data row only states whether the document
 * loads.
 */
#include "models/content_error.h"
#include "models/curriculum_models.h"
#include "store/json_codec.h"

#include <QTest>

namespace {

std::optional<CurriculumOutline> read(const QByteArray &json)
{
    // A fixture that is not valid JSON or not an object stops the run, so it cannot pass as a
    // rejected outline.
    const auto v = store::parseJson(json);
    if (!v || !v->isMap()) qFatal("bad fixture: %s", json.constData());
    try {
        return CurriculumOutline::fromJson(v->toMap());
    } catch (const ContentError &) {
        return std::nullopt;
    }
}

// One year, one strand, one sub-strand holding the given text, one outcome and standard around the indicators.
QByteArray subStrand(const QByteArray &subStrandExtra, const QByteArray &indicators = "[]", const QByteArray &outcomeExtra = {})
{
    // subStrandExtra goes straight after the sub-strand title and outcomeExtra after the outcome
    // title, so each must start with a comma; indicators must be a JSON array.
    return R"({"subject":"ICT","years":[{"year":"Year 1","strands":[{"title":"Strand 1","initiallyExpanded":true,"subStrands":[{"title":"Sub-Strand 1")"
        + subStrandExtra + R"(,"learningOutcomes":[{"id":"LO1","title":"Outcome")" + outcomeExtra
        + R"(,"contentStandards":[{"id":"CS1","title":"Standard","learningIndicators":)" + indicators + "}]}]}]}]}]}";
}

// Two years of the given number of lessons each: every list stays short, the outline holds twice as many.
QByteArray twoYearsOf(qsizetype lessons)
{
    QByteArrayList indicators;
    // Every indicator has the same id "L", so the cap test counts entries and does not depend on
    // unique ids.
    for (qsizetype i = 0; i < lessons; ++i) indicators.append("{\"id\":\"L\",\"title\":\"t\"}");
    const QByteArray one = subStrand({}, '[' + indicators.join(',') + ']');
    // The first {"year" opens the only year object, and the last ']' closes the years array, so
    // the slice holds just that year. The copy is repeated twice without the "subject" key, which
    // an outline may omit.
    const qsizetype from = one.indexOf("{\"year\"");
    const QByteArray year = one.mid(from, one.lastIndexOf(']') - from);
    return "{\"years\":[" + year + ',' + year + "]}";
}

} // namespace

class TestCurriculumModels : public QObject {
    Q_OBJECT
private slots:
    void outlineReads_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("reads");
        // An empty object and null years both load with no years; a wrong type in place of years
        // or subject fails.
        QTest::newRow("empty object") << QByteArray("{}") << true;
        QTest::newRow("years null") << QByteArray(R"({"years":null})") << true;
        QTest::newRow("years a map") << QByteArray(R"({"years":{}})") << false;
        QTest::newRow("subject a number") << QByteArray(R"({"subject":1})") << false;
        QTest::newRow("year without strands") << QByteArray(R"({"years":[{"year":"Year 1"}]})") << true;
        QTest::newRow("year without a name") << QByteArray(R"({"years":[{"strands":[]}]})") << false;
        QTest::newRow("strand without subStrands") << QByteArray(R"({"years":[{"year":"Y","strands":[{"title":"S"}]}]})") << true;
        QTest::newRow("assessment null") << subStrand(R"(,"assessment":null)") << true;
        QTest::newRow("assessment without asset") << subStrand(R"(,"assessment":{"title":"Check"})") << false;
        QTest::newRow("assessment a list") << subStrand(R"(,"assessment":[])") << false;
        QTest::newRow("sub-strand initiallyExpanded yes") << subStrand(R"(,"initiallyExpanded":"yes")") << false;
        // Removing the outcome's "id" key and its comma keeps the rest of the JSON valid.
        QTest::newRow("outcome without id") << QByteArray(subStrand({}).replace(R"("id":"LO1",)", "")) << false;
        QTest::newRow("outcome initiallyExpanded yes") << subStrand({}, "[]", R"(,"initiallyExpanded":"yes")") << false;
        QTest::newRow("indicator without title") << subStrand({}, R"([{"id":"1"}])") << false;
        QTest::newRow("indicator asset a number") << subStrand({}, R"([{"id":"1","title":"t","asset":3}])") << false;
        // An odd value for experiment still loads, unlike a number in place of asset.
        QTest::newRow("indicator experiment odd kinds") << subStrand({}, R"([{"id":"1","title":"t","experiment":{}}])") << true;
    }
    void outlineReads()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, reads);
        QCOMPARE(read(json).has_value(), reads);
    }

    // An outline with more lessons than a page can draw fails as a whole, however its lists are split up.
    void lessonCountIsCapped()
    {
        // With kMaxLessons/2 lessons per year, the total is exactly kMaxLessons and loads. One
        // more per year makes kMaxLessons + 2, which must fail with the message naming 1000.
        QCOMPARE(read(twoYearsOf(CurriculumOutline::kMaxLessons / 2)).value().years.size(), 2);
        try {
            // Called directly instead of through read(), so the caught ContentError's message can
            // be compared.
            CurriculumOutline::fromJson(store::parseJson(twoYearsOf(CurriculumOutline::kMaxLessons / 2 + 1))->toMap());
            QFAIL("read");
        } catch (const ContentError &e) {
            QCOMPARE(e.message(), QStringLiteral("The outline lists more than 1000 lessons"));
        }
    }

    void emptyOutlinesHaveNoYears()
    {
        QVERIFY(read("{}")->years.isEmpty());
        QVERIFY(read(R"({"years":null})")->years.isEmpty());
    }

    void assessmentDefaults()
    {
        const auto outline = read(subStrand(R"(,"assessment":{"title":"Check","subtitle":null,"asset":"assets/assessments/a.json"})"));
        QVERIFY(outline);
        const OutlineSubStrand sub = outline->years[0].strands[0].subStrands[0];
        QVERIFY(sub.assessment);
        // A null subtitle and an absent assessmentKey both read as empty strings.
        QCOMPARE(sub.assessment->subtitle, QString());
        QCOMPARE(sub.assessment->assessmentKey, QString());
        QCOMPARE(sub.assessment->asset, "assets/assessments/a.json");
        QVERIFY(!read(subStrand(R"(,"assessment":null)"))->years[0].strands[0].subStrands[0].assessment);
    }

    void indicatorAssetAndExperiment()
    {
        const auto outline = read(subStrand({}, R"([
            {"id":"a","title":"A","asset":"","experiment":"true"},
            {"id":"b","title":"B","experiment":true,"asset":"assets/content/b.json"},
            {"id":"c","title":"C","experiment":1},
            {"id":"d","title":"D","asset":null,"experiment":null}])"));
        QVERIFY(outline);
        const QList<OutlineLearningIndicator> all = outline->years[0].indicators();
        QCOMPARE(all.size(), 4);
        // An empty asset string reads as no asset, like null in entry d.
        QCOMPARE(all[0].asset, std::nullopt);
        // Only the JSON boolean true sets experiment; the string "true" and the number 1 read as
        // false.
        QCOMPARE(all[0].experiment, false);
        QCOMPARE(all[1].asset, std::optional<QString>("assets/content/b.json"));
        QCOMPARE(all[1].experiment, true);
        QCOMPARE(all[2].experiment, false);
        QCOMPARE(all[3].asset, std::nullopt);
    }

    void treeOrderIsFileOrder()
    {
        const auto outline = read(R"({"years":[{"year":"Y","strands":[
            {"title":"S1","subStrands":[{"title":"a","learningOutcomes":[
                {"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[{"id":"1","title":"t"},{"id":"2","title":"t"}]},
                                                         {"id":"c","title":"c","learningIndicators":[{"id":"3","title":"t"}]}]}]},
                                        {"title":"b","learningOutcomes":[{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[{"id":"4","title":"t"}]}]}]}]},
            {"title":"S2","subStrands":[{"title":"c","learningOutcomes":[{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[{"id":"5","title":"t"}]}]}]}]}]}]})");
        QVERIFY(outline);
        QStringList ids;
        // indicators() flattens the year's tree depth-first in file order, across standards,
        // sub-strands and strands.
        for (const auto &i : outline->years[0].indicators()) ids.append(i.id);
        QCOMPARE(ids, QStringList({"1", "2", "3", "4", "5"}));
    }

    void yearNamedTakesTheFirstExactMatch()
    {
        const auto outline = read(R"({"years":[{"year":"Year 1","strands":[{"title":"first"}]},{"year":"Year 1","strands":[]},{"year":"Year 2"}]})");
        QVERIFY(outline);
        // The first "Year 1" has one strand, so a later duplicate name is never returned.
        QCOMPARE(outline->yearNamed("Year 1")->strands.size(), 1);
        QCOMPARE(outline->yearNamed("Year 2")->year, "Year 2");
        // Names are matched exactly, so a change of case finds nothing.
        QVERIFY(!outline->yearNamed("year 1"));
        QVERIFY(!outline->yearNamed("Year 3"));
    }
};

QTEST_GUILESS_MAIN(TestCurriculumModels)
#include "tst_curriculum_models.moc"
