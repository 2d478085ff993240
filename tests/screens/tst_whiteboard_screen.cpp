/*
 * Drives a WhiteboardScreen through real mouse clicks and drags, then checks its stroke lists,
 * button states and rendered pixels. Each test builds an OpenBoard, which pushes a new board onto
 * a PageHost navigator and lets it settle, so every button exists and the drawing area has its
 * final size before any input arrives. Small helpers find tool buttons by accessible name, replay
 * a press, move and release path, and trigger a menu entry by its text. The sharing tests install
 * RecordingShare through ShareService and fix the Clock, and cleanup resets both so the next test
 * starts with the default share and clock.
 */
#include "platform/share_service.h"
#include "screens/whiteboard_screen.h"
#include "support/page_host.h"
#include "support/popups.h"
#include "support/temp_store.h"
#include "support/widget_finders.h"
#include "ui/async.h"
#include "ui/clock.h"
#include "ui/dialog_content.h"
#include "ui/popup_overlay.h"

#include <QDir>
#include <QImage>
#include <QMenu>
#include <QSlider>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QToolButton>
#include <QTest>

using Tool = WhiteboardScreen::Tool;
using Background = WhiteboardScreen::Background;

namespace {

// Records every share and holds it open until released, as a share dialog would.
class RecordingShare : public SystemShare {
public:
    // The text and file paths of one share request, kept so a test can compare what the screen
    // handed over.
    struct Call {
        QString text;
        QStringList files;
    };
    QList<Call> calls;
    // When set, share throws ShareError after the call is recorded, so a failing share still adds
    // to the call count.
    bool fail = false;
    // share waits on this until a test calls complete, which keeps the screen in its sharing state
    // long enough to inspect it.
    OneShot released;

    // The call is appended before the throw or the wait, so calls counts every attempt; once
    // released, the outcome is always Shared.
    QCoro::Task<ShareOutcome> share(QWidget *, QString text, QStringList files) override
    {
        calls.append({text, files});
        if (fail) throw ShareError(QStringLiteral("no share facility"));
        co_await released;
        co_return ShareOutcome{ShareStatus::Shared, {}};
    }
};

// Returns the first tool button whose accessible name equals the text, or nullptr; callers use the
// result without a check, so the name must exist on the board.
QToolButton *action(WhiteboardScreen *board, const QString &tooltip)
{
    for (auto *button : board->findChildren<QToolButton *>())
        if (button->accessibleName() == tooltip) return button;
    return nullptr;
}

// Presses at the first point, moves through each later point in order and releases at the last, so
// the path needs at least one point; a two-point path gives exactly one move.
void drag(QWidget *board, const QList<QPoint> &path)
{
    QTest::mousePress(board, Qt::LeftButton, Qt::NoModifier, path.first());
    for (qsizetype i = 1; i < path.size(); ++i) QTest::mouseMove(board, path[i]);
    QTest::mouseRelease(board, Qt::LeftButton, Qt::NoModifier, path.last());
}

// QFAIL records the failure and returns from this helper only; the calling test then goes on with
// the tool unchanged.
void chooseFromMenu(QToolButton *button, const QString &label)
{
    for (QAction *item : button->menu()->actions())
        if (item->text() == label) return item->trigger();
    QFAIL(qPrintable("no menu item " + label));
}

// Pen ink at default black has grey 0, while the ruled lines (grey 224) and the white page (255)
// stay above the cut of 100.
bool isInk(QRgb pixel) { return qGray(pixel) < 100; }

// A whiteboard pushed on a shown navigator.
struct OpenBoard {
    // The host is shown at the given size and settled after the push, so drag coordinates land on
    // a laid-out drawing area.
    explicit OpenBoard(QSize size = QSize(1000, 700)) : host(size), board(new WhiteboardScreen)
    {
        host.navigator()->push(board);
        host.settle();
    }
    PageHost host;
    WhiteboardScreen *board;
};

} // namespace

