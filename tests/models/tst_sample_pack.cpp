/*
 * Runs the sample content pack under assets through the real readers and the real strand-selection
 * screen. It checks that each file sits in a known folder and the pack stays under 2 MiB. It
 * checks that the curriculum outlines name each shipped lesson once and that every lesson,
 * assessment, game and page they reach ships. Glossary, sound, logo and legal files must have the
 * expected shape. The largest test walks each ICT and Computing path in a Navigator with every
 * shipped lesson marked opened, taps each check and game, and counts which open and which stay
 * locked; during the walk the page makers are swapped for recorders.
 */
#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "helpers/subject_progress.h"
#include "models/curriculum_models.h"
#include "models/json_fields.h"
#include "models/lesson_models.h"
#include "models/sub_strand_games.h"
#include "screens/strand_selection_pages.h"
#include "screens/strand_selection_screen.h"
#include "store/json_codec.h"
#include "store/store.h"
#include "support/quiz_records.h"
#include "support/task_outcome.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/topic_path_cards.h"

#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QtEndian>

using topicpath::RailRow;

// The sample content pack that ships in assets/, read through the real readers.
class TestSamplePack : public QObject {
    Q_OBJECT

    QString text(const QString &path)
    {
        // A failed load stops the whole run with qFatal, since every later check assumes the file
        // loads.
        const auto outcome = runTask(loadJsonAssetString(path));
        if (outcome.failed()) qFatal("%s: %s", qPrintable(path), qPrintable(outcome.error));
        return *outcome.value;
    }
    // Each call reads and parses the file again; nothing is cached between calls.
    ValueMap object(const QString &path) { return fields::parseJsonObject(text(path), path); }
    CurriculumOutline outline(const QString &path) { return CurriculumOutline::fromJson(object(path)); }

    // Filters the manifest by prefix, so a folder needs its trailing slash to keep a sibling with
    // a longer name from matching.
    static QStringList under(const QString &folder)
    {
        QStringList out;
        for (const QString &path : AssetBundle::manifest())
            if (path.startsWith(folder)) out.append(path);
        return out;
    }

    static QSet<QString> setUnder(const QString &folder)
    {
        const QStringList paths = under(folder);
        return QSet<QString>(paths.cbegin(), paths.cend());
    }

    // Adds the two whole-track outlines to each catalog subject's outline; the first outline test
    // expects this count to equal the files under curriculum.
    static QStringList outlinePaths()
    {
        QStringList paths;
        for (const SubjectInfo &s : subjectCatalog()) paths.append(s.outlineAsset);
        return paths << "assets/curriculum/primary_computing_curriculum.json" << "assets/curriculum/jhs_computing_curriculum.json";
    }

private slots:
    void initTestCase()
    {
        // The bundle must be pointed at the source tree's assets; the size check catches an empty
        // or wrong manifest.
        QVERIFY2(!qEnvironmentVariableIsEmpty("KORVANI_ASSET_DIR"), "the test runs on the source tree's assets");
        QVERIFY(AssetBundle::manifest().size() > 20);
    }

    void everyFileBelongsToAKnownKind()
    {
        const QStringList folders{"assets/assessments/", "assets/content/", "assets/curriculum/", "assets/glossary/",
                                  "assets/images/", "assets/legal/", "assets/simulations/", "assets/sounds/"};
        qint64 bytes = 0;
        for (const QString &path : AssetBundle::manifest()) {
            // Each file must sit under one of the listed folders; sizes come from the local copies
            // and must total under 2097152 bytes.
            QVERIFY2(std::any_of(folders.cbegin(), folders.cend(), [&](const QString &f) { return path.startsWith(f); }), qPrintable(path));
            bytes += QFileInfo(AssetBundle::localFile(path)).size();
        }
        QVERIFY2(bytes < 2 * 1024 * 1024, qPrintable(QString::number(bytes)));
    }

