// The window's drawing memory made ready before the first frame.
#include "platform/window_memory.h"

#include <QBackingStore>
#include <QImage>
#include <QTest>
#include <QWidget>

class TestWindowMemory : public QObject {
    Q_OBJECT
private slots:
    // The first frame draws into the memory made ready for it rather than making its own.
    void theFirstFrameDrawsIntoThePreparedMemory()
    {
        QWidget window;
        window.resize(320, 200);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, QColor(0x20, 0x60, 0xA0));
        window.setPalette(palette);
        window.setAutoFillBackground(true);

        // Called before show, so the backing store already exists at the window's size before any
        // frame is drawn.
        WindowMemory::prepare(&window);
        QBackingStore *store = window.backingStore();
        QVERIFY(store);
        QCOMPARE(store->size(), window.size());
        // Checks that the paint device is an image; the static_casts below rely on this.
        auto *image = dynamic_cast<QImage *>(store->paintDevice());
        QVERIFY(image);
        const uchar *prepared = image->constBits();

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_COMPARE(static_cast<QImage *>(store->paintDevice())->pixelColor(10, 10), QColor(0x20, 0x60, 0xA0));
        // The same pixel pointer after exposure means the first frame drew into the prepared
        // buffer instead of allocating another.
        QCOMPARE(static_cast<QImage *>(store->paintDevice())->constBits(), prepared);
    }

    void aChildWidgetIsLeftAlone()
    {
        QWidget window;
        auto *child = new QWidget(&window);
        WindowMemory::prepare(child);
        // For a child, prepare creates no native window, either for the child or for its parent.
        QVERIFY(!child->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!window.testAttribute(Qt::WA_WState_Created));
    }
};

QTEST_MAIN(TestWindowMemory)
#include "tst_window_memory.moc"