class TestWhiteboardScreen : public QObject {
    Q_OBJECT
private slots:
    // Test mode sends the standard writable locations to test-only folders, which keeps the
    // exported pictures out of the user's real folders.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void cleanup()
    {
        ShareService::setSystemShareForTesting(nullptr);
        Clock::resetForTesting();
    }

    void aNewPageStartsEmptyWithABlackPen()
    {
        OpenBoard open;
        WhiteboardScreen *board = open.board;
        QVERIFY(!action(board, "Undo last stroke")->isEnabled());
        QVERIFY(!action(board, "Redo")->isEnabled());
        QVERIFY(!action(board, "Clear board")->isEnabled());
        QVERIFY(action(board, "Share as image")->isEnabled());
        QCOMPARE(board->tool(), Tool::Pen);
        QCOMPARE(board->colour(), QRgb(0xFF000000));
        QCOMPARE(board->penWidth(), 4.0);
        QCOMPARE(board->background(), Background::Blank);
        QVERIFY(action(board, "Pen")->isChecked());
    }

    // The first drag moves one pixel diagonally and stays under the threshold, so nothing is
    // drawn. In the second, the move to 51,50 is still under it and is dropped, the move to 80,50
    // passes it, and the stroke starts at the press point: 50,50 then 80,50 and 90,60.
    void aStrokeStartsAtThePressOnlyOnceTheDragPassesTheThreshold()
    {
        OpenBoard open;
        WhiteboardScreen *board = open.board;
        drag(board->board(), {{40, 40}, {41, 41}});
        QVERIFY2(board->strokes().isEmpty(), "a tap or a wobble leaves nothing");

        drag(board->board(), {{50, 50}, {51, 50}, {80, 50}, {90, 60}});
        QCOMPARE(board->strokes().size(), 1);
        const auto stroke = board->strokes().first();
        QCOMPARE(stroke.tool, Tool::Pen);
        QCOMPARE(stroke.points, (QList<QPointF>{{50, 50}, {80, 50}, {90, 60}}));
        QVERIFY(action(board, "Undo last stroke")->isEnabled());
        QVERIFY(action(board, "Clear board")->isEnabled());
    }

    // The move through 40,30 is discarded: a rectangle keeps only the press and release corners.
    // With the pen width of 4, the edges lie at x 10 and 110 and y 10 and 60, so the centre 60,35
    // and the points 6 pixels outside, 116,35 and 60,66, stay free of ink.
    void aRectangleDragMakesOneStrokeOfItsTwoCorners()
    {
        OpenBoard open;
        WhiteboardScreen *board = open.board;
        auto *shapes = action(board, "Shapes");
        QVERIFY(shapes);
        chooseFromMenu(shapes, "Rectangle");
        QCOMPARE(board->tool(), Tool::Rectangle);
        // The button's accessible name follows the chosen shape, so it must be looked up as
        // "Shapes" before a shape is picked.
        QCOMPARE(shapes->accessibleName(), QStringLiteral("Shape: Rectangle"));
        QVERIFY(shapes->isChecked());

        drag(board->board(), {{10, 10}, {40, 30}, {110, 60}});
        QCOMPARE(board->strokes().size(), 1);
        QCOMPARE(board->strokes().first().points, (QList<QPointF>{{10, 10}, {110, 60}}));

        const QImage image = board->renderBoard(1.0);
        QVERIFY(isInk(image.pixel(10, 35)));
        QVERIFY(isInk(image.pixel(110, 35)));
        QVERIFY(isInk(image.pixel(60, 10)));
        QVERIFY(isInk(image.pixel(60, 60)));
        QVERIFY(!isInk(image.pixel(60, 35)));   // outline only
        QVERIFY(!isInk(image.pixel(116, 35)));
        QVERIFY(!isInk(image.pixel(60, 66)));
    }