    void everyOutlineReadsAndNamesShippedLessons()
    {
        // Equal counts mean no curriculum file is left out of the outline list.
        QCOMPARE(under("assets/curriculum/").size(), outlinePaths().size());
        QSet<QString> named;
        for (const QString &path : outlinePaths()) {
            const CurriculumOutline o = outline(path);
            QVERIFY2(!o.years.isEmpty(), qPrintable(path));
            for (const CurriculumYear &y : o.years)
                for (const OutlineLearningIndicator &i : y.indicators()) {
                    // An indicator with no asset names no lesson and is skipped.
                    if (!i.asset) continue;
                    QVERIFY2(AssetBundle::contains(*i.asset), qPrintable(*i.asset));
                    // An asset named twice, within one outline or across two, fails.
                    QVERIFY2(!named.contains(*i.asset), qPrintable(*i.asset));
                    named.insert(*i.asset);
                    // The lesson file answers to the indicator that names it.
                    QCOMPARE(LessonContent::fromJson(object(*i.asset)).id, i.id);
                }
        }
        // Named and shipped lessons must match both ways: none missing and none unreferenced.
        QCOMPARE(named, setUnder("assets/content/"));
        // Pins the primary outline's year count and the number of Basic 7 indicators; yearNamed is
        // dereferenced unchecked, so Basic 7 must exist.
        QCOMPARE(outline("assets/curriculum/primary_computing_curriculum.json").years.size(), 3);
        QCOMPARE(outline("assets/curriculum/jhs_computing_curriculum.json").yearNamed("Basic 7")->indicators().size(), 2);
    }

    void ictAndComputingLessonsAreComplete()
    {
        QSet<QString> ids;
        for (const QString &path : under("assets/content/")) {
            const LessonContent l = LessonContent::fromJson(object(path));
            // Lesson ids must be unique across the pack.
            QVERIFY2(!ids.contains(l.id), qPrintable(l.id));
            ids.insert(l.id);
            QVERIFY(!l.explanationText.isEmpty());
            QVERIFY(l.simulationFile.startsWith("assets/simulations/"));
            // Lessons under a basic folder only need text and a simulation path here; the rest
            // must meet the fuller checks below.
            if (path.contains("/basic/")) continue;
            QVERIFY2(l.quizQuestions.size() > 8, qPrintable(path));
            QVERIFY(!l.keyPoints.isEmpty() && !l.keyTerms.isEmpty() && l.practiceTask && !l.theoryQuestions.isEmpty());
            int withFeedback = 0;
            // Joins quiz and review questions so each has an id, a concept id and a correct answer
            // among its options. At least one of them must carry feedback.
            for (const QuizQuestion &q : l.quizQuestions + l.reviewQuestions) {
                QVERIFY(q.id && q.conceptId);
                QVERIFY2(q.options.contains(q.correctAnswer), qPrintable(*q.id));
                if (!q.misconceptionFeedback.isEmpty()) ++withFeedback;
            }
            QVERIFY2(withFeedback > 0, qPrintable(path));
        }
        // The pack must hold at least ten distinct lesson ids.
        QVERIFY(ids.size() >= 10);
    }

    // The basic-school track's lessons open on activities that ship, and its check step has a true-false question.
    void basicLessonsNameShippedActivities()
    {
        int trueFalse = 0;
        int chooser = 0;
        for (const QString &path : under("assets/content/basic/")) {
            const LessonContent l = LessonContent::fromJson(object(path));
            QVERIFY2(AssetBundle::contains(l.simulationFile), qPrintable(l.simulationFile));
            for (const TryItSimulation &sim : l.tryItSimulations) QVERIFY2(AssetBundle::contains(sim.file), qPrintable(sim.file));
            // chooser counts lessons with more than one try-it page; trueFalse counts quiz
            // questions whose options are exactly True then False.
            if (l.tryItSimulations.size() > 1) ++chooser;
            for (const QuizQuestion &q : l.quizQuestions) {
                QVERIFY2(q.options.contains(q.correctAnswer), qPrintable(q.question));
                if (q.options == QStringList{"True", "False"}) ++trueFalse;
            }
            QVERIFY(!l.theoryQuestions.isEmpty() && l.practiceTask);
        }
        // There must be exactly four basic lessons, with at least two true-false questions and one
        // lesson offering a choice of activity.
        QCOMPARE(under("assets/content/basic/").size(), 4);
        QVERIFY(trueFalse >= 2 && chooser >= 1);
        const QString page = text("assets/simulations/basic_online_safety.html");
        // The page must call the sound hook and the browser speech API.
        QVERIFY(page.contains("KorvaniPlaySound") && page.contains("speechSynthesis"));
    }

