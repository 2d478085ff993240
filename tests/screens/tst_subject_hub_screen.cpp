/*
 * Tests the subject hub (SubjectSelectionScreen) against a temporary asset tree that initTestCase
 * builds once: curriculum outlines with generated lesson files, plus sound files. init fixes the
 * clock and swaps in a fake sound player, and cleanup resets every service that was touched. Each
 * test opens a TempStore and seeds it with quiz records, last-opened, review-schedule and streak
 * entries, or today's lucky-dip claim. It then builds a Host, which pushes a hub into a Navigator
 * and shows it, and checks the cards, grids, popups and scrolling that result. Most tests claim
 * today's lucky dip first, because the luckyDip test shows that an unclaimed dip opens a sheet on
 * load.
 */
#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "helpers/subject_catalog.h"
#include "screens/basic_computing_home_screen.h"
#include "screens/class_selection_screen.h"
#include "screens/lesson_screen.h"
#include "screens/simulation_screen.h"
#include "screens/certificate_view_screen.h"
#include "screens/subject_hub_screen.h"
#include "widgets/certificate_card.h"
#include "services/certificate_service.h"
#include "services/daily_quest_service.h"
#include "services/game_progress_service.h"
#include "services/lucky_dip_service.h"
#include "services/review_service.h"
#include "services/sound_service.h"
#include "services/streak_service.h"
#include "services/xp_service.h"
#include "support/fake_sound_player.h"
#include "support/motion.h"
#include "support/popups.h"
#include "support/quiz_records.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "ui/pull_to_refresh.h"
#include "ui/scroll_controller.h"
#include "ui/widget_key.h"
#include "widgets/confetti_burst.h"
#include "widgets/continue_learning_card.h"
#include "widgets/hub_cards.h"
#include "widgets/hub_greeting_card.h"
#include "widgets/hub_grid.h"
#include "widgets/streak_chip.h"

#include <QHelpEvent>
#include <QLabel>
#include <QTextDocument>
#include <QToolTip>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <QTest>

namespace {
// Student name used for every per-student store key and service call in these tests.
const QString kAma = QStringLiteral("Ama");

void write(const QString &path, const QByteArray &bytes)
{
    // Parent directories are created first, so nested asset paths can be written in one call.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // An open failure or a short write aborts the whole test run, not just the current test.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) qFatal("cannot write %s", qPrintable(path));
}

// An outline of one year whose lessons are `prefix`1 … `prefix`n, each with a shipped lesson file.
QByteArray outline(const QString &assets, const QString &prefix, int lessons)
{
    QByteArray list;
    for (int i = 1; i <= lessons; ++i) {
        const QByteArray id = (prefix + QString::number(i)).toUtf8();
        // Every generated lesson also gets a file of its own whose content is an empty JSON
        // object.
        write(assets + "/content/" + id + ".json", "{}");
        // A comma is added only before the second and later entries. For example, prefix "c" with
        // 2 lessons gives {"id":"c1",…},{"id":"c2",…}.
        list += QByteArray(list.isEmpty() ? "" : ",") + "{\"id\":\"" + id + "\",\"title\":\"Lesson " + id
            + "\",\"asset\":\"assets/content/" + id + ".json\"}";
    }
    // All lessons go into one learning-indicator array under a single "Year 1" strand; with 0
    // lessons that array is empty.
    return R"({"years":[{"year":"Year 1","strands":[{"title":"S","subStrands":[{"title":"SS","learningOutcomes":[{"id":"o","title":"o","contentStandards":[{"id":"c","title":"c","learningIndicators":[)"
        + list + "]}]}]}]}]}]}";
}

void complete(const QString &lessonId, bool mastered = false)
{
    // Writes a quiz record marked completed; mastered is false unless it is asked for.
    putQuizRecord(kAma, lessonId, ValueMap{{"completed", true}, {"mastered", mastered}});
}

void claimLuckyDipToday()
{
    // The key depends on Clock::today(), so it matches the hub only while the clock fixed in init
    // is in force.
    Store::put(LuckyDipService::claimedKey(kAma, Clock::today()), true);
}

QFrame *card(const SubjectSelectionScreen *hub, const QString &subject)
{
    // Cards are told apart by their "subject" property, not by any text; nullptr is returned when
    // no card matches.
    for (QFrame *c : hub->findChildren<QFrame *>("subjectCard"))
        if (c->property("subject").toString() == subject) return c;
    return nullptr;
}

QString lineOf(const SubjectSelectionScreen *hub, const QString &subject)
{
    const QLabel *line = card(hub, subject)->findChild<QLabel *>("subjectProgressLine");
    // A progress line hidden within its card reads as an empty string, so tests can compare it
    // like any other text.
    return line->isVisibleTo(card(hub, subject)) ? line->text() : QString();
}

// The tooltip the widget shows when the pointer rests on it.
QString shownToolTip(QWidget *w)
{
    // Any tooltip left from earlier is hidden first, so the wait below can only be satisfied by
    // this widget's tooltip.
    QToolTip::hideText();
    // The help event is sent at local point (2,2) with the matching global position, as a pointer
    // resting there would produce.
    QHelpEvent event(QEvent::ToolTip, QPoint(2, 2), w->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(w, &event);
    // Returns an empty string if no tooltip appears within 2000 ms.
    if (!QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000)) return {};
    return QToolTip::text();
}

// What a tooltip reads as once Qt has guessed whether it is markup, as the tooltip itself guesses.
QString readAs(const QString &tip)
{
    QTextDocument document;
    // Markup detection follows Qt::mightBeRichText. If "<b>x</b>" were taken as markup it would
    // read "x", so an escaped tooltip reads back exactly as the original text.
    if (Qt::mightBeRichText(tip)) document.setHtml(tip);
    else document.setPlainText(tip);
    return document.toPlainText();
}

// Among all push buttons, shown or not.
QPushButton *buttonNamed(const QWidget *w, const QString &text) { return buttonWithText<QPushButton>(w, text, Among::All); }

struct Host {
    // Sized, shown and holding the hub as its only pushed page.
    Navigator navigator;
    // Points at the hub that was pushed.
    SubjectSelectionScreen *hub = nullptr;
    // Defaults: 1000 by 800, no external scroll controller, no tour keys.
    explicit Host(int width = 1000, ScrollController *controller = nullptr, const HubTourKeys &keys = {}, int height = 800)
    {
        navigator.resize(width, height);
        hub = new SubjectSelectionScreen(kAma, controller, keys);
        navigator.push(hub);
        navigator.show();
        // Transitions are finished so the hub is the settled current page before the test touches
        // it.
        navigator.finishTransitions();
        QVERIFY(QTest::qWaitForWindowExposed(&navigator));
    }
};
} // namespace

