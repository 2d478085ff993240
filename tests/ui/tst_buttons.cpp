// The button kit's two rules on presses and focus: a busy button that had the focus keeps it out of the
// content, and the second press of a double press reaches only the widget that took the first.
#include "support/page_host.h"
#include "ui/buttons.h"
#include "ui/navigator.h"

#include <QApplication>
#include <QLineEdit>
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
        QWidget window;
        auto *column = new QVBoxLayout(&window);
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
        window.show();
        QApplication::setActiveWindow(&window);
        QVERIFY(QTest::qWaitForWindowActive(&window));
        busy->setFocus();
        QCOMPARE(QApplication::focusWidget(), busy);
        busy->setEnabled(false);
        QVERIFY(!next->hasFocus());
        QVERIFY(!field->hasFocus());
        // Tab still walks on from an enabled button as ever.
        busy->setEnabled(true);
        next->setFocus();
        QTest::keyClick(next, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), field);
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
};

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