    void ictYearOneWalksEveryRoad()
    {
        // yearNamed is dereferenced without a check, so Year 1 must exist in the ICT outline.
        const CurriculumYear y1 = *outline(subjectInfoFor("ICT").outlineAsset).yearNamed("Year 1");
        QVERIFY(y1.strands.size() >= 2);
        int assessed = 0, withGames = 0, lessons = 0;
        for (const OutlineStrand &s : y1.strands)
            for (const OutlineSubStrand &sub : s.subStrands) {
                // A sub-strand counts as assessed only when its assessment names a non-empty
                // asset.
                if (sub.assessment && !sub.assessment->asset.isEmpty()) ++assessed;
                if (!gamesForSubStrand("ICT", "Year 1", sub).isEmpty()) ++withGames;
                for (const auto &i : sub.indicators()) lessons += i.asset ? 1 : 0;
            }
        QVERIFY(assessed >= 2);
        // Exactly five Year 1 sub-strands have games, and the number of lessons stays between six
        // and ten.
        QCOMPARE(withGames, 5);
        QVERIFY(lessons >= 6 && lessons <= 10);
    }

    // No dead end on the main track: every page a shipped lesson opens, and every ICT year-1 lesson and game,
    // ships with the pack.
    void mainTrackActivitiesAndIctYearOneShip()
    {
        for (const QString &path : under("assets/content/")) {
            // Basic lessons are skipped here; basicLessonsNameShippedActivities checks their
            // pages.
            if (path.contains("/basic/")) continue;
            const LessonContent l = LessonContent::fromJson(object(path));
            // Gathers the main page, the optional practice page and each try-it page, and each
            // must ship.
            QStringList pages{l.simulationFile};
            if (l.practiceSimulationFile) pages << *l.practiceSimulationFile;
            for (const TryItSimulation &t : l.tryItSimulations) pages << t.file;
            for (const QString &page : pages) QVERIFY2(AssetBundle::contains(page), qPrintable(path + ": " + page));
        }
        const CurriculumYear y1 = *outline(subjectInfoFor("ICT").outlineAsset).yearNamed("Year 1");
        for (const OutlineStrand &s : y1.strands)
            for (const OutlineSubStrand &sub : s.subStrands) {
                // Every ICT Year 1 indicator must name an asset, and each of its games must ship.
                for (const auto &i : sub.indicators()) QVERIFY2(i.asset, qPrintable(i.title));
                for (const SubStrandGame *game : gamesForSubStrand("ICT", "Year 1", sub))
                    QVERIFY2(AssetBundle::contains(game->asset), qPrintable(game->asset));
            }
    }

    // Every game of the table is on the path of the subject and year its key names, once, open or locked.
    void theOutlinesReachEveryMiniGame()
    {
        // Records where each game shows on the flattened paths of both subjects; a game seen twice
        // fails.
        QHash<QString, QString> reachedOn;   // game id -> "<subject>|<year>"
        for (const QString subject : {"ICT", "Computing"})
            for (const CurriculumYear &y : outline(StrandSelectionScreen::curriculumAssetFor(subject)).years)
                for (const StrandSelectionScreen::PathItem &row : StrandSelectionScreen::flatten(y, subject, y.year)) {
                    if (!row.game) continue;
                    QVERIFY2(!reachedOn.contains(row.game->id), qPrintable(row.game->id));
                    reachedOn.insert(row.game->id, subject + '|' + y.year);
                }
        // A key names its path: "ICT|Year 3|<sub-strand>", or "ict_y3_s1_ss1_assessment" and "comp_y1_…".
        const QRegularExpression assessmentKey(QStringLiteral("^(ict|comp)_y(\\d)_s\\d_ss\\d_assessment$"));
        for (const auto &[key, game] : subStrandGameTable()) {
            const QRegularExpressionMatch m = assessmentKey.match(key);
            const QString path = m.hasMatch() ? (m.captured(1) == "ict" ? "ICT" : "Computing") + QStringLiteral("|Year ") + m.captured(2)
                                              : key.section('|', 0, 1);
            // A game missing from the path reads as an empty string here and so fails with that
            // path in the message.
            QVERIFY2(reachedOn.value(game.id) == path, qPrintable(game.id + " is on " + reachedOn.value(game.id) + ", not " + path));
        }
        // Equal counts mean the path shows no game beyond the table.
        QCOMPARE(reachedOn.size(), subStrandGameTable().size());
    }