// The one Mathematics lesson mastered and its review retained: the next load certifies the subject.
void masterMathematicsWithReadyReviews()
{
    // The dip is claimed so that the certificate dialog is the only popup the hub opens.
    claimLuckyDipToday();
    complete("m1", true);
    // One review item for m1, with intervalIndex 3 and one attempt answered right.
    // notReadyReviewsGiveNoCertificate differs by using intervalIndex 2 with 4 of 5 right.
    Store::put(ReviewService::scheduleKey(kAma),
               ValueMap{{"m1::q", ValueMap{{"lessonId", "m1"}, {"intervalIndex", 3}, {"attempts", 1}, {"correctAnswers", 1},
                                           {"lastCorrect", true}}}});
}

class TestSubjectHubScreen : public QObject {
    Q_OBJECT
    MotionSetting m_still{true};
    // Holds the asset tree for the whole test case; QTemporaryDir removes it when the test object
    // is destroyed.
    QTemporaryDir m_root;

private slots:
    void initTestCase()
    {
        const QString assets = m_root.filePath("assets");
        // ICT and Computing get 12 lessons each and Mathematics 1, so a single mastered
        // Mathematics lesson covers that subject's whole curriculum.
        write(assets + "/curriculum/ict_curriculum.json", outline(assets, "i", 12));
        write(assets + "/curriculum/computing_curriculum.json", outline(assets, "c", 12));
        write(assets + "/curriculum/mathematics_curriculum.json", outline(assets, "m", 1));
        for (const QString name : {"general_science", "social_studies", "english_language"})
            write(assets + "/curriculum/" + name + "_curriculum.json", outline(assets, name.left(2), 0));
        // The files hold only four bytes; the tests check only the file name handed to the player.
        for (const char *sound : {"gift", "levelup"}) write(assets + "/sounds/" + sound + ".wav", "RIFF");
        AssetBundle::setDirectoryForTesting(assets);
    }
    void init()
    {
        // A fixed moment keeps Clock::today(), and every key or day count built from it, the same
        // in every test.
        Clock::setNowForTesting(QDateTime(QDate(2024, 5, 10), QTime(10, 0)));
        FakeSoundPlayer::made().clear();
        // Every player the sound service makes from here on is a FakeSoundPlayer, which made()
        // lists for inspection.
        SoundService::setPlayerFactoryForTesting([] { return new FakeSoundPlayer; });
    }
    void cleanup()
    {
        Clock::resetForTesting();
        SubjectProgressLoader::resetForTesting();
        ReviewService::resetForTesting();
        XpService::resetForTesting();
        DailyQuestService::resetForTesting();
        // An empty function restores the service's default random source after luckyDip replaced
        // it.
        LuckyDipService::setRandomSourceForTesting({});
        // Players that still exist are deleted through data(); clearing the list is left to the
        // next init.
        for (const auto &player : FakeSoundPlayer::made()) delete player.data();
        SoundService::resetForTesting();
    }

    void gridColumns_data()
    {
        // Per these rows, above 900 gives 4 columns, 561–900 gives 3, 380–560 gives 2, and below
        // 380 gives 1 with a shorter 210 tile; maxColumns 2 caps the count.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("maxColumns");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("tileHeight");
        QTest::newRow("901") << 901 << 0 << 4 << 230;
        QTest::newRow("900") << 900 << 0 << 3 << 230;
        QTest::newRow("561") << 561 << 0 << 3 << 230;
        QTest::newRow("560") << 560 << 0 << 2 << 230;
        QTest::newRow("380") << 380 << 0 << 2 << 230;
        QTest::newRow("379") << 379 << 0 << 1 << 210;
        QTest::newRow("featured at 1100") << 1100 << 2 << 2 << 230;
        QTest::newRow("featured at 300") << 300 << 2 << 1 << 210;
    }
    void gridColumns()
    {
        QFETCH(int, width);
        QFETCH(int, maxColumns);
        QFETCH(int, columns);
        QFETCH(int, tileHeight);
        HubGrid grid(maxColumns);
        for (int i = 0; i < 6; ++i) grid.addTile(new QWidget);
        // Sized to its own heightForWidth, so the grid has exactly the height its layout asks for.
        grid.resize(width, grid.heightForWidth(width));
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QCOMPARE(grid.columns(), columns);
        // Ceiling division of 6 tiles. With 4 columns, (6+3)/4 = 2 rows, so the expected height is
        // 2·230 + 1·14 = 474.
        const int rows = (6 + columns - 1) / columns;
        QCOMPARE(grid.heightForWidth(width), rows * tileHeight + (rows - 1) * 14);
        const QRect first = grid.tiles()[0]->geometry();
        QCOMPARE(first.height(), tileHeight);
        // The 14-pixel gap lies between columns, or between rows when there is a single column.
        QCOMPARE(grid.tiles()[1]->geometry().topLeft(), columns == 1 ? QPoint(0, tileHeight + 14) : QPoint(first.width() + 14, 0));
        // The last tile of the first row must end within `columns` pixels of the right edge. At
        // width 901 with 4 columns its right edge must lie between 896 and 900.
        QVERIFY(grid.tiles()[columns - 1]->geometry().right() <= width - 1);
        QVERIFY(grid.tiles()[columns - 1]->geometry().right() >= width - columns - 1);
    }

