/*
 * Tests how GlossaryService builds glossary terms from glossary files and from the key terms of
 * lesson files in an asset folder. Bundle writes the files into a temporary folder and points
 * AssetBundle at it. load runs loadTerms and turns a failure into an empty list with a warning,
 * while find matches an exact term with exactly one subject. The service keeps the first load for
 * the rest of the run, whether it succeeded or failed, so cleanup resets both the service and the
 * asset folder before the next slot.
 */
#include "helpers/asset_bundle.h"
#include "services/glossary_service.h"
#include "store/json_codec.h"
#include "support/task_outcome.h"

#include <QTest>

// Lets ValueMap be used as a QTest data column.
Q_DECLARE_METATYPE(store::ValueMap)

namespace {

ValueMap entry(const QString &term, const QString &category = QStringLiteral("Topic"),
               const QString &definition = QStringLiteral("Defined."))
{
    return {{"term", term}, {"category", category}, {"definition", definition}};
}

// A small bundle: glossary files and lessons written under a temporary "assets" folder.
class Bundle {
public:
    Bundle()
    {
        // Creates the folders and writes both glossary files as empty lists, which a slot then
        // overwrites where it needs entries.
        QDir(m_dir.path()).mkpath(QStringLiteral("glossary"));
        QDir(m_dir.path()).mkpath(QStringLiteral("content"));
        writeJson(QStringLiteral("glossary/glossary.json"), ValueList{});
        writeJson(QStringLiteral("glossary/glossary_computing.json"), ValueList{});
    }
    void writeJson(const QString &relative, const Value &value) { writeText(relative, store::toJsonText(value)); }
    void writeText(const QString &relative, const QString &text)
    {
        QFile f(m_dir.filePath(relative));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        // Points AssetBundle at the folder after each write.
        AssetBundle::setDirectoryForTesting(m_dir.path());
    }

private:
    QTemporaryDir m_dir;
};

ValueMap lesson(const QString &title, const QStringList &keyTerms, const QString &explanation = {},
                const ValueList &keyPoints = {})
{
    ValueMap m;
    // An empty title leaves the key out, which gives the "this lesson" wording in the fallback
    // definition.
    if (!title.isEmpty()) m.insert(QStringLiteral("title"), title);
    m.insert(QStringLiteral("explanationText"), explanation);
    m.insert(QStringLiteral("keyPoints"), keyPoints);
    m.insert(QStringLiteral("keyTerms"), keyTerms);
    return m;
}

QList<GlossaryTerm> load()
{
    const auto outcome = runTask(GlossaryService::loadTerms());
    if (outcome.failed()) qWarning() << outcome.error;
    // The outcome's value holds a shared pointer to the list, hence the double dereference.
    return outcome.failed() ? QList<GlossaryTerm>() : **outcome.value;
}

const GlossaryTerm *find(const QList<GlossaryTerm> &terms, const QString &term, const QString &subject)
{
    for (const GlossaryTerm &t : terms)
        if (t.term == term && t.subjects == QStringList{subject}) return &t;
    return nullptr;
}

} // namespace