    // A strand numbers its sub-strands from 1 with none left out, so no gap shows on the path.
    void subStrandsAreNumberedWithoutGaps()
    {
        // Only titles of the form "Sub-Strand N: " are checked, and each must carry the next
        // number, so 1, 2, 4 fails at 4. Titles in another form do not advance the count.
        const QRegularExpression numbered(QStringLiteral("^Sub-Strand (\\d+): "));
        for (const QString &path : outlinePaths())
            for (const CurriculumYear &y : outline(path).years)
                for (const OutlineStrand &s : y.strands) {
                    QStringList titles;
                    int n = 0;
                    for (const OutlineSubStrand &sub : s.subStrands) {
                        titles.append(sub.title);
                        const QRegularExpressionMatch m = numbered.match(sub.title);
                        // The message lists the titles seen so far in that strand, to show where
                        // the gap is.
                        if (m.hasMatch()) QVERIFY2(m.captured(1).toInt() == ++n, qPrintable(path + ": " + y.year + ": " + titles.join(", ")));
                    }
                }
        // Pins the first strand of ICT Year 3 to its three sub-strands, in order.
        const CurriculumYear year3 = *outline(subjectInfoFor("ICT").outlineAsset).yearNamed("Year 3");
        QStringList ictYear3;
        for (const OutlineSubStrand &sub : year3.strands.first().subStrands) ictYear3.append(sub.title);
        QCOMPARE(ictYear3, (QStringList{"Sub-Strand 1: Presentation & DTP Tools", "Sub-Strand 2: Digital Tools and Their Affordances",
                                        "Sub-Strand 3: Communication Tools"}));
    }