    void progressLine_data()
    {
        // The percentage is rounded: 5/12 is 41.67, shown as 42, and 1/8 is 12.5, shown as 13.
        // With nothing completed the line reads "N lessons · Start", even for N = 0.
        QTest::addColumn<int>("available");
        QTest::addColumn<int>("completed");
        QTest::addColumn<QString>("line");
        QTest::newRow("nothing done") << 12 << 0 << "12 lessons · Start";
        QTest::newRow("5 of 12") << 12 << 5 << "42% · 5/12 lessons";
        QTest::newRow("half rounds up") << 8 << 1 << "13% · 1/8 lessons";
        QTest::newRow("no lessons") << 0 << 0 << "0 lessons · Start";
    }
    void progressLine()
    {
        QFETCH(int, available);
        QFETCH(int, completed);
        QFETCH(QString, line);
        // The third and fourth fields of SubjectProgress are left at 0 and empty, since only
        // available and completed are under test.
        QCOMPARE(hubcards::ModernSubjectCard::progressLine(SubjectProgress{available, completed, 0, {}}), line);
    }

    void cardsShowTheLoadedProgressAndTheGridsFollowTheWidth()
    {
        TempStore store;
        claimLuckyDipToday();
        // Five of Computing's twelve lessons are completed, while ICT stays untouched.
        for (int i = 1; i <= 5; ++i) complete(QStringLiteral("c%1").arg(i));
        Host host(1000);
        // Progress loads after the hub is shown, so the checks wait for progressLoaded().
        QTRY_VERIFY(host.hub->progressLoaded());
        QCOMPARE(lineOf(host.hub, "ICT"), "12 lessons · Start");
        QCOMPARE(lineOf(host.hub, "Computing"), "42% · 5/12 lessons");
        QCOMPARE(lineOf(host.hub, "Social Studies"), "0 lessons · Start");
        // The bar shows the completed share times 1000: qRound(5/12·1000) = qRound(416.67) = 417.
        QCOMPARE(card(host.hub, "Computing")->findChild<QProgressBar *>()->value(), qRound(5.0 / 12 * 1000));
        QCOMPARE(card(host.hub, "Social Studies")->findChild<QProgressBar *>()->value(), 0);
        QVERIFY(host.hub->featuredGrid()->isAncestorOf(card(host.hub, "ICT")));
        QVERIFY(host.hub->subjectsGrid()->isAncestorOf(card(host.hub, "English Language")));

        // The grids take the width of the content column.
        QCOMPARE(host.hub->featuredGrid()->columns(), 2);
        // At 1000 the subjects grid has 4 columns, while the featured grid stays at its cap of 2.
        QCOMPARE(host.hub->subjectsGrid()->columns(), 4);
        host.navigator.resize(700, 800);
        // QTRY is needed because the grids pick up the new width only after the resize has been
        // processed.
        QTRY_COMPARE(host.hub->subjectsGrid()->columns(), 3);
        QCOMPARE(host.hub->featuredGrid()->columns(), 2);
        host.navigator.resize(400, 800);
        QTRY_COMPARE(host.hub->subjectsGrid()->columns(), 1);
        QCOMPARE(host.hub->featuredGrid()->columns(), 1);
        // In a single column the tiles take the shorter 210 height.
        QCOMPARE(host.hub->subjectsGrid()->tiles()[0]->height(), 210);
        // Four subjects, the basic-school track and the code playground, one per row.
        QTRY_COMPARE(host.hub->subjectsGrid()->height(), 6 * 210 + 5 * 14);
    }

    void aSubjectCardOpensItsYearPickerAndTheHubReloadsAfterwards()
    {
        TempStore store;
        claimLuckyDipToday();
        Store::put(QString::fromLatin1(StoreKeys::kCurrentStudentName), kAma);
        Host host(1000);
        QTRY_VERIFY(host.hub->progressLoaded());
        // With no last-opened record, the continue card finishes loading but stays hidden.
        QTRY_VERIFY(host.hub->continueCard()->isLoaded());
        QVERIFY(host.hub->continueCard()->isHidden());

        // The click goes to the card's parent, at its centre, which is the widget that receives
        // the tap.
        QWidget *tap = card(host.hub, "Computing")->parentWidget();
        QTest::mouseClick(tap, Qt::LeftButton, {}, tap->rect().center());
        QTRY_VERIFY(qobject_cast<ClassSelectionScreen *>(host.navigator.currentPage()));
        QCOMPARE(static_cast<ClassSelectionScreen *>(host.navigator.currentPage())->subject(), QStringLiteral("Computing"));

        // What happened behind the year picker shows once it is closed.
        complete("c1");
        // Written while the year picker is on top, so only a reload after the pop can show this
        // record.
        Store::put(lastOpenedKey(), ValueMap{{"subject", "Computing"}, {"year", "Year 1"}, {"lessonId", "c1"},
                                             {"title", "Lesson c1"}, {"asset", "assets/content/c1.json"}});
        // The push transition is finished first, so the pop starts from a settled stack.
        host.navigator.finishTransitions();
        host.navigator.pop();
        host.navigator.finishTransitions();
        // One of twelve lessons is 8.33%, shown as 8%.
        QTRY_COMPARE(lineOf(host.hub, "Computing"), QStringLiteral("8% · 1/12 lessons"));
        QTRY_VERIFY(host.hub->continueCard()->isVisibleTo(host.hub));
        QCOMPARE(host.hub->continueCard()->resume()->asset, QStringLiteral("assets/content/c1.json"));
    }