    // The pen stroke runs along y 64, which the later checks show is a ruled line, so erasing it
    // tests whether the line underneath survives.
    void theEraserIsSixTimesTheWidthAndTakesInkNotLines()
    {
        OpenBoard open;
        WhiteboardScreen *board = open.board;
        chooseFromMenu(board->findChild<QToolButton *>("backgroundMenu"), "Lined");
        QCOMPARE(board->background(), Background::Lined);
        drag(board->board(), {{20, 64}, {200, 64}});
        QVERIFY(isInk(board->renderBoard(1.0).pixel(100, 64)));

        board->findChild<QSlider *>("widthSlider")->setValue(6);
        QTest::mouseClick(action(board, "Eraser"), Qt::LeftButton);
        QCOMPARE(board->tool(), Tool::Eraser);
        drag(board->board(), {{20, 64}, {200, 64}});
        // The width is fixed when a stroke is made: the earlier pen stroke keeps 4 after the
        // slider moves to 6, and the eraser stroke gets 72.
        QCOMPARE(board->strokes().last().width, 72.0);
        QCOMPARE(board->strokes().first().width, 4.0);

        const QImage image = board->renderBoard(1.0);
        // Half of 72 is 36, so the eraser covers y 28 to 100; inside it, 100,50 turns back to
        // white, while the ruled lines at 32 and 64 stay grey because only ink is taken.
        QCOMPARE(image.pixel(100, 50), qRgb(255, 255, 255));
        QCOMPARE(image.pixel(100, 32), qRgb(0xE0, 0xE0, 0xE0));   // the ruled line under the ink survives
        QCOMPARE(image.pixel(100, 64), qRgb(0xE0, 0xE0, 0xE0));
    }

    // While the eraser is active, no colour dot is marked; tapping one both picks the colour and
    // switches back to the pen, and the pen and eraser buttons follow.
    void aColourTakenWhileErasingGoesBackToThePen()
    {
        OpenBoard open;
        WhiteboardScreen *board = open.board;
        QTest::mouseClick(action(board, "Eraser"), Qt::LeftButton);
        QVERIFY(board->findChild<QAbstractButton *>("colourDotBlack"));
        for (auto *dot : board->findChildren<QAbstractButton *>())
            if (dot->objectName().startsWith("colourDot")) QVERIFY2(!dot->property("marked").toBool(), "no colour is in use");
        QTest::mouseClick(board->findChild<QAbstractButton *>("colourDotBlue"), Qt::LeftButton);
        QCOMPARE(board->tool(), Tool::Pen);
        QCOMPARE(board->colour(), QRgb(0xFF1565C0));
        QVERIFY(board->findChild<QAbstractButton *>("colourDotBlue")->property("marked").toBool());
        QVERIFY(!board->findChild<QAbstractButton *>("colourDotBlack")->property("marked").toBool());
        QVERIFY(action(board, "Pen")->isChecked());
        QVERIFY(!action(board, "Eraser")->isChecked());
        drag(board->board(), {{30, 30}, {90, 30}});
        QCOMPARE(board->strokes().first().colour, QRgb(0xFF1565C0));
    }

    // Three strokes at y 20, 40 and 60; two undos take back 60 then 40, and redo restores 40,
    // leaving 60 as the only redoable stroke. The new stroke at 80 drops it, giving strokes at 20,
    // 40 and 80.
    void aNewStrokeAfterUndoDropsWhatCouldBeRedone()
    {
        OpenBoard open;
        WhiteboardScreen *board = open.board;
        for (int y : {20, 40, 60}) drag(board->board(), {{10, y}, {50, y}});
        QTest::mouseClick(action(board, "Undo last stroke"), Qt::LeftButton);
        QTest::mouseClick(action(board, "Undo last stroke"), Qt::LeftButton);
        QCOMPARE(board->strokes().size(), 1);
        QCOMPARE(board->redoStrokes().size(), 2);
        QVERIFY(action(board, "Redo")->isEnabled());
        QTest::mouseClick(action(board, "Redo"), Qt::LeftButton);
        QCOMPARE(board->strokes().last().points.first(), QPointF(10, 40));

        drag(board->board(), {{10, 80}, {50, 80}});
        QVERIFY(board->redoStrokes().isEmpty());
        QVERIFY(!action(board, "Redo")->isEnabled());
        QCOMPARE(board->strokes().size(), 3);
    }

