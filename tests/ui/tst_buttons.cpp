// The button kit's two rules on presses and focus: a busy button that had the focus keeps it out of the
// content, and the second press of a double press reaches only the widget that took the first.
#include "support/animation_clock.h"
#include "support/page_host.h"
#include "ui/buttons.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QWindow>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A page with `button` at its top left.
QWidget *pageWith(QAbstractButton *button)
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->addWidget(button, 0, Qt::AlignLeft);
    column->addStretch(1);
    return page;
}

} // namespace

class TestButtons : public QObject {
    Q_OBJECT
private slots:
    void aBusyButtonKeepsTheFocusOutOfTheContent_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("filled") << 0;
        QTest::newRow("text") << 1;
        QTest::newRow("icon") << 2;
    }
    void aBusyButtonKeepsTheFocusOutOfTheContent()
    {
        QFETCH(int, kind);
        PageHost host;
        host.navigator()->push(new QWidget);
        QWidget *beneath = host.navigator()->currentPage();
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        QAbstractButton *busy = kind == 0   ? static_cast<QAbstractButton *>(new FilledButton(QStringLiteral("Upload")))
                                : kind == 1 ? static_cast<QAbstractButton *>(new TextButton(QStringLiteral("Upload")))
                                            : new IconButton(QStringLiteral(":/icons/upload.svg"), QStringLiteral("Upload"));
        busy->setFocusPolicy(Qt::StrongFocus);
        auto *next = new TextButton(QStringLiteral("Count this one"));
        next->setFocusPolicy(Qt::StrongFocus);
        auto *field = new QLineEdit(QStringLiteral("name"));
        column->addWidget(busy);
        column->addWidget(next);
        column->addWidget(field);
        host.navigator()->push(page);
        host.settle();
        host.window()->show();
        QApplication::setActiveWindow(host.window());
        QVERIFY(QTest::qWaitForWindowActive(host.window()));
        busy->setFocus();
        QCOMPARE(QApplication::focusWidget(), busy);
        busy->setEnabled(false);
        QVERIFY(!next->hasFocus());
        QVERIFY(!field->hasFocus());
        // Tab still walks on from an enabled button as ever.
        busy->setEnabled(true);
        QCOMPARE(QApplication::focusWidget(), busy);
        next->setFocus();
        QTest::keyClick(next, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
        // While the button is busy, Escape still reaches the page and goes back.
        busy->setFocus();
        busy->setEnabled(false);
        QTest::keyClick(host.window()->windowHandle(), Qt::Key_Escape);
        host.settle();
        QTRY_COMPARE(host.navigator()->currentPage(), beneath);
    }

    // Two quick taps as a mouse sends them (the second marked as a double click's) on a card whose label
    // leaves presses to it: the card takes both. The same where the page that holds it slides in and has not
    // reached there yet: the first tap goes to the card once the slide is over, and so does the second.
    void twoQuickTapsOnACardBothReachIt_data()
    {
        QTest::addColumn<bool>("sliding");
        QTest::newRow("the page in place") << false;
        QTest::newRow("the page sliding in") << true;
    }
    void twoQuickTapsOnACardBothReachIt()
    {
        QFETCH(bool, sliding);
        struct Card : QWidget {
            int presses = 0;
            void mousePressEvent(QMouseEvent *) override { ++presses; }
        };
        PageHost host;
        host.navigator()->push(new QWidget);
        host.settle();
        QVERIFY(QTest::qWaitForWindowExposed(host.window()));
        auto *card = new Card;
        card->setFixedSize(200, 80);
        auto *inside = new QVBoxLayout(card);
        inside->addWidget(new QLabel(QStringLiteral("Year 1")));
        auto *page = new QWidget;
        (new QVBoxLayout(page))->addWidget(card, 0, Qt::AlignRight | Qt::AlignTop);
        MotionSetting motion(!sliding);
        AnimationClock clock;
        host.navigator()->push(page);
        page->layout()->activate();
        // Where the card stands once the page is in.
        const QPointF at = host.navigator()->mapTo(host.window(), card->geometry().center());
        if (sliding) {
            clock.pass(Navigator::kPageTransitionMs / 3);   // about a third of the page still to come
            QVERIFY(host.navigator()->isTransitioning());
            QCOMPARE(host.window()->childAt(at.toPoint()), page);
        }
        QWindow *window = host.window()->windowHandle();
        const QPointF global = host.window()->mapToGlobal(at);
        int stamp = 100000;
        for (int tap = 0; tap < 2; ++tap) {
            qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, stamp += 20);
            qt_handleMouseEvent(window, at, global, {}, Qt::LeftButton, QEvent::MouseButtonRelease, {}, stamp += 20);
        }
        QCoreApplication::processEvents();
        QVERIFY2(card->presses >= 2, qPrintable(QString::number(card->presses)));
    }

    // The first press closes the page on top; the second, at the same place, meets the page beneath.
    void theSecondPressOfADoublePressStaysWithThePageItClosed()
    {
        PageHost host;
        auto *beneath = new TextButton(QStringLiteral("About"));
        QSignalSpy opened(beneath, &QAbstractButton::clicked);
        host.navigator()->push(pageWith(beneath));
        host.settle();
        auto *close = new TextButton(QStringLiteral("About"));   // the same size, so at the same place
        QWidget *top = pageWith(close);
        QObject::connect(close, &QAbstractButton::clicked, top, [top] { closeRouteOf(top); });
        host.navigator()->push(top);
        host.settle();
        QCOMPARE(close->mapTo(host.window(), QPoint()), beneath->mapTo(host.window(), QPoint()));
        const QPoint at = close->mapTo(host.window(), close->rect().center());
        QTest::mouseDClick(host.window()->windowHandle(), Qt::LeftButton, {}, at);
        host.settle();
        QCOMPARE(host.navigator()->currentPage(), beneath->parentWidget());
        QCOMPARE(opened.size(), 0);
        // A double press on a button that stays is its own to take, and a press after the gesture goes on.
        QTest::mouseDClick(host.window()->windowHandle(), Qt::LeftButton, {}, at);
        QVERIFY(opened.size() >= 1);
        const qsizetype before = opened.size();
        QTest::mouseClick(host.window()->windowHandle(), Qt::LeftButton, {}, at);
        QCOMPARE(opened.size(), before + 1);
    }

    // The same with animations on, as a student meets it: the second press comes while the page it closed
    // slides away, the button beneath already under the pointer. It is never pressed, whether the second press
    // comes from Qt Test's double click or press by press as a mouse sends them.
    void aDoublePressDuringTheSlideNeverPressesThePageBeneath_data()
    {
        QTest::addColumn<bool>("pressByPress");
        QTest::newRow("double click") << false;
        QTest::newRow("press by press") << true;
    }
    void aDoublePressDuringTheSlideNeverPressesThePageBeneath()
    {
        QFETCH(bool, pressByPress);
        PageHost host;
        auto *beneath = new TextButton(QStringLiteral("About"));
        QSignalSpy pressed(beneath, &QAbstractButton::pressed);
        host.navigator()->push(pageWith(beneath));
        host.settle();
        auto *close = new TextButton(QStringLiteral("About"));
        QWidget *top = pageWith(close);
        QObject::connect(close, &QAbstractButton::clicked, top, [top] { closeRouteOf(top); });
        host.navigator()->push(top);
        host.settle();
        QVERIFY(QTest::qWaitForWindowExposed(host.window()));
        MotionSetting moving(false);
        AnimationClock clock;
        QWindow *window = host.window()->windowHandle();
        const QPoint at = close->mapTo(host.window(), close->rect().center());
        QCOMPARE(host.window()->childAt(at), close);
        if (pressByPress) {
            const QPointF global = host.window()->mapToGlobal(QPointF(at));
            int stamp = 200000;
            qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, stamp += 20);
            qt_handleMouseEvent(window, at, global, {}, Qt::LeftButton, QEvent::MouseButtonRelease, {}, stamp += 20);
            QVERIFY(host.navigator()->isTransitioning());
            clock.pass(16);
            qt_handleMouseEvent(window, at, global, Qt::LeftButton, Qt::LeftButton, QEvent::MouseButtonPress, {}, stamp += 20);
            qt_handleMouseEvent(window, at, global, {}, Qt::LeftButton, QEvent::MouseButtonRelease, {}, stamp += 20);
        } else {
            QTest::mouseDClick(window, Qt::LeftButton, {}, at);
        }
        clock.pass(Navigator::kPageTransitionMs);
        host.settle();
        QCOMPARE(host.navigator()->currentPage(), beneath->parentWidget());
        QCOMPARE(pressed.size(), 0);
        // The next press is the student's own again.
        QTest::mouseClick(window, Qt::LeftButton, {}, at);
        QCOMPARE(pressed.size(), 1);
    }
};

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
