// What must stay readable in the dark look as in the light one: the quiz's choice indicators on their card,
// and a state illustration's icon in a fixed dark colour.
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/theme_preferences.h"
#include "support/motion.h"
#include "widgets/learning_state_illustration.h"
#include "widgets/lesson_sections.h"

#include <QStyle>
#include <QTest>

namespace {

double luminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of `area` has against `background`.
double strongestContrast(const QImage &image, const QRect &area, QColor background)
{
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, contrast(image.pixelColor(x, y), background));
    return best;
}

} // namespace

class TestDarkLookContrast : public QObject {
    Q_OBJECT

private slots:
    void cleanup() { resetThemePreferencesForTesting(); }

    // The ring of a choice stands out from the quiz card at least as much as any control must (3:1).
    void quizChoiceIndicatorsStandOut_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("checked");
        QTest::newRow("dark, not chosen") << true << false;
        QTest::newRow("dark, chosen") << true << true;
        QTest::newRow("light, not chosen") << false << false;
        QTest::newRow("light, chosen") << false << true;
    }
    void quizChoiceIndicatorsStandOut()
    {
        QFETCH(bool, dark);
        QFETCH(bool, checked);
        resetThemePreferencesForTesting();
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        QCOMPARE(viewIsDark(), dark);
        viewTheme().applyToApplication(1.0);
        lessonkit::WrappingRadioButton radio(QStringLiteral("Keeps data after the power is off"));
        radio.setChecked(checked);
        radio.resize(320, radio.heightForWidth(320));
        const QColor card = viewScheme().surfaceContainerLow;
        QImage image(radio.size(), QImage::Format_ARGB32);
        image.fill(card);
        radio.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The indicator sits left of the text, beside its first line.
        const QRect indicator(0, 0, radio.style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth), radio.height());
        const double shown = strongestContrast(image, indicator, card);
        QVERIFY2(shown >= 3.0, qPrintable(QString::number(shown)));
    }

    // The review's end shows an indigo thinking head: on the dark page it must still stand out from its disc.
    void aDarkIconStandsOutOnItsIllustration()
    {
        MotionSetting still(true);
        resetThemePreferencesForTesting();
        themeModeNotifier().setValue(ThemeMode::Dark);
        LearningStateIllustration art(QIcon(QStringLiteral(":/icons/thinking_head.svg")), QColor(0xFF1A237E));
        art.resize(LearningStateIllustration::kSide, LearningStateIllustration::kSide);
        const QColor page = viewTheme().pageBackground();
        QImage image(art.size(), QImage::Format_ARGB32);
        image.fill(page);
        art.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int centre = LearningStateIllustration::kSide / 2;
        // The disc just inside its edge, where no icon lies.
        const QColor disc = image.pixelColor(centre, centre + LearningStateIllustration::kDisc / 2 - 5);
        const int half = LearningStateIllustration::kIconSize / 2;
        const double icon = strongestContrast(image, QRect(centre - half, centre - half, 2 * half, 2 * half), disc);
        QVERIFY2(icon >= 3.0, qPrintable(QString::number(icon)));
        QVERIFY2(contrast(disc, page) >= 3.0, qPrintable(QString::number(contrast(disc, page))));
    }
};

QTEST_MAIN(TestDarkLookContrast)
#include "tst_dark_look_contrast.moc"
