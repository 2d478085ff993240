/*
 * Tests SubjectProgressLoader and the resume helpers against a generated curriculum tree and a
 * temporary store. initTestCase writes an ICT outline holding duplicate, unshipped and asset-less
 * indicators, plus a one-lesson outline for each other catalogue subject, and points AssetBundle
 * at that tree. init clears the loader's cache before each slot, so an outline read in one slot
 * does not carry over to the next. Each slot opens a TempStore, fills it with quiz, review and
 * last-opened records through putJson, and then checks counts, indicator lists, per-subject
 * results and failures on bad outlines or records.
 */
#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "helpers/subject_progress.h"
#include "store/json_codec.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"

#include <QTest>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

// For example, indicator("1.2", "x") gives {"id":"1.2","title":"Lesson 1.2","asset":"x"}; leaving
// out the asset makes a lesson with no content.
QByteArray indicator(const char *id, const char *asset = nullptr)
{
    QByteArray out = QByteArray("{\"id\":\"") + id + "\",\"title\":\"Lesson " + id + '"';
    if (asset) out += QByteArray(",\"asset\":\"") + asset + '"';
    return out + '}';
}

// Every indicator of a year sits under one strand, one sub-strand, one outcome and one content
// standard, so only the year name and the indicator list vary.
QByteArray year(const char *name, const QList<QByteArray> &indicators)
{
    QByteArray list;
    // Joins the indicators with commas and puts none before the first.
    for (const QByteArray &i : indicators) list += (list.isEmpty() ? "" : ",") + i;
    // head starts by closing the year name's quote, which the return statement opens.
    static const QByteArray head = QByteArray(R"(","strands":[{"title":"S","subStrands":[{"title":"SS","learningOutcomes":)")
        + R"([{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[)";
    static const QByteArray tail = QByteArray(R"(]}]}]}]}]})");
    return QByteArray("{\"year\":\"") + name + head + list + tail;
}

// Aborts the run on bad JSON or a failed put, so a broken fixture cannot pass for a loader
// failure.
void putJson(const QString &key, const QByteArray &json)
{
    const auto v = store::parseJson(json);
    if (!v || !Store::put(key, *v).ok) qFatal("cannot store %s", qPrintable(key));
}

} // namespace

class TestSubjectProgress : public QObject {
    Q_OBJECT
    QTemporaryDir m_root;
    QString m_assets;

    // The file on disk that the broken-outline slot overwrites and restores.
    QString ictOutline() const { return m_assets + "/curriculum/ict_curriculum.json"; }

private slots:
    void initTestCase()
    {
        m_assets = m_root.filePath("assets");
        // Year 1 lists eight indicators: 1.1 twice, 1.2 to 1.5, one whose asset is never written
        // and one with no asset. Year 2 lists only 2.1.
        write(ictOutline(), "{\"years\":[" + year("Year 1", {
            indicator("1.1", "assets/content/l11.json"),
            indicator("1.2", "assets/content/l12.json"),
            indicator("1.3", "assets/content/l13.json"),
            indicator("1.4", "assets/content/l14.json"),
            indicator("1.5", "assets/content/l15.json"),
            indicator("missing", "assets/content/not_shipped.json"),
            indicator("unwritten"),
            indicator("1.1", "assets/content/l11.json")}) + "," + year("Year 2", {indicator("2.1", "assets/content/l21.json")}) + "]}");
        // Only these six content files exist; not_shipped.json is never written.
        for (const char *name : {"l11", "l12", "l13", "l14", "l15", "l21"}) write(m_assets + "/content/" + name + ".json", "{}");
        // mid(7) drops the 7-character "assets/" prefix, so
        // "assets/curriculum/mathematics_curriculum.json" lands at m_assets +
        // "/curriculum/mathematics_curriculum.json".
        for (const SubjectInfo &s : subjectCatalog())
            if (s.name != "ICT") write(m_assets + "/" + s.outlineAsset.mid(7), "{\"years\":[" + year("Year 1", {indicator(qPrintable(s.name), "assets/content/l21.json")}) + "]}");
        AssetBundle::setDirectoryForTesting(m_assets);
    }
    // Runs before every slot, so each one starts without a cached outline.
    void init() { SubjectProgressLoader::resetForTesting(); }
    void cleanupTestCase() { AssetBundle::resetForTesting(); }

    void countsAvailableCompletedAndMastered()
    {
        TempStore store;
        // Quiz keys are "quiz_", the folded student name, "_" and the lesson id.
        putJson("quiz_Ama_Mensah_1.1", R"({"lessonId":"1.1","completed":true,"mastered":true,"total":0})");
        putJson("quiz_Ama_Mensah_1.2", R"({"lessonId":"1.2","completed":"true","bestFirstTryScore":4,"total":5})");
        putJson("quiz_Ama_Mensah_1.3", R"({"lessonId":"1.3","completed":true,"bestFirstTryScore":3,"total":4.0})");
        // A record that is not a map is skipped rather than failing the load, so 1.4 counts as
        // available only.
        putJson("quiz_Ama_Mensah_1.4", R"("not a map")");
        putJson("quiz_Ama_Mensah_missing", R"({"completed":true,"mastered":true})");
        putJson("quiz_Ama_Mensah_2.1", R"({"completed":true,"mastered":true})");
        // This key belongs to a one-word name, so its 1.5 record does not count for the two-word
        // name.
        putJson("quiz_Ama_1.5", R"({"completed":true,"mastered":true})");
        putJson("daily_review_schedule_Ama_Mensah", R"({
            "1.1::a":{"lessonId":"1.1","intervalIndex":3,"attempts":2,"correctAnswers":2,"lastCorrect":true},
            "2.1::a":{"lessonId":"2.1","intervalIndex":1,"attempts":1,"correctAnswers":0,"lastCorrect":false},
            "missing::a":{"lessonId":"missing","attempts":5}})");

        // A name with surrounding and inner white space reads the same records as the folded one.
        const auto year1 = runTask(SubjectProgressLoader::load("ICT", " Ama \t Mensah ", QString("Year 1")));
        QVERIFY2(!year1.failed(), qPrintable(year1.error));
        // 1.1 twice, 1.2 to 1.5 once; the unshipped and unwritten lessons never count.
        QCOMPARE(year1.value->available, 6);
        QCOMPARE(year1.value->completed, 3);   // 1.1 twice and 1.3; a "true" text is not completion
        QCOMPARE(year1.value->mastered, 3);    // 1.1 twice by the flag, 1.2 at exactly 0.8; 1.3 at 0.75 is not
        // Only the 1.1 schedule entry belongs to Year 1; the 2.1 and missing entries are left out.
        QCOMPARE(year1.value->evidence, (DelayedReviewEvidence{1, 1, 2, 2}));

        const auto all = runTask(SubjectProgressLoader::load("ICT", "Ama Mensah"));
        // Adding Year 2 brings in 2.1: 6 + 1 = 7 available, and one more completed and mastered.
        QCOMPARE(all.value->available, 7);
        QCOMPARE(all.value->completed, 4);
        QCOMPARE(all.value->mastered, 4);
        // The 2.1 entry raises the first and third fields by one.
        QCOMPARE(all.value->evidence, (DelayedReviewEvidence{2, 1, 3, 2}));

        const auto noSuchYear = runTask(SubjectProgressLoader::load("ICT", "Ama Mensah", QString("Year 9")));
        // An unknown year yields empty progress, not a failure.
        QCOMPARE(*noSuchYear.value, SubjectProgress{});
    }

    void aRecordWithANonNumberScoreFailsTheLoad()
    {
        TempStore store;
        // A score given as text fails the whole load.
        putJson("quiz_Ama_1.2", R"({"completed":true,"bestFirstTryScore":"4","total":5})");
        QVERIFY(runTask(SubjectProgressLoader::load("ICT", "Ama")).failed());
        putJson("quiz_Ama_1.2", R"({"completed":true,"bestFirstTryScore":null,"total":5})");
        // A null score is accepted, and the completed flag still counts.
        QCOMPARE(runTask(SubjectProgressLoader::load("ICT", "Ama")).value->completed, 1);
    }

    void indicatorsForListsShippedLessonsInOrder()
    {
        TempStore store;
        const auto year1 = runTask(SubjectProgressLoader::indicatorsFor("ICT", "Year 1"));
        QStringList ids;
        for (const auto &i : *year1.value) ids.append(i.id);
        // Outline order is kept, duplicates included; the unshipped and asset-less indicators are
        // dropped.
        QCOMPARE(ids, QStringList({"1.1", "1.2", "1.3", "1.4", "1.5", "1.1"}));
        // An unknown year gives an empty list, not a failure.
        QVERIFY(runTask(SubjectProgressLoader::indicatorsFor("ICT", "Year 7")).value->isEmpty());
        // A name outside the catalogue reads the ICT outline.
        QCOMPARE(runTask(SubjectProgressLoader::indicatorsFor("Maths", "Year 2")).value->size(), 1);
    }

    void loadAllGoesInCatalogueOrder()
    {
        TempStore store;
        const auto all = runTask(SubjectProgressLoader::loadAll("Ama"));
        QVERIFY2(!all.failed(), qPrintable(all.error));
        QStringList names;
        for (const auto &[name, progress] : *all.value) names.append(name);
        QCOMPARE(names, QStringList({"ICT", "Computing", "Mathematics", "General Science", "Social Studies", "English Language"}));
        // Entry 1 is Computing, whose outline has a single shipped lesson.
        QCOMPARE(all.value->at(1).second.available, 1);
    }

    void aBrokenOutlineFailsEverythingAndIsNotCached()
    {
        TempStore store;
        QFile f(ictOutline());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray good = f.readAll();
        f.close();
        // A year given as a number makes the outline invalid, unlike the resume record below,
        // where a number year becomes text.
        write(ictOutline(), R"({"years":[{"year":3}]})");
        QVERIFY(runTask(SubjectProgressLoader::load("ICT", "Ama")).failed());
        QVERIFY(runTask(SubjectProgressLoader::loadAll("Ama")).failed());
        // A top-level array instead of an object also fails.
        write(ictOutline(), "[]");
        QVERIFY(runTask(SubjectProgressLoader::indicatorsFor("ICT", "Year 1")).failed());
        write(ictOutline(), good);
        // Failures are not cached, so once the good outline is back it is read again.
        QCOMPARE(runTask(SubjectProgressLoader::load("ICT", "Ama")).value->available, 7);
        // Once read, the outline stays for the run.
        write(ictOutline(), "broken");
        QCOMPARE(runTask(SubjectProgressLoader::load("ICT", "Ama")).value->available, 7);
        // Later slots need the good outline on disk, since init clears only the cache.
        write(ictOutline(), good);
    }

    void resumeInfoFromMap_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("year");
        QTest::newRow("empty title is fine") << QByteArray(R"({"subject":"ICT","year":"Year 1","title":"","asset":"assets/content/l11.json"})") << true << "Year 1";
        // An asset is required; an empty title is accepted.
        QTest::newRow("no asset") << QByteArray(R"({"subject":"ICT","year":"Year 1","title":"T"})") << false << "Year 1";
        QTest::newRow("empty year") << QByteArray(R"({"subject":"ICT","year":"","asset":"a"})") << false << "";
        QTest::newRow("null year") << QByteArray(R"({"subject":"ICT","year":null,"asset":"a"})") << false << "";
        // A number year is turned into its text, "2".
        QTest::newRow("number year as text") << QByteArray(R"({"subject":"ICT","year":2,"asset":"a"})") << true << "2";
    }
    void resumeInfoFromMap()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, valid);
        QFETCH(QString, year);
        const ResumeInfo info = ResumeInfo::fromMap(store::parseJson(json)->toMap());
        QCOMPARE(info.isValid(), valid);
        QCOMPARE(info.year, year);
    }

    void lastOpenedLessonReadsTheCurrentStudent()
    {
        TempStore store;
        // An empty store has no current student, so there is no lesson to resume.
        QVERIFY(!lastOpenedLesson());
        // The stored name is folded before it is used in the "last_opened_" key.
        QVERIFY(Store::put(StoreKeys::kCurrentStudentName, " Ama  Mensah").ok);
        putJson("last_opened_Ama_Mensah", R"({"subject":"ICT","year":"Year 1","lessonId":"1.1","title":"Lesson","asset":"assets/content/l11.json"})");
        QCOMPARE(lastOpenedLesson(), std::optional<ResumeInfo>(ResumeInfo{"ICT", "Year 1", "Lesson", "assets/content/l11.json"}));
        putJson("last_opened_Ama_Mensah", R"({"subject":"ICT","year":"Year 1"})");
        // A record without an asset gives no lesson, and so does a record that is not a map.
        QVERIFY(!lastOpenedLesson());
        putJson("last_opened_Ama_Mensah", R"(["ICT"])");
        QVERIFY(!lastOpenedLesson());
    }
};

// No GUI is needed, so a core application is enough.
QTEST_GUILESS_MAIN(TestSubjectProgress)
#include "tst_subject_progress.moc"