class TestGlossaryService : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        GlossaryService::resetForTesting();
        AssetBundle::resetForTesting();
    }

    void fileTermsHideDerivedTermsOfTheirOwnSubjectOnly()
    {
        Bundle b;
        // The test finds this glossary.json entry under the subject ICT.
        b.writeJson("glossary/glossary.json", ValueList{entry("Cell reference", "Spreadsheets", "Where a cell sits.")});
        b.writeJson("content/ict_y2_s1_li_1.json", lesson("Using spreadsheets", {"cell reference", "spreadsheet"}));
        b.writeJson("content/comp_y3_s1_li_1.json", lesson("Tables", {"cell reference"}));
        // The "yx" year has no number, so the lesson's category is only "Computing".
        b.writeJson("content/comp_yx_s1_li_1.json", lesson("Odd", {"row"}));
        const QList<GlossaryTerm> terms = load();

        // There are four terms: the file term, the derived "spreadsheet", the Computing "cell
        // reference" and "row". The ICT lesson's "cell reference" is hidden by the ICT file term,
        // while the Computing lesson keeps its own.
        QCOMPARE(terms.size(), 4);
        const GlossaryTerm *ict = find(terms, "Cell reference", "ICT");
        QVERIFY(ict);
        QCOMPARE(ict->definition, QString("Where a cell sits."));
        QVERIFY(!find(terms, "cell reference", "ICT"));
        const GlossaryTerm *computing = find(terms, "cell reference", "Computing");
        QVERIFY(computing);
        QCOMPARE(computing->category, QString("Year 3 Computing"));
        QCOMPARE(find(terms, "row", "Computing")->category, QString("Computing"));
        QCOMPARE(find(terms, "spreadsheet", "ICT")->definition,
                 QString("spreadsheet is a key ICT term used in Using spreadsheets."));

        // findTerm trims the term and ignores its case, but the subject must match exactly, so
        // "ict" finds nothing.
        QCOMPARE(GlossaryService::findTerm(terms, " Cell Reference ", "ICT")->definition, QString("Where a cell sits."));
        QCOMPARE(GlossaryService::findTerm(terms, " Cell Reference ", "Computing")->term, QString("cell reference"));
        QVERIFY(!GlossaryService::findTerm(terms, "Cell reference", "ict"));
        QVERIFY(!GlossaryService::findTerm(terms, "spreadsheet", "Computing"));
    }

    void derivedDefinitions_data()
    {
        QTest::addColumn<ValueMap>("lessonFile");
        QTest::addColumn<QString>("definition");
        // A key point whose title matches the term, once trimmed and with case ignored, supplies
        // its trimmed description.
        const ValueList points{ValueMap{{"title", "  Algorithm  "}, {"description", " Steps in order. "}}};
        QTest::newRow("key point title, spaces and case ignored")
            << lesson("L", {"algorithm"}, "An algorithm is a plan.", points) << "Steps in order.";
        // A matching key point with an empty description still wins, giving an empty definition.
        QTest::newRow("key point with empty description")
            << lesson("L", {"algorithm"}, "An algorithm is a plan.", ValueList{ValueMap{{"title", "algorithm"}, {"description", ""}}})
            << "";
        // Otherwise the first sentence naming the term in any case is taken with its end mark.
        QTest::newRow("first sentence naming the term, with its end mark")
            << lesson("L", {"Loop"}, "Programs run steps.  A LOOP repeats them! Loops end?\nYes.") << "A LOOP repeats them!";
        // Found nowhere, the definition names the term, the subject and the lesson title.
        QTest::newRow("found nowhere") << lesson("Flow", {"branch"}, "Nothing here.") << "branch is a key ICT term used in Flow.";
        QTest::newRow("found nowhere, no title") << lesson("", {"branch"}) << "branch is a key ICT term used in this lesson.";
    }
    void derivedDefinitions()
    {
        QFETCH(ValueMap, lessonFile);
        QFETCH(QString, definition);
        Bundle b;
        b.writeJson("content/ict_y1_s1_li_1.json", lessonFile);
        const QList<GlossaryTerm> terms = load();
        QCOMPARE(terms.size(), 1);
        QCOMPARE(terms[0].definition, definition);
        QCOMPARE(terms[0].category, QString("Year 1 ICT"));
    }

    void firstLessonInManifestOrderWinsAndBlankTermsAreSkipped()
    {
        Bundle b;
        // The blank term is skipped. " router " is trimmed and matched with "Router", and year 1
        // comes before year 2 in manifest order, so the Earlier lesson's lower-case term wins.
        b.writeJson("content/ict_y2_s1_li_1.json", lesson("Later", {"Router", "   "}));
        b.writeJson("content/ict_y1_s9_li_1.json", lesson("Earlier", {" router "}));
        // An overview file is not read as a lesson, so "switch" never appears.
        b.writeJson("content/ict_y1_s9_overview.json", lesson("Not a lesson", {"switch"}));
        const QList<GlossaryTerm> terms = load();
        QCOMPARE(terms.size(), 1);
        QCOMPARE(terms[0].term, QString("router"));
        QCOMPARE(terms[0].category, QString("Year 1 ICT"));
    }

    void sortsIgnoringCaseAndKeepsDuplicateFileTerms()
    {
        Bundle b;
        b.writeJson("glossary/glossary.json", ValueList{entry("cell"), entry("algorithm"), entry("cell")});
        b.writeJson("glossary/glossary_computing.json", ValueList{entry("Bit")});
        QStringList order;
        for (const GlossaryTerm &t : load()) order.append(t.term);
        // Sorting ignores case, and duplicate file entries are both kept.
        QCOMPARE(order, (QStringList{"algorithm", "Bit", "cell", "cell"}));
    }

    void everyCallerSharesOneLoad()
    {
        Bundle b;
        b.writeJson("glossary/glossary.json", ValueList{entry("Hardware")});
        auto both = []() -> QCoro::Task<bool> {
            // Both calls start before either is awaited, and both must receive the same shared
            // list.
            auto first = GlossaryService::loadTerms();
            auto second = GlossaryService::loadTerms();
            const GlossaryTerms a = co_await first;
            const GlossaryTerms c = co_await second;
            co_return a && a.get() == c.get();
        };
        const auto shared = runTask(both());
        QVERIFY2(!shared.failed(), qPrintable(shared.error));
        QVERIFY(*shared.value);
        // Files changed after the load are not read again in this run.
        b.writeJson("glossary/glossary.json", ValueList{entry("Software")});
        QCOMPARE(load().value(0).term, QString("Hardware"));
    }

    void aMalformedFileFailsTheWholeRun_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("text");
        // Each row breaks one file in a way that fails the whole load, from a missing definition
        // to text that is not JSON.
        QTest::newRow("entry without a definition") << "glossary/glossary.json" << R"([{"term":"a","category":"b"}])";
        QTest::newRow("entry that is not an object") << "glossary/glossary_computing.json" << R"([1])";
        QTest::newRow("glossary not a list") << "glossary/glossary.json" << R"({"term":"a"})";
        QTest::newRow("not JSON") << "glossary/glossary.json" << "[";
        QTest::newRow("lesson not an object") << "content/ict_y1_li_1.json" << "[]";
        QTest::newRow("key terms not a list") << "content/comp_y1_li_1.json" << R"({"keyTerms":"Bit"})";
    }
    void aMalformedFileFailsTheWholeRun()
    {
        QFETCH(QString, path);
        QFETCH(QString, text);
        Bundle b;
        b.writeText(path, text);
        QVERIFY(runTask(GlossaryService::loadTerms()).failed());
        // Mended files are not read again: the failure stays for the run.
        b.writeText(path, path.startsWith("glossary") ? "[]" : "{}");
        QVERIFY(runTask(GlossaryService::loadTerms()).failed());
    }

    void sentences_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("sentences");
        // Text splits after ".", "!" or "?" followed by whitespace, so "v1.2" stays whole.
        QTest::newRow("plain") << "One. Two! Three? Four" << QStringList{"One.", "Two!", "Three?", "Four"};
        QTest::newRow("no space after the mark") << "v1.2 is out." << QStringList{"v1.2 is out."};
        // A non-breaking space counts as whitespace, and trailing whitespace leaves an empty last
        // piece.
        QTest::newRow("non-breaking space and trailing run") << QString("A.\u00a0B.  ") << QStringList{"A.", "B.", ""};
        // Empty text gives one empty sentence.
        QTest::newRow("empty") << "" << QStringList{""};
    }
    void sentences()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, sentences);
        QCOMPARE(splitSentences(text), sentences);
    }
};

QTEST_GUILESS_MAIN(TestGlossaryService)
#include "tst_glossary_service.moc"