    // Every path of ICT and Computing as a student sees it once every shipped lesson was opened: a check or game
    // of a sub-strand whose lessons are all written is open and opens what ships; one whose lessons are still
    // to come is on the path, locked, and its card and its tap name the lessons left.
    void everyCheckAndGameThePathShowsOpenOpens()
    {
        // TempStore gives the test its own store; the current student name is set so the screens
        // read that student's records.
        TempStore store;
        const QString ama = QStringLiteral("Ama");
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), ama);
        QHash<QString, bool> written;   // lesson id -> its file ships
        // Records every indicator of both subjects; a lesson whose file ships gets an opened
        // record, so only lessons still without a file keep a row locked.
        for (const QString subject : {"ICT", "Computing"})
            for (const CurriculumYear &y : outline(subjectInfoFor(subject).outlineAsset).years)
                for (const OutlineLearningIndicator &i : y.indicators()) {
                    written.insert(i.id, i.asset && AssetBundle::contains(*i.asset));
                    if (written.value(i.id)) putQuizRecord(ama, i.id, {{"opened", true}});
                }
        QStringList handed;   // what a tap gave the page makers
        // The makers log the asset they are handed and return a bare widget, so a tap can be
        // checked without building real pages.
        TopicPathPages::assessment() = [&handed](const QString &asset) {
            handed.append(asset);
            return new QWidget;
        };
        TopicPathPages::game() = [&handed](const SubStrandGame &game, const QString &, const QString &) {
            handed.append(game.asset);
            return new QWidget;
        };
        // The scope guard restores the real makers even when a check returns early.
        const auto restoreMakers = qScopeGuard([] { TopicPathPages::resetForTesting(); });
        Navigator navigator;
        navigator.resize(520, 900);
        navigator.show();
        // The window must be exposed before clicks can land on its widgets.
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
        SnackBarHost *snacks = navigator.snackBars();

        QStringList open, locked;
        for (const QString subject : {"ICT", "Computing"})
            for (const CurriculumYear &y : outline(subjectInfoFor(subject).outlineAsset).years) {
                // Each year gets its own screen. It is pushed, its transition finished, and it is
                // waited on until its outline loads, before rows are looked up.
                auto *screen = new StrandSelectionScreen(subject, y.year, ama);
                navigator.push(screen);
                navigator.finishTransitions();
                QTRY_VERIFY(screen->isOutlineLoaded());
                for (const StrandSelectionScreen::PathItem &row : StrandSelectionScreen::flatten(y, subject, y.year)) {
                    // Only checks and games are tapped; lesson rows are passed over.
                    if (!row.assessment && !row.game) continue;
                    const QString id = row.game ? row.game->id : row.assessment->assessmentKey;
                    const QString shown = subject + " " + y.year + ": " + (row.game ? row.game->title : row.assessment->title) + " (" + id + ")";
                    // toCome counts the row's lessons whose file does not ship, and the row must
                    // be locked exactly when that count is above zero; locked state is read from
                    // the lock icon on the rail circle.
                    const int toCome = int(std::count_if(row.lessonIds.cbegin(), row.lessonIds.cend(), [&](const QString &l) { return !written.value(l); }));
                    RailRow *rail = screen->rowFor(id);
                    QVERIFY2(rail, qPrintable(shown + " is not on the path"));
                    const bool isLocked = rail->rail()->circle()->look().icon == "lock";
                    QVERIFY2(isLocked == (toCome > 0), qPrintable(shown + (isLocked ? " is locked" : " is open")));
                    // Clears snack bars and the handed list so each tap is judged on its own.
                    snacks->clearAll();
                    handed.clear();
                    QTest::mouseClick(rail->card(), Qt::LeftButton, {}, rail->card()->rect().center());
                    if (isLocked) {
                        // The wording depends on the count. One lesson gives "the lesson" and
                        // "Open the lesson". Three give "3 lessons" and "Open all 3 lessons", and
                        // the ending differs for a game and an assessment.
                        const QString lessons = toCome == 1 ? QStringLiteral("the lesson") : QString::number(toCome) + " lessons";
                        QVERIFY2(labelTexts(rail->card()).contains("Locked — open " + lessons + " above first"), qPrintable(shown));
                        QTRY_COMPARE(snacks->currentText(), "Open " + (toCome == 1 ? lessons : "all " + lessons) + " in this sub-strand "
                                                                + (row.game ? "to unlock this game." : "before taking the assessment."));
                        // A locked tap must hand nothing to the page makers.
                        QVERIFY(handed.isEmpty());
                        locked.append(shown);
                        continue;
                    }
                    // An open tap must hand over exactly one shipped asset. The pushed page is
                    // then popped and deferred deletes are flushed, so the next tap starts from
                    // this screen.
                    QTRY_COMPARE(handed.size(), 1);
                    QVERIFY2(!handed.first().isEmpty() && AssetBundle::contains(handed.first()), qPrintable(shown + " opens " + handed.first()));
                    navigator.finishTransitions();
                    navigator.pop();
                    navigator.finishTransitions();
                    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                    open.append(shown);
                }
                // Pops the year screen before the next year is pushed.
                navigator.pop();
                navigator.finishTransitions();
            }
        // Names a few rows whose state this pack fixes, so a miscount shows which side moved.
        QVERIFY2(open.contains("Computing Year 1: Data and CPU Check (comp_y1_s1_ss1_assessment)"), qPrintable(open.join(", ")));
        QVERIFY2(open.contains("Computing Year 1: Play: Bit Builder (comp_y1_bit_builder)"), qPrintable(open.join(", ")));
        QVERIFY2(locked.contains("ICT Year 3: 🎯 Mission Control (ict_y3_presentation_dtp_mission)"), qPrintable(locked.join(", ")));
        // 31 checks and the 36 games: 4 checks and 6 games open, the rest wait for their lessons.
        QCOMPARE(open.size(), 10);
        QCOMPARE(locked.size(), 57);
    }

    void assessmentsNamedByTheOutlinesShip()
    {
        QSet<QString> named;
        for (const QString subject : {"ICT", "Computing"})
            for (const CurriculumYear &y : outline(subjectInfoFor(subject).outlineAsset).years)
                for (const OutlineStrand &s : y.strands)
                    for (const OutlineSubStrand &sub : s.subStrands) {
                        // Each assessment a sub-strand names must read as an object. Its id must
                        // match the assessment key and its subStrand the sub-strand's title. It
                        // needs text title and contentStandard, an integer duration and four
                        // lists. Each practical-task and multiple-choice item needs integer points
                        // and a correct answer among its options.
                        if (!sub.assessment || sub.assessment->asset.isEmpty()) continue;
                        named.insert(sub.assessment->asset);
                        const ValueMap a = object(sub.assessment->asset);
                        QCOMPARE(a.value("id").toText(), sub.assessment->assessmentKey);
                        QCOMPARE(a.value("subStrand").toText(), sub.title);
                        for (const char *key : {"title", "contentStandard"}) QVERIFY(a.value(key).isText());
                        QVERIFY(a.value("durationMinutes").isInt());
                        for (const char *key : {"instructions", "practicalTasks", "multipleChoice", "theoryQuestions"}) QVERIFY(a.value(key).isList());
                        for (const char *key : {"practicalTasks", "multipleChoice"})
                            for (const Value &q : a.value(key).toList()) {
                                QVERIFY(q["points"].isInt());
                                QVERIFY(q["options"].toList().contains(q["correctAnswer"]));
                            }
                    }
        // Named and shipped assessments must match both ways.
        QCOMPARE(named, setUnder("assets/assessments/"));
    }

    void glossaryFilesHoldTextEntries()
    {
        // Exactly two glossary files, each a list of at least eight entries with text term,
        // category and definition.
        QCOMPARE(under("assets/glossary/"), QStringList({"assets/glossary/glossary.json", "assets/glossary/glossary_computing.json"}));
        for (const QString &path : under("assets/glossary/")) {
            const auto list = store::parseJson(text(path));
            QVERIFY(list && list->isList() && list->toList().size() >= 8);
            for (const Value &entry : list->toList())
                for (const char *key : {"term", "category", "definition"}) QVERIFY2(entry[key].isText(), qPrintable(path));
        }
    }

    void soundsAreShortPcmWaves()
    {
        QCOMPARE(under("assets/sounds/"), QStringList({"assets/sounds/correct.wav", "assets/sounds/gift.wav", "assets/sounds/levelup.wav",
                                                        "assets/sounds/pop.wav", "assets/sounds/reward.wav", "assets/sounds/wrong.wav"}));
        for (const QString &path : under("assets/sounds/")) {
            const QByteArray wav = AssetBundle::load(path);
            // RIFF at the start and WAVEfmt at byte 8 place the format chunk where the fixed
            // offsets below expect it.
            QVERIFY(wav.startsWith("RIFF") && wav.mid(8, 8) == "WAVEfmt ");
            QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 20), quint16(1));    // PCM
            QCOMPARE(qFromLittleEndian<quint16>(wav.constData() + 34), quint16(16));   // bits per sample
            // The rate sits at byte 24. The duration assumes one 16-bit channel after a 44-byte
            // header, so two bytes per sample: 8844 bytes at 22050 Hz give 8800 / 44100, about 0.2
            // s, inside the window.
            const quint32 rate = qFromLittleEndian<quint32>(wav.constData() + 24);
            const double seconds = double(wav.size() - 44) / (rate * 2);
            QVERIFY2(seconds > 0.03 && seconds < 1.0, qPrintable(path));
        }
    }

    void logoAndLegalPages()
    {
        // The logo must load, be square and carry an alpha channel; the two legal pages must hold
        // their titles.
        const QImage logo(AssetBundle::localFile("assets/images/logo.png"));
        QVERIFY(!logo.isNull());
        QCOMPARE(logo.width(), logo.height());
        QVERIFY(logo.hasAlphaChannel());
        QCOMPARE(under("assets/legal/"), QStringList({"assets/legal/privacy_policy.html", "assets/legal/terms_of_service.html"}));
        QVERIFY(text("assets/legal/privacy_policy.html").contains("<title>Privacy Policy</title>"));
        QVERIFY(text("assets/legal/terms_of_service.html").contains("<title>Terms of Service</title>"));
    }

    void progressLoadsForEverySubject()
    {
        TempStore store;
        // With an empty TempStore the loader still reports six subjects. The first has 8 lessons
        // available and the second 2, and ICT Year 1 starts at the pack's first lesson id.
        const auto all = runTask(SubjectProgressLoader::loadAll("Ama"));
        QVERIFY2(!all.failed(), qPrintable(all.error));
        QCOMPARE(all.value->size(), 6);
        QCOMPARE(all.value->first().second.available, 8);
        QCOMPARE(all.value->at(1).second.available, 2);
        const auto year1 = runTask(SubjectProgressLoader::indicatorsFor("ICT", "Year 1"));
        QCOMPARE(year1.value->first().id, "1.1.1.LI.1");
    }
};

// A full application is built here, since the path walk shows widgets.
QTEST_MAIN(TestSamplePack)
#include "tst_sample_pack.moc"