    void pullAndF5LoadTheProgressAgain()
    {
        TempStore store;
        claimLuckyDipToday();
        Host host(1000);
        QTRY_VERIFY(host.hub->progressLoaded());
        QCOMPARE(lineOf(host.hub, "ICT"), "12 lessons · Start");

        complete("i1");
        // F5 reloads the progress without any scrolling.
        QTest::keyClick(host.hub, Qt::Key_F5);
        QTRY_COMPARE(lineOf(host.hub, "ICT"), "8% · 1/12 lessons");
        // Waiting for the refresh to end keeps the drags below from starting during a reload.
        QTRY_VERIFY(!host.hub->pullToRefresh()->isRefreshing());

        // A short drag is not a pull; one past the trigger is.
        complete("i2");
        QWidget *viewport = host.hub->scrollArea()->viewport();
        // The press happens at (300,300), the pointer moves down in 10-pixel steps, and the
        // release comes at the full distance.
        const auto drag = [&](int distance) {
            QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(300, 300));
            for (int d = 10; d <= distance; d += 10) QTest::mouseMove(viewport, QPoint(300, 300 + d));
            QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(300, 300 + distance));
        };
        // Falls 10 pixels short of PullToRefresh::kTrigger. The ICT line must keep its old value
        // even though i2 is now completed.
        drag(PullToRefresh::kTrigger - 10);
        QVERIFY(!host.hub->pullToRefresh()->isRefreshing());
        QCOMPARE(lineOf(host.hub, "ICT"), "8% · 1/12 lessons");
        // Goes 40 pixels past the trigger; 2/12 is 16.67%, shown as 17%.
        drag(PullToRefresh::kTrigger + 40);
        QTRY_COMPARE(lineOf(host.hub, "ICT"), "17% · 2/12 lessons");
    }

    void aMasteredSubjectWithReadyReviewsIsCertifiedOnce()
    {
        TempStore store;
        masterMathematicsWithReadyReviews();
        Host host(1000);
        // The certificate dialog opens on the first load, with no user action.
        QTRY_VERIFY(topPopup(host.navigator));
        const QWidget *dialog = topPopup(host.navigator)->widget();
        QVERIFY(labelTexts(dialog).contains("Certificate earned! 🎓"));
        QVERIFY(labelTexts(dialog).contains("You've mastered the entire Mathematics curriculum and passed its delayed retention "
                                            "reviews. Your certificate is ready to view and share."));
        QVERIFY(!host.hub->confetti()->particles().isEmpty());
        // The load has also stored the certificate itself, exactly one, for Mathematics.
        QCOMPARE(CertificateService::read(kAma).size(), 1);
        QCOMPARE(CertificateService::read(kAma).first().subject, "Mathematics");

        buttonNamed(dialog, "Later")->click();
        QTRY_VERIFY(!topPopup(host.navigator));
        // A reload after the dialog is closed must neither reopen it nor add a second certificate.
        QTest::keyClick(host.hub, Qt::Key_F5);
        QTRY_VERIFY(!host.hub->pullToRefresh()->isRefreshing());
        QVERIFY(!topPopup(host.navigator));
        QCOMPARE(CertificateService::read(kAma).size(), 1);
    }

    void theNewCertificateOpensFromItsDialog()
    {
        TempStore store;
        masterMathematicsWithReadyReviews();
        Host host(1000);
        QTRY_VERIFY(topPopup(host.navigator));
        buttonNamed(topPopup(host.navigator)->widget(), "View certificate")->click();
        QTRY_VERIFY(qobject_cast<CertificateViewScreen *>(host.navigator.currentPage()));
        host.navigator.finishTransitions();
        auto *view = qobject_cast<CertificateViewScreen *>(host.navigator.currentPage());
        const CertificateRecord record = CertificateService::read(kAma).first();
        QCOMPARE(view->card()->lines()[4], QStringLiteral("Mathematics curriculum"));
        QVERIFY(view->card()->lines()[6].endsWith(record.certificateId));
    }

    void notReadyReviewsGiveNoCertificate()
    {
        TempStore store;
        claimLuckyDipToday();
        complete("m1", true);
        // 4 of 5 review answers right is enough; a retained share below the scheduled items is not.
        Store::put(ReviewService::scheduleKey(kAma),
                   ValueMap{{"m1::q", ValueMap{{"lessonId", "m1"}, {"intervalIndex", 2}, {"attempts", 5}, {"correctAnswers", 4},
                                               {"lastCorrect", true}}}});
        Host host(1000);
        QTRY_VERIFY(host.hub->progressLoaded());
        // Waiting for the refresh to end makes the missing popup a result of the check, not of
        // loading still being in progress.
        QTRY_VERIFY(!host.hub->pullToRefresh()->isRefreshing());
        QVERIFY(!topPopup(host.navigator));
        QVERIFY(CertificateService::read(kAma).isEmpty());
    }

    void luckyDip_data()
    {
        QTest::addColumn<QString>("lastSubject");   // empty: no lesson ever opened
        QTest::addColumn<QString>("credited");
        // With no lesson ever opened, the prize goes to ICT; otherwise it goes to the subject of
        // the last-opened lesson.
        QTest::newRow("no lesson opened yet") << QString() << "ICT";
        QTest::newRow("subject of the last lesson") << "Computing" << "Computing";
    }
    void luckyDip()
    {
        QFETCH(QString, lastSubject);
        QFETCH(QString, credited);
        TempStore store;
        Store::put(StoreKeys::kCurrentStudentName, kAma);
        // The last-opened record is written only when the row names a subject.
        if (!lastSubject.isEmpty())
            Store::put(lastOpenedKey(), ValueMap{{"subject", lastSubject}, {"year", "Year 1"}, {"title", "L"}, {"asset", "assets/x.json"}});
        // Draw 0: the first prize of the table.
        LuckyDipService::setRandomSourceForTesting([](int) { return 0; });
        // The expected prize is computed from the same draw the random source will return, and it
        // must be an XP prize.
        const LuckyDipReward prize = LuckyDipService::prizeForDraw(0);
        QCOMPARE(prize.kind, LuckyDipKind::xp);
        Host host(1000);
        // The dip shows as a bottom sheet, not as a dialog.
        QTRY_VERIFY(topPopup(host.navigator) && topPopup(host.navigator)->kind() == Route::Kind::BottomSheet);
        const QWidget *sheet = topPopup(host.navigator)->widget();
        QVERIFY(labelTexts(sheet).contains("Today's lucky dip!"));
        QVERIFY(labelTexts(sheet).contains(prize.label()));
        // The XP lands on the credited subject's notifier for Ama, so the other subject stays
        // untouched.
        QCOMPARE(XpService::notifierFor(credited, kAma)->value(), prize.amount);
        QTRY_VERIFY(!FakeSoundPlayer::made().isEmpty());
        // The last player made was given the gift sound.
        QVERIFY(FakeSoundPlayer::made().last()->file().toString().endsWith("gift.wav"));

        buttonNamed(sheet, "Nice!")->click();
        QTRY_VERIFY(!topPopup(host.navigator));
        // Once the sheet closes, the greeting shows the new XP total.
        QTRY_COMPARE(host.hub->greetingCard()->xpText(), QStringLiteral("%1 XP").arg(prize.amount));

        // Once a day: a second hub offers nothing.
        Host again(1000);
        QTRY_VERIFY(again.hub->progressLoaded());
        // Events are allowed to run once, so a sheet that was going to open has had the chance to
        // do so.
        QTest::qWait(0);
        QVERIFY(!topPopup(again.navigator));
    }

    void greetingShowsNameLevelAndPoints()
    {
        TempStore store;
        claimLuckyDipToday();
        {
            Host host(1000);
            GreetingCard *greeting = host.hub->greetingCard();
            QCOMPARE(greeting->greeting(), "Hi, Ama");
            QCOMPARE(greeting->levelText(), "Level 1 · Novice");
            QCOMPARE(greeting->xpText(), "0 XP");
            QCOMPARE(greeting->levelProgress(), 0.0);
            QVERIFY(!greeting->streakChip()->isVisibleTo(greeting));
        }
        // Totals are summed over subjects: 250 + 100 = 350.
        XpService::add("ICT", 250, kAma);
        XpService::add("Mathematics", 100, kAma);
        Host host(1000);
        QCOMPARE(host.hub->totalXp(), 350);
        QCOMPARE(host.hub->greetingCard()->levelText(), "Level 2 · Novice");
        QCOMPARE(host.hub->greetingCard()->xpText(), "350 XP");
        QCOMPARE(host.hub->greetingCard()->levelProgress(), 0.833);
    }

    void aLongNameIsCutToOneLine()
    {
        TempStore store;
        // The name is "ama" followed by 60 lowercase w's, too long for a 420-wide card.
        GreetingCard greeting("ama " + QString(60, 'w'), 0);
        greeting.resize(420, 252);
        greeting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&greeting));
        const QLabel *name = greeting.findChild<QLabel *>("greetingName");
        // Eliding happens after layout, so the check waits for the ellipsis (U+2026) to appear.
        QTRY_VERIFY(name->text().endsWith(QChar(0x2026)));
        QVERIFY(name->text().startsWith("Hi, Ama W"));
        // greeting() capitalises each word of the name: "ama" becomes "Ama", and 60 w's become "W"
        // followed by 59 w's.
        QCOMPARE(greeting.greeting(), "Hi, Ama " + QString("W") + QString(59, 'w'));
    }

    // A lesson title and a student name that look like markup show in their tooltips exactly as written:
    // the image they name is never loaded.
    void tooltipsShowOutsideTextAsWritten()
    {
        TempStore store;
        claimLuckyDipToday();
        const QString image = m_root.filePath("private.png");
        // A real image file exists at the path the markup names.
        QImage(4, 4, QImage::Format_RGB32).save(image);
        const QString markup = QStringLiteral("<b>x</b><img src=\"%1\">").arg(image);
        Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "i2"}, {"title", markup},
                                             {"asset", "assets/content/i2.json"}});
        Host host(1000);
        QTRY_VERIFY(host.hub->continueCard()->isVisibleTo(host.hub));
        QLabel *title = nullptr;
        // The title label is taken to be the continue-card label that contains "Year 1".
        for (QLabel *label : host.hub->continueCard()->findChildren<QLabel *>())
            if (label->text().contains("Year 1")) title = label;
        QVERIFY(title);
        // The tooltip joins subject, year and title with " · ". Reading back the raw markup shows
        // the title was not treated as markup.
        QCOMPARE(readAs(shownToolTip(title)), "ICT · Year 1 · " + markup);

        // Only a name too long for its line carries a tooltip.
        const QString name = markup + " Ama " + QString(60, 'w');
        GreetingCard greeting(name, 0);
        greeting.resize(420, 252);
        greeting.show();
        QVERIFY(QTest::qWaitForWindowExposed(&greeting));
        QLabel *shortened = greeting.findChild<QLabel *>("greetingName");
        QTRY_VERIFY(shortened->text().endsWith(QChar(0x2026)));
        // The tooltip carries the name exactly as given, markup included, after "Hi, ".
        QCOMPARE(readAs(shownToolTip(shortened)), "Hi, " + name);
        // The tooltip is hidden so it cannot be picked up by later tests.
        QToolTip::hideText();
    }

    void streakChip_data()
    {
        // Per these rows, a streak last active today shows without a freeze offer, yesterday's
        // shows with one, and one from two days ago hides the chip.
        QTest::addColumn<int>("lastActive");   // days ago
        QTest::addColumn<bool>("visible");
        QTest::addColumn<bool>("offersFreeze");
        QTest::newRow("active today") << 0 << true << false;
        QTest::newRow("last active yesterday") << 1 << true << true;
        QTest::newRow("two days ago: no streak") << 2 << false << false;
    }
    void streakChip()
    {
        QFETCH(int, lastActive);
        QFETCH(bool, visible);
        QFETCH(bool, offersFreeze);
        TempStore store;
        // The streak is 4 (best 6), with its last active day set the given number of days before
        // the fixed today.
        Store::put(StreakService::keyFor(kAma), ValueMap{{"current", 4}, {"best", 6}, {"lastDay", Clock::today() - lastActive}});
        Navigator navigator;
        navigator.resize(600, 600);
        // A bare page carries the chip, so no hub or lucky-dip sheet is involved.
        auto *page = new QWidget;
        auto *chip = new StreakChip(kAma, page);
        chip->move(20, 20);
        navigator.push(page);
        navigator.show();
        navigator.finishTransitions();
        QCOMPARE(chip->isVisibleTo(page), visible);
        QCOMPARE(chip->offersFreeze(), offersFreeze);
        if (!visible) return;
        QCOMPARE(chip->countText(), "4");
        QTest::mouseClick(chip, Qt::LeftButton);
        QTest::qWait(0);
        // A click opens a popup only when a freeze is on offer.
        QCOMPARE(topPopup(navigator) != nullptr, offersFreeze);
    }

    void freezeSheetTexts()
    {
        // A freeze costs 15 points. A balance of exactly 15 is enough, and that balance is shown
        // in the text.
        QWidget *affordable = StreakChip::makeFreezeSheet(4, 15);
        QCOMPARE(labelTexts(affordable), (QStringList{"Protect your streak?",
                                                      "Spend 15 game points to keep your 4-day streak alive today.\n\nYour balance: 15 points."}));
        QVERIFY(buttonNamed(affordable, "Use freeze") && buttonNamed(affordable, "Not now"));
        // The sheets are made without a parent, so the test deletes them itself.
        delete affordable;
        // One point short, the sheet explains the shortfall and offers only "Not now".
        QWidget *tooLow = StreakChip::makeFreezeSheet(4, 14);
        QCOMPARE(labelTexts(tooLow), (QStringList{"Protect your streak?",
                                                  "A streak freeze costs 15 game points, but you only have 14. Play a review game to earn more!"}));
        QVERIFY(!buttonNamed(tooLow, "Use freeze"));
        QVERIFY(buttonNamed(tooLow, "Not now"));
        delete tooLow;
    }

    void freezeSpendsPointsAndKeepsTheStreak_data()
    {
        QTest::addColumn<int>("balance");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("balanceAfter");
        QTest::addColumn<int>("streakAfter");
        // Per these rows, using the freeze spends 15 points and turns the streak of 4 into 5;
        // declining leaves both unchanged.
        QTest::newRow("use freeze with 15") << 15 << "Use freeze" << 0 << 5;
        QTest::newRow("not now with 15") << 15 << "Not now" << 15 << 4;
        QTest::newRow("too low with 14") << 14 << "Not now" << 14 << 4;
    }
    void freezeSpendsPointsAndKeepsTheStreak()
    {
        QFETCH(int, balance);
        QFETCH(QString, button);
        QFETCH(int, balanceAfter);
        QFETCH(int, streakAfter);
        TempStore store;
        claimLuckyDipToday();
        // The streak was last active yesterday, which is the case where the chip offers a freeze.
        Store::put(StreakService::keyFor(kAma), ValueMap{{"current", 4}, {"best", 4}, {"lastDay", Clock::today() - 1}});
        // QCoro::waitFor blocks until the bonus points have been credited, so the hub loads with
        // the balance in place.
        QCoro::waitFor(GameProgressService::creditBonusPoints(kAma, balance));
        Host host(1000);
        StreakChip *chip = host.hub->greetingCard()->streakChip();
        QVERIFY(chip->isVisibleTo(host.hub));
        QTest::mouseClick(chip, Qt::LeftButton);
        QTRY_VERIFY(topPopup(host.navigator));
        buttonNamed(topPopup(host.navigator)->widget(), button)->click();
        QTRY_VERIFY(!topPopup(host.navigator));
        QTRY_COMPARE(GameProgressService::read(kAma).pointsBalance, balanceAfter);
        QTRY_COMPARE(StreakService::read(kAma).current, streakAfter);
        // The freeze counts as used exactly when the streak reached 5. That marks today active, so
        // no freeze is offered any longer.
        const bool used = streakAfter == 5;
        QCOMPARE(StreakService::read(kAma).activeToday, used);
        QCOMPARE(chip->offersFreeze(), !used);
        QCOMPARE(chip->countText(), QString::number(streakAfter));
    }

    void titleBarExpandsAtTheTopOnly()
    {
        TempStore store;
        claimLuckyDipToday();
        // A height of only 450 leaves the page long enough to scroll.
        Host host(1000, nullptr, {}, 450);
        // At the top the title bar is at its full expanded height.
        QCOMPARE(host.hub->titleBarExtent(), SubjectSelectionScreen::kExpandedHeight);
        QScrollBar *bar = host.hub->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 400);
        bar->setValue(100);
        // Scrolled by 100, the bar has shrunk to 152.
        QCOMPARE(host.hub->titleBarExtent(), 152);
        bar->setValue(400);
        // By 400 it has shrunk to the pinned height and stays at the top of the hub.
        QCOMPARE(host.hub->titleBarExtent(), SubjectSelectionScreen::kTitleBarHeight);
        QCOMPARE(host.hub->findChild<QWidget *>("hubTitleBar")->geometry().top(), 0);
        QCOMPARE(host.hub->findChild<QWidget *>("hubTitleBar")->height(), SubjectSelectionScreen::kTitleBarHeight);
        QVERIFY(labelTexts(host.hub).contains("Korvani Learn"));
    }

    // Part way up, the greeting passes under the pinned title: nothing of it shows through the bar.
    void theGreetingScrollsUnderTheTitleBar_data()
    {
        QTest::addColumn<int>("offset");
        QTest::newRow("level panel under the title") << 110;
        QTest::newRow("greeting line under the title") << 40;
    }
    void theGreetingScrollsUnderTheTitleBar()
    {
        QFETCH(int, offset);
        TempStore store;
        claimLuckyDipToday();
        Host host(1000, nullptr, {}, 450);
        QScrollBar *bar = host.hub->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 400);
        // The scroll offset puts the named part of the greeting right under the title bar.
        bar->setValue(offset);
        const QRect title = host.hub->findChild<QWidget *>("hubTitleBar")->geometry();
        // The title area is captured, then again after every greeting part is hidden. Equal images
        // mean no part of the greeting showed inside the title rectangle.
        const QImage shown = host.hub->grab(title).toImage();
        for (QWidget *part : host.hub->findChild<QWidget *>("greetingCard")->findChildren<QWidget *>()) part->setVisible(false);
        QCOMPARE(host.hub->grab(title).toImage(), shown);
    }

    void scrollControllerCanBeHandedOver()
    {
        TempStore store;
        claimLuckyDipToday();
        Host host(1000, nullptr, {}, 450);
        // A QPointer shows whether the hub's own controller is destroyed when it is replaced.
        QPointer<ScrollController> own = host.hub->scrollController();
        QVERIFY(own && own->hasClients());
        ScrollController given;
        host.hub->setScrollController(&given);
        // Handing over a controller deletes the one the hub made for itself.
        QVERIFY(own.isNull());
        QVERIFY(given.hasClients());
        QScrollBar *bar = host.hub->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 300);
        bar->setValue(300);
        QCOMPARE(given.offset(), 300);
        given.animateTo(0, 350);   // animations are off: at once
        QCOMPARE(bar->value(), 0);
        // Deleting the hub detaches it, so the external controller is left with no clients.
        delete host.hub;
        QVERIFY(!given.hasClients());
    }

    void tourKeysFindTheirTargets()
    {
        TempStore store;
        claimLuckyDipToday();
        WidgetKey featured, all, guided, playground;
        HubTourKeys keys;
        keys.featuredHeading = &featured;
        keys.allSubjectsHeading = &all;
        keys.guidedLearningBanner = &guided;
        keys.codePlaygroundCard = &playground;
        // Each WidgetKey set in HubTourKeys is bound, as the hub is built, to the widget it names.
        Host host(1000, nullptr, keys);
        QCOMPARE(playground.widget(), host.hub->codePlaygroundCard());
        QCOMPARE(static_cast<QLabel *>(featured.widget())->text(), "Featured technology");
        QCOMPARE(static_cast<QLabel *>(all.widget())->text(), "All subjects");
        QVERIFY(host.hub->isAncestorOf(featured.widget()));
        QVERIFY(host.hub->isAncestorOf(guided.widget()));
        QVERIFY(labelTexts(guided.widget()).contains("Guided Learning"));
        QVERIFY(labelTexts(host.hub).contains("Exam Center"));
        QVERIFY(labelTexts(host.hub).contains("COMING SOON"));
    }

    // The last two cards of "All subjects" open the basic-school track and the playground; both are extra
    // cards, so "Just play".
    void theExtraCardsOpenTheirPages()
    {
        TempStore store;
        claimLuckyDipToday();
        Host host(1000);
        QWidget *playground = host.hub->codePlaygroundCard();
        const auto tiles = host.hub->subjectsGrid()->tiles();
        // The six tiles are the four subjects, the basic-school card and the playground card.
        QCOMPARE(tiles.size(), 6);
        QVERIFY(tiles.last()->isAncestorOf(playground));
        QWidget *basic = host.hub->findChild<QWidget *>("basicCard");
        QVERIFY(tiles.at(4)->isAncestorOf(basic));
        QCOMPARE(labelTexts(basic), (QStringList{"BASIC", "Just play"}));
        QTest::mouseClick(basic, Qt::LeftButton, {}, basic->rect().center());
        // The page is checked right after the click, without waiting.
        QVERIFY(qobject_cast<BasicComputingHomeScreen *>(host.navigator.currentPage()));
        host.navigator.pop();
        host.navigator.finishTransitions();
        QCOMPARE(labelTexts(playground), (QStringList{"Code Playground", "Just play"}));
        QTest::mouseClick(playground, Qt::LeftButton, {}, playground->rect().center());
        auto *page = qobject_cast<SimulationScreen *>(host.navigator.currentPage());
        QVERIFY(page);
        // The playground opens a SimulationScreen on the bundled HTML file.
        QCOMPARE(page->file(), QStringLiteral("assets/simulations/code_playground.html"));
        QCOMPARE(page->title(), QStringLiteral("Code Playground"));
    }

    void continueButtonFollowsTheCardAndResumes()
    {
        TempStore store;
        claimLuckyDipToday();
        {
            // Nothing to resume: no button however far the page goes, and the short bottom gap.
            Host host(1000, nullptr, {}, 450);
            // With nothing to resume, the hub uses the shorter gap at the bottom of the page.
            QCOMPARE(host.hub->bottomGap(), SubjectSelectionScreen::kBottomGap);
            QScrollBar *bar = host.hub->scrollArea()->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 600);
            bar->setValue(bar->maximum());
            QVERIFY(host.hub->continueButton()->isHidden());
        }
        const ValueMap record{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "i2"}, {"title", "Lesson i2"},
                              {"asset", "assets/content/i2.json"}};
        Store::put(lastOpenedKey(), record);
        Host host(1000, nullptr, {}, 450);
        // With a last-opened record, the larger gap applies.
        QCOMPARE(host.hub->bottomGap(), SubjectSelectionScreen::kBottomGapWithResume);
        QTRY_VERIFY(host.hub->continueCard()->isVisibleTo(host.hub));
        QScrollBar *bar = host.hub->scrollArea()->verticalScrollBar();
        QTRY_VERIFY(bar->maximum() > 600);
        QVERIFY(host.hub->continueButton()->isHidden());
        // Shown once the card's bottom edge has gone up under the 56-high title bar, and not a pixel before.
        const int cardBottom = host.hub->continueCard()->mapTo(host.hub, QPoint(0, host.hub->continueCard()->height())).y();
        // One pixel before the card's bottom passes under the bar, the button must still be
        // hidden; at exactly that offset it shows.
        bar->setValue(cardBottom - SubjectSelectionScreen::kTitleBarHeight - 1);
        QVERIFY(host.hub->continueButton()->isHidden());
        bar->setValue(cardBottom - SubjectSelectionScreen::kTitleBarHeight);
        QVERIFY(host.hub->continueButton()->isVisible());
        QCOMPARE(host.hub->continueButton()->text(), QStringLiteral("Continue learning"));
        // Scrolling back to the top hides the button again.
        bar->setValue(0);
        QVERIFY(host.hub->continueButton()->isHidden());
        bar->setValue(bar->maximum());

        QTest::mouseClick(host.hub->continueButton(), Qt::LeftButton);
        // Clicking opens the lesson at once, using the record's asset.
        auto *lesson = qobject_cast<LessonScreen *>(host.navigator.currentPage());
        QVERIFY(lesson);
        QCOMPARE(lesson->assetPath(), QStringLiteral("assets/content/i2.json"));
        // The button goes straight in: the last-opened record is the topic path's to write.
        QCOMPARE(Store::get(lastOpenedKey()).toMap(), record);

        // Whatever was opened meanwhile is what the hub offers afterwards.
        complete("i2");
        Store::put(lastOpenedKey(), ValueMap{{"subject", "ICT"}, {"year", "Year 1"}, {"lessonId", "i3"}, {"title", "Lesson i3"},
                                             {"asset", "assets/content/i3.json"}});
        host.navigator.finishTransitions();
        host.navigator.pop();
        host.navigator.finishTransitions();
        // The reload after the pop shows the completed lesson and the newer record.
        QTRY_COMPARE(lineOf(host.hub, "ICT"), QStringLiteral("8% · 1/12 lessons"));
        QTRY_COMPARE(host.hub->continueCard()->resume()->asset, QStringLiteral("assets/content/i3.json"));
        QVERIFY(host.hub->continueButton()->isVisible());
        QTest::mouseClick(host.hub->continueButton(), Qt::LeftButton);
        lesson = qobject_cast<LessonScreen *>(host.navigator.currentPage());
        QVERIFY(lesson);
        QCOMPARE(lesson->assetPath(), QStringLiteral("assets/content/i3.json"));
    }

    // The playground's icon wiggles once, when it is first drawn (not while it is out of sight), and
    // stands still when motion is reduced.
    void theExtraCardIconWigglesOnceWhenFirstDrawn()
    {
        TempStore store;
        claimLuckyDipToday();
        // Each setting gets its own fresh hub, so the first pass cannot affect the second.
        for (const bool reduced : {false, true}) {
            m_still.set(reduced);
            Host host(1000);
            QWidget *icon = host.hub->codePlaygroundCard()->findChild<QWidget *>("extraCardIcon");
            QVERIFY(icon);
            // Far down the page at first: not drawn, so not wiggling yet.
            QVERIFY(icon->visibleRegion().isEmpty());
            QVERIFY(!icon->findChild<QVariantAnimation *>());
            QScrollBar *bar = host.hub->scrollArea()->verticalScrollBar();
            QTRY_VERIFY(bar->maximum() > 0);
            // Scrolling to the bottom brings the icon into view.
            bar->setValue(bar->maximum());
            if (reduced) {
                // grab() forces a paint; with reduced motion, even a paint starts no animation.
                icon->grab();
                QVERIFY(!icon->findChild<QVariantAnimation *>());
                continue;
            }
            // The animation must appear and then be gone, which means it ran and was removed.
            QTRY_VERIFY(icon->findChild<QVariantAnimation *>());
            QTRY_VERIFY(!icon->findChild<QVariantAnimation *>());
            icon->grab();
            QVERIFY(!icon->findChild<QVariantAnimation *>());   // once only
        }
        // Motion is set back to reduced for the tests that follow.
        m_still.set(true);
    }
};

QTEST_MAIN(TestSubjectHubScreen)
#include "tst_subject_hub_screen.moc"
