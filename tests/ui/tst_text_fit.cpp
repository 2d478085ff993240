// Titles in less room than they need: cut with an ellipsis at a word's end where that keeps most of them, and
// a bar title allowed two lines wraps at a smaller size before it is cut.
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/text_elide.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTextLayout>

namespace {
const QChar kEllipsis(0x2026);

QString kept(const QString &shown)
{
    return shown.endsWith(kEllipsis) ? shown.chopped(1) : shown;
}
} // namespace

class TestTextFit : public QObject {
    Q_OBJECT
private slots:
    void cleanup()
    {
        qApp->setStyleSheet(QString());
        resetThemePreferencesForTesting();
    }

    void aLineIsCutAtAWordsEnd_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("room");   // the text whose width the line has
        QTest::addColumn<QString>("shown");
        QTest::newRow("fits") << "Flip the bits" << "Flip the bits" << "Flip the bits";
        QTest::newRow("cut between words") << "Flip the bits in a memory cell" << "Flip the bits in a memor" << "Flip the bits in a…";
        QTest::newRow("a long last word") << "Flip the extraordinarilylongword" << "Flip the extraordinarily" << "";
        QTest::newRow("one word") << "Uncharacteristically" << "Uncharacter" << "";
    }
    // A word's end where it keeps two thirds or more of what fits; otherwise the cut between characters, its
    // ellipsis always there.
    void aLineIsCutAtAWordsEnd()
    {
        QFETCH(QString, text);
        QFETCH(QString, room);
        QFETCH(QString, shown);
        const QFontMetrics metrics(QApplication::font());
        const int width = metrics.horizontalAdvance(room) + 1;
        const QString line = elideLine(text, metrics, width);
        QVERIFY(metrics.horizontalAdvance(line) <= width);
        if (!shown.isEmpty()) {
            QCOMPARE(line, shown);
            return;
        }
        QVERIFY2(line.endsWith(kEllipsis), qPrintable(line));
        QVERIFY(text.startsWith(kept(line)));
        QVERIFY2(kept(line).size() >= room.size() - 3, qPrintable(line));
    }

    // An activity's bar: one line, cut with an ellipsis at a word's end, never a bare cut.
    void anActivityTitleEndsInAnEllipsis()
    {
        viewTheme().applyToApplication(1.3);
        QWidget page;
        auto *bar = new AppBar(QStringLiteral("Flip the bits in a memory cell"), &page);
        bar->setTitleElided(true);
        bar->addIconAction(QStringLiteral("close"), QStringLiteral("Close activity"));
        page.resize(300, AppBar::kHeight);
        bar->resize(page.size());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *title = bar->findChild<QLabel *>(QStringLiteral("appBarTitle"));
        QTRY_VERIFY(title->text().endsWith(kEllipsis));
        QVERIFY2(!title->text().contains(u'\n'), qPrintable(title->text()));
        const QString part = kept(title->text()).trimmed();
        QVERIFY2(QStringLiteral("Flip the bits in a memory cell").startsWith(part + u' '), qPrintable(title->text()));
        QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) <= title->width());
    }

    // A lesson's bar at the smallest window and Extra large text: the title takes a smaller size and wraps
    // rather than showing its first letters; where it fits, it stays whole at the bar's size on one line.
    void aTwoLineTitleWrapsBeforeItIsCut()
    {
        viewTheme().applyToApplication(1.3);
        for (const int width : {170, 500}) {
            QWidget page;
            auto *bar = new AppBar(QStringLiteral("SHS ICT Lesson"), &page);
            bar->setTitleElided(true, 2);
            page.resize(width, AppBar::kHeight);
            bar->resize(page.size());
            page.show();
            QVERIFY(QTest::qWaitForWindowExposed(&page));
            auto *title = bar->findChild<QLabel *>(QStringLiteral("appBarTitle"));
            QTRY_COMPARE(title->text(), QStringLiteral("SHS ICT Lesson"));
            const QFont full = Typography::font(AppTheme::kAppBarTitleSize, AppTheme::kAppBarTitleWeight);
            if (width > 300) {
                QVERIFY(!title->wordWrap());
                continue;
            }
            QVERIFY(title->wordWrap());
            QVERIFY(title->font().pixelSize() < full.pixelSize());
            QVERIFY(title->heightForWidth(title->width()) <= AppBar::kHeight);
        }
    }

    // The topic path's bar at Extra large in a narrow window: the title over its subtitle takes two smaller lines
    // and keeps its subject and year, rather than showing "Topics -…"; title and subtitle stay inside the bar.
    void aTwoLineTitleOverASubtitleWrapsBeforeItIsCut()
    {
        // The text size itself, which the bar measures its sizes in, not only the style sheet's.
        struct ExtraLarge {
            ExtraLarge() { TextScale::setPlatformScaleForTesting(1.3); }
            ~ExtraLarge() { TextScale::setPlatformScaleForTesting(std::nullopt); }
        } extraLarge;
        viewTheme().applyToApplication(TextScale::effective());
        QWidget page;
        const QString full = QStringLiteral("Topics - ICT Year 1");
        auto *bar = new AppBar(full, &page);
        bar->setSubtitle(QStringLiteral("Hi, Ama"));
        bar->setTitleElided(true, 2);
        page.resize(220, AppBar::kHeight);
        bar->resize(page.size());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *title = bar->findChild<QLabel *>(QStringLiteral("appBarTitle"));
        auto *subtitle = bar->findChild<QLabel *>(QStringLiteral("appBarSubtitle"));
        QTRY_VERIFY(title->wordWrap());
        QCOMPARE(title->text().split(u'\n').join(u' ').replace(QChar::Nbsp, u' '), full);
        // As laid out in the label, at every width where it wraps: the year's number never stands alone on a line.
        for (int width = 140; width <= 320; width += 4) {
            bar->resize(width, AppBar::kHeight);
            QCoreApplication::processEvents();
            if (!title->wordWrap()) continue;
            QTextLayout lines(title->text(), title->font());
            lines.beginLayout();
            for (QTextLine line = lines.createLine(); line.isValid(); line = lines.createLine()) {
                line.setLineWidth(title->contentsRect().width());
                const QString shown = title->text().mid(line.textStart(), line.textLength()).trimmed();
                QVERIFY2(shown != u"1", qPrintable(QStringLiteral("%1 px: %2").arg(width).arg(title->text())));
            }
            lines.endLayout();
        }
        bar->resize(page.size());
        QCoreApplication::processEvents();
        QVERIFY(title->font().pixelSize() < Typography::font(AppTheme::kAppBarTitleSize, AppTheme::kAppBarTitleWeight).pixelSize());
        QVERIFY2(title->font().pixelSize() >= subtitle->font().pixelSize(), qPrintable(QStringLiteral("%1 %2").arg(title->font().pixelSize()).arg(subtitle->font().pixelSize())));
        QVERIFY(title->height() >= title->heightForWidth(title->width()));
        QVERIFY(title->geometry().top() >= 0);
        QVERIFY(subtitle->geometry().top() >= title->geometry().bottom());
        QVERIFY(subtitle->geometry().bottom() < bar->height());
        QVERIFY(subtitle->height() >= subtitle->sizeHint().height());
        QCOMPARE(subtitle->text(), QStringLiteral("Hi, Ama"));
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_text_fit.moc"
