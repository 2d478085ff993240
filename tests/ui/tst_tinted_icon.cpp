// A tinted icon is the icon's shape in one colour: what the icon shows inside its shape (a calculator's
// display and keys, a monitor's screen, a book's spine) must stay see-through, or it is lost in the tint.

#include "helpers/subject_catalog.h"
#include "ui/tinted_icon.h"

#include <QDir>
#include <QImage>
#include <QTest>

namespace {
constexpr int kSize = 96;

QImage tinted(const QString &resource, const QColor &colour)
{
    return tintedIcon(QIcon(resource), kSize, colour).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A point of the icon's 24-unit drawing, on the picture.
int alphaAt(const QImage &image, QPointF point)
{
    const double scale = image.width() / 24.0;
    return image.pixelColor(int(point.x() * scale), int(point.y() * scale)).alpha();
}
} // namespace

class TestTintedIcon : public QObject {
    Q_OBJECT
private slots:
    // Each subject's icon keeps a see-through detail inside its shape, in the subject's colour and in white
    // (the hub's extra cards).
    void subjectIconsKeepTheirDetails_data()
    {
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QPointF>("detail");
        QTest::addColumn<QPointF>("shape");
        const auto icon = [](const QString &subject) { return subjectInfoFor(subject).icon; };
        QTest::newRow("Mathematics: the calculator's display") << icon("Mathematics") << QPointF(12, 6.5) << QPointF(5, 12);
        QTest::newRow("Mathematics: a key") << icon("Mathematics") << QPointF(8, 12.5) << QPointF(10, 15);
        QTest::newRow("ICT: the monitor's screen") << icon("ICT") << QPointF(12, 9.5) << QPointF(3, 9.5);
        QTest::newRow("Social Studies: the globe between its lines") << icon("Social Studies") << QPointF(6, 9.7) << QPointF(12, 2.9);
        QTest::newRow("Computing: the chip's core") << icon("Computing") << QPointF(12, 12) << QPointF(7, 7.5);
        QTest::newRow("General Science: the flask's level") << icon("General Science") << QPointF(12, 17.5) << QPointF(12, 20.8);
        QTest::newRow("English Language: between the pages") << icon("English Language") << QPointF(12, 12) << QPointF(6, 12);
        QTest::newRow("BASIC: the book's spine") << basicHubCard().icon << QPointF(7.75, 12) << QPointF(16, 18);
        QTest::newRow("BASIC: the book's star") << basicHubCard().icon << QPointF(13.5, 10.5) << QPointF(17.5, 5);
    }
    void subjectIconsKeepTheirDetails()
    {
        QFETCH(QString, icon);
        QFETCH(QPointF, detail);
        QFETCH(QPointF, shape);
        for (const QColor &colour : {QColor(0xE65100), QColor(Qt::white)}) {
            const QImage image = tinted(icon, colour);
            QVERIFY2(!image.isNull(), qPrintable(icon));
            QVERIFY2(alphaAt(image, shape) > 200, qPrintable(QStringLiteral("%1: the shape is not drawn").arg(icon)));
            QCOMPARE(alphaAt(image, detail), 0);
        }
    }

    // No icon of the set draws a detail in a light colour: the tint would paint it over like the rest.
    void noIconDrawsLightDetails()
    {
        const QStringList icons = QDir(QStringLiteral(":/icons")).entryList({QStringLiteral("*.svg")});
        QVERIFY(icons.size() > 100);
        for (const QString &name : icons) {
            const QImage image = QIcon(QStringLiteral(":/icons/") + name).pixmap(kSize, kSize).toImage().convertToFormat(QImage::Format_ARGB32);
            int light = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    if (c.alpha() > 200 && c.lightness() > 128) ++light;
                }
            QVERIFY2(light == 0, qPrintable(QStringLiteral("%1: %2 light pixels").arg(name).arg(light)));
        }
    }
};

QTEST_MAIN(TestTintedIcon)
#include "tst_tinted_icon.moc"