    // Drawing after the first undo drops the stroke at 20 from redo, so before clearing there is
    // one stroke (y 40) and one redoable stroke (y 60); the final check shows that clearing
    // empties both.
    void clearingAsksFirst()
    {
        OpenBoard open;
        PageHost &host = open.host;
        WhiteboardScreen *board = open.board;
        drag(board->board(), {{10, 20}, {50, 20}});
        QTest::mouseClick(action(board, "Undo last stroke"), Qt::LeftButton);
        drag(board->board(), {{10, 40}, {50, 40}});
        drag(board->board(), {{10, 60}, {50, 60}});
        QTest::mouseClick(action(board, "Undo last stroke"), Qt::LeftButton);

        // Tapping outside the dialog, then Cancel: the drawing stays.
        QTest::mouseClick(action(board, "Clear board"), Qt::LeftButton);
        host.settle();
        QWidget *dialog = topPopupContent(*host.navigator(), Route::Kind::Dialog);
        QVERIFY(dialog);
        QVERIFY(labelTexts(dialog).contains("Clear the whole board?"));
        QVERIFY(labelTexts(dialog).contains("This removes everything you have written or drawn. This cannot be undone."));
        // The dialog content sits inside a PopupOverlay; walking up the parents finds it, so a
        // click at 5,5 lands on the overlay outside the dialog and dismisses it.
        QWidget *overlay = dialog;
        while (overlay && !qobject_cast<PopupOverlay *>(overlay)) overlay = overlay->parentWidget();
        QVERIFY(overlay);
        QTest::mouseClick(overlay, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        host.settle();
        QTRY_VERIFY(!topPopup(*host.navigator()));
        QCOMPARE(board->strokes().size(), 1);

        QTest::mouseClick(action(board, "Clear board"), Qt::LeftButton);
        host.settle();
        QVERIFY(clickButton(topPopupContent(*host.navigator(), Route::Kind::Dialog), "Cancel"));
        host.settle();
        QTRY_VERIFY(!topPopup(*host.navigator()));
        QCOMPARE(board->strokes().size(), 1);

        QTest::mouseClick(action(board, "Clear board"), Qt::LeftButton);
        host.settle();
        QVERIFY(clickButton(topPopupContent(*host.navigator(), Route::Kind::Dialog), "Clear everything"));
        // Waiting is needed because the board is cleared only after the dialog's answer arrives,
        // not during the click.
        QTRY_VERIFY(board->strokes().isEmpty());
        QVERIFY(board->redoStrokes().isEmpty());
        QVERIFY(!action(board, "Clear board")->isEnabled());
        QVERIFY(!action(board, "Redo")->isEnabled());
    }

    // Each background row states whether a horizontal ruled line and a vertical column line are
    // expected near the top-left corner.
    void anEmptyBoardExportsWhiteAtTwoAndAHalfTimes_data()
    {
        QTest::addColumn<QString>("background");
        QTest::addColumn<bool>("ruled");
        QTest::addColumn<bool>("columns");
        QTest::newRow("blank") << "Blank" << false << false;
        QTest::newRow("lined") << "Lined" << true << false;
        QTest::newRow("grid") << "Grid" << true << true;
    }
    // At the 2.5 export ratio, the image is the drawing area size times 2.5, rounded up. Image
    // pixel 80 maps back to layout pixel 32, where the first line sits; pixels 10 and 120 map to 4
    // and 48, which fall between lines and stay white.
    void anEmptyBoardExportsWhiteAtTwoAndAHalfTimes()
    {
        QFETCH(QString, background);
        QFETCH(bool, ruled);
        QFETCH(bool, columns);
        OpenBoard open(QSize(400, 500));
        WhiteboardScreen *board = open.board;
        chooseFromMenu(board->findChild<QToolButton *>("backgroundMenu"), background);
        const QSize size = board->board()->size();
        const QImage image = board->renderBoard(WhiteboardScreen::kExportRatio);
        QCOMPARE(image.size(), QSize(qCeil(size.width() * 2.5), qCeil(size.height() * 2.5)));
        const QRgb white = qRgb(255, 255, 255), grey = qRgb(0xE0, 0xE0, 0xE0);
        QCOMPARE(image.pixel(10, 10), white);
        QCOMPARE(image.pixel(10, 80), ruled ? grey : white);      // y = 32 layout pixels
        QCOMPARE(image.pixel(80, 10), columns ? grey : white);    // x = 32
        QCOMPARE(image.pixel(10, 120), white);
    }

    // The expected path combines the picture folder with the fixed clock milliseconds; removing it
    // first means its later presence comes from this share.
    void sharingExportsOnceWhilePressedAgain()
    {
        TempStore store;
        auto facility = std::make_shared<RecordingShare>();
        ShareService::setSystemShareForTesting(facility);
        Clock::setNowForTesting(QDateTime::fromMSecsSinceEpoch(1760000000123));
        OpenBoard open(QSize(400, 500));
        WhiteboardScreen *board = open.board;
        const QString expected = ShareService::pictureFolder() + "/whiteboard_1760000000123.png";
        QFile::remove(expected);

        QToolButton *share = action(board, "Share as image");
        QTest::mouseClick(share, Qt::LeftButton);
        QTRY_COMPARE(facility->calls.size(), 1);
        QVERIFY(board->isSharing());
        QVERIFY(!share->isEnabled());
        QCOMPARE(board->findChild<QStackedWidget *>()->currentWidget()->objectName(), QStringLiteral("shareProgress"));
        // Both a mouse click and an invoked click reach the button while the share is pending, and
        // the call count staying at 1 shows neither starts a second export.
        QTest::mouseClick(share, Qt::LeftButton);
        QMetaObject::invokeMethod(share, "click");
        QCoreApplication::processEvents();
        QCOMPARE(facility->calls.size(), 1);

        QCOMPARE(facility->calls.first().text, QStringLiteral("Whiteboard from Korvani"));
        QCOMPARE(facility->calls.first().files, QStringList{expected});
        // The picture is read while the share is still pending, so it must already be fully
        // written before the share facility is called.
        const QImage picture(expected);
        const QSize size = board->board()->size();
        QCOMPARE(picture.size(), QSize(qCeil(size.width() * 2.5), qCeil(size.height() * 2.5)));
        QCOMPARE(picture.pixel(5, 5), qRgb(255, 255, 255));

        facility->released.complete();
        QTRY_VERIFY(!board->isSharing());
        QVERIFY(share->isEnabled());
        QVERIFY2(QFile::exists(expected), "the picture stays after the share");
        QFile::remove(expected);
    }

    // A throwing share facility ends the sharing state and re-enables the button without showing
    // any popup; the exported files named in the call are removed afterwards.
    void aFailedShareGivesTheActionBack()
    {
        auto facility = std::make_shared<RecordingShare>();
        facility->fail = true;
        ShareService::setSystemShareForTesting(facility);
        OpenBoard open;
        PageHost &host = open.host;
        WhiteboardScreen *board = open.board;
        QTest::mouseClick(action(board, "Share as image"), Qt::LeftButton);
        QTRY_COMPARE(facility->calls.size(), 1);
        QTRY_VERIFY(!board->isSharing());
        QVERIFY(action(board, "Share as image")->isEnabled());
        QVERIFY(!topPopup(*host.navigator()));
        for (const QString &file : facility->calls.first().files) QFile::remove(file);
    }
};

QTEST_MAIN(TestWhiteboardScreen)
#include "tst_whiteboard_screen.moc"
