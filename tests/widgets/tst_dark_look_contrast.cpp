// What must stay readable in the dark look as in the light one: the quiz's choice indicators on their card,
// a state illustration's icon in a fixed dark colour, a focused field's label and border, and a slider.
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/theme_preferences.h"
#include "support/contrast.h"
#include "support/motion.h"
#include "widgets/learning_state_illustration.h"
#include "widgets/lesson_sections.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QSlider>

#include <QStyle>
#include <QTest>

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

    // The field being typed in names itself above its text ("New PIN" while setting a PIN): that label and
    // the field's border read against the field in both looks.
    void aFocusedFieldShowsItsLabelAndBorder_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void aFocusedFieldShowsItsLabelAndBorder()
    {
        QFETCH(bool, dark);
        resetThemePreferencesForTesting();
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        QWidget window;
        window.resize(360, 120);
        auto *field = new TextField(QStringLiteral("New PIN"), &window);
        field->setGeometry(20, 20, 320, field->sizeHint().height());
        field->setText(QStringLiteral("12"));
        window.show();
        QApplication::setActiveWindow(&window);
        field->setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTRY_VERIFY(field->hasFocus());
        const QImage image = field->grab().toImage();
        const QColor fill = viewScheme().surface;
        // The floating label sits in the field's top band; the border runs along its left edge.
        const QRect label(12, 4, field->width() / 2, 14);
        const double labelContrast = strongestContrast(image, label, fill);
        QVERIFY2(labelContrast >= 4.5, qPrintable(QString::number(labelContrast)));
        const double border = strongestContrast(image, QRect(0, field->height() / 3, 3, field->height() / 3), fill);
        QVERIFY2(border >= 3.0, qPrintable(QString::number(border)));
    }

    // A slider (the whiteboard's line width) stands out from the bar it sits on (3:1).
    void aSliderStandsOutFromItsBar_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    void aSliderStandsOutFromItsBar()
    {
        QFETCH(bool, dark);
        resetThemePreferencesForTesting();
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        QSlider slider(Qt::Horizontal);
        slider.setRange(1, 6);
        slider.setValue(3);
        slider.setTickPosition(QSlider::TicksBelow);
        slider.resize(140, slider.sizeHint().height());
        const QColor bar = viewScheme().surfaceContainer;
        QImage image(slider.size(), QImage::Format_ARGB32);
        image.fill(bar);
        slider.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const auto [knob, track] = sliderParts(&slider);
        const double knobShown = strongestContrast(image, knob, bar);
        QVERIFY2(knobShown >= 3.0, qPrintable(QString::number(knobShown)));
        const double trackShown = strongestContrast(image, track, bar);
        QVERIFY2(trackShown >= 3.0, qPrintable(QString::number(trackShown)));
    }
};

QTEST_MAIN(TestDarkLookContrast)
#include "tst_dark_look_contrast.moc"
