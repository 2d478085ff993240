/*
 * Tests the app's theming across several areas: how the theme mode and font scale are loaded from
 * and written to the store, and how the text scale is clamped and reaches fonts. It also checks
 * that the written-out seed schemes match the tonal method, and that widgets, scroll bars and ink
 * helpers draw correctly in each look. Preferences are reset before and after each test so the
 * global notifiers start from their defaults, and tests that touch the store open a TempStore.
 */
#include "helpers/student_identity.h"
#include "support/hct.h"
#include "support/temp_store.h"
#include "support/tonal_scheme.h"
#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/text_field.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyleOptionSlider>
#include <QSignalSpy>
#include <QTest>
#include <QLabel>

Q_DECLARE_METATYPE(ThemeMode)

namespace {
// The store takes QString keys; these are made once from the Latin-1 key constants.
const QString kThemeMode = QString::fromLatin1(StoreKeys::kThemeMode);
const QString kFontScale = QString::fromLatin1(StoreKeys::kFontScale);

// The largest difference over the red, green and blue channels, so a tolerance of 2 means no
// channel is off by more than 2.
int channelDistance(QRgb a, QRgb b)
{
    return qMax(qAbs(qRed(a) - qRed(b)), qMax(qAbs(qGreen(a) - qGreen(b)), qAbs(qBlue(a) - qBlue(b))));
}

double contrast(const QColor &a, const QColor &b)
{
    const double ya = colour_math::yFromLstar(colour_math::lstarFromArgb(a.rgb())) / 100.0;
    const double yb = colour_math::yFromLstar(colour_math::lstarFromArgb(b.rgb())) / 100.0;
    return (qMax(ya, yb) + 0.05) / (qMin(ya, yb) + 0.05);
}

// Renders the widget afresh on each call, so a pixel read reflects its state at that moment.
QRgb pixelAt(QWidget &w, QPoint p)
{
    return w.grab().toImage().pixel(p);
}
} // namespace

class TestTheme : public QObject {
    Q_OBJECT
private slots:
    void init() { resetThemePreferencesForTesting(); }
    // The platform text-scale override is cleared too, since the scale tests set it.
    void cleanup()
    {
        resetThemePreferencesForTesting();
        TextScale::setPlatformScaleForTesting(std::nullopt);
    }

    void storedThemeMode_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<ThemeMode>("expected");
        // A missing value is not written at all; every other row is stored as given before
        // loading.
        QTest::newRow("absent") << Value() << ThemeMode::Light;
        QTest::newRow("dark") << Value("dark") << ThemeMode::Dark;
        QTest::newRow("light") << Value("light") << ThemeMode::Light;
        // Only the exact lower-case string "dark" selects Dark; other spellings, "system" and
        // values of other types all fall back to Light.
        QTest::newRow("Dark") << Value("Dark") << ThemeMode::Light;
        QTest::newRow("DARK") << Value("DARK") << ThemeMode::Light;
        QTest::newRow("dark with a space") << Value("dark ") << ThemeMode::Light;
        QTest::newRow("system") << Value("system") << ThemeMode::Light;
        QTest::newRow("a boolean") << Value(true) << ThemeMode::Light;
        QTest::newRow("a number") << Value(1) << ThemeMode::Light;
        QTest::newRow("a list holding dark") << Value(QStringList{"dark"}) << ThemeMode::Light;
    }
    void storedThemeMode()
    {
        QFETCH(Value, stored);
        QFETCH(ThemeMode, expected);
        TempStore store;
        // Starting from Dark proves the load really overwrote the mode: a load that left it alone
        // would fail every Light row.
        themeModeNotifier().setValue(ThemeMode::Dark);
        if (!stored.isNull()) QVERIFY(Store::put(kThemeMode, stored).ok);
        loadThemeMode();
        QCOMPARE(themeModeNotifier().value(), expected);
    }

    void togglingStoresTheNewMode()
    {
        TempStore store;
        // The first toggle is expected to give Dark, so the reset preferences start at Light.
        QSignalSpy changed(&themeModeNotifier(), &ThemeModeNotifier::changed);
        toggleThemeMode();
        QCOMPARE(themeModeNotifier().value(), ThemeMode::Dark);
        QCOMPARE(Store::get(kThemeMode), Value("dark"));
        toggleThemeMode();
        QCOMPARE(themeModeNotifier().value(), ThemeMode::Light);
        QCOMPARE(Store::get(kThemeMode), Value("light"));
        // One changed signal per toggle.
        QCOMPARE(changed.size(), 2);
        // Reopening the store and loading again proves the last value was written, not only held
        // by the notifier.
        store.reopen();
        loadThemeMode();
        QCOMPARE(themeModeNotifier().value(), ThemeMode::Light);
    }

    void storedFontScale_data()
    {
        QTest::addColumn<Value>("stored");
        QTest::addColumn<double>("expected");
        QTest::newRow("absent") << Value() << 1.0;
        QTest::newRow("whole number 1") << Value(1) << 1.0;
        QTest::newRow("whole number 2") << Value(2) << 2.0;
        QTest::newRow("real") << Value(1.3) << 1.3;
        // Numbers are taken whether whole or real; text that spells a number, and booleans, give
        // the default 1.0.
        QTest::newRow("text") << Value("1.3") << 1.0;
        QTest::newRow("boolean") << Value(true) << 1.0;
    }
    void storedFontScale()
    {
        QFETCH(Value, stored);
        QFETCH(double, expected);
        TempStore store;
        // 2.5 appears in no row, so a load that did nothing would be caught.
        fontScaleNotifier().setValue(2.5);
        if (!stored.isNull()) QVERIFY(Store::put(kFontScale, stored).ok);
        loadFontScale();
        QCOMPARE(fontScaleNotifier().value(), expected);
    }

    void settingTheFontScaleStoresAReal()
    {
        TempStore store;
        double seenWhileWriting = 0;
        // The listener is the connection's context, so the lambda, which captures locals, is
        // disconnected when the test returns even though the notifier lives on.
        QObject listener;
        connect(&fontScaleNotifier(), &FontScaleNotifier::changed, &listener,
                [&] { seenWhileWriting = Store::get(kFontScale, Value(-1.0)).toNumber(); });
        QVERIFY(setFontScale(2.0).ok);
        QCOMPARE(fontScaleNotifier().value(), 2.0);
        QCOMPARE(seenWhileWriting, -1.0);   // the notifier changes before the write
        QVERIFY(Store::get(kFontScale).isReal());   // 2.0, never the whole number 2
        QCOMPARE(Store::get(kFontScale).toReal(), 2.0);
    }

    void effectiveScaleIsClamped_data()
    {
        QTest::addColumn<double>("platform");
        QTest::addColumn<double>("user");
        QTest::addColumn<double>("expected");
        // The result is platform times user, clamped to 0.7..3.0: 1.2 × 1.5 = 1.8, 2.5 × 1.3 =
        // 3.25 gives 3.0, and 0.75 × 0.9 = 0.675 gives 0.7.
        QTest::newRow("plain") << 1.0 << 1.0 << 1.0;
        QTest::newRow("product") << 1.2 << 1.5 << 1.8;
        QTest::newRow("above the top") << 2.5 << 1.3 << 3.0;
        QTest::newRow("below the bottom") << 0.75 << 0.9 << 0.7;
        QTest::newRow("exactly the top") << 2.0 << 1.5 << 3.0;
        QTest::newRow("exactly the bottom") << 0.7 << 1.0 << 0.7;
    }
    void effectiveScaleIsClamped()
    {
        QFETCH(double, platform);
        QFETCH(double, user);
        QFETCH(double, expected);
        TextScale::setPlatformScaleForTesting(platform);
        fontScaleNotifier().setValue(user);
        // qFuzzyCompare is used because products such as 1.2 × 1.5 are not exact in binary.
        QVERIFY(qFuzzyCompare(TextScale::effective(), expected));
        // The pure function must agree with what TextScale::effective reads from the global
        // settings.
        QVERIFY(qFuzzyCompare(TextScale::clampedProduct(platform, user), expected));
    }

    void everyFontSizeFollowsTheScale()
    {
        TextScale::setPlatformScaleForTesting(1.0);
        // The theme is applied again after each scale change, and the label's font must then
        // follow without its style being set again.
        AppTheme::light().applyToApplication(TextScale::effective());
        QLabel label(QStringLiteral("Hello"));
        Typography::setStyle(&label, TextStyle::BodyLarge);
        label.ensurePolished();
        // At scale 1, BodyLarge is 16 px and TitleLarge is 22 px; doubling the scale must double
        // each exactly.
        QCOMPARE(label.font().pixelSize(), 16);
        QCOMPARE(Typography::font(TextStyle::TitleLarge).pixelSize(), 22);

        fontScaleNotifier().setValue(2.0);
        AppTheme::light().applyToApplication(TextScale::effective());
        QCOMPARE(label.font().pixelSize(), 32);
        QCOMPARE(Typography::font(TextStyle::TitleLarge).pixelSize(), 44);
        QCOMPARE(QApplication::font().pixelSize(), 28);
    }

    // Anchors of the tonal method: the well-known purple seed gives these roles.
    void schemeFromAKnownSeed()
    {
        const ColorScheme light = generatedScheme(0xFF6750A4, ColorScheme::Brightness::Light);
        // Each role may differ by up to 2 per channel from the known values; onPrimary, at tone
        // 100, must be exact white.
        QVERIFY2(channelDistance(light.primary.rgb(), 0xFF65558F) <= 2, qPrintable(light.primary.name()));
        QVERIFY2(channelDistance(light.primaryContainer.rgb(), 0xFFE9DDFF) <= 2, qPrintable(light.primaryContainer.name()));
        QVERIFY2(channelDistance(light.surface.rgb(), 0xFFFDF7FF) <= 2, qPrintable(light.surface.name()));
        QCOMPARE(light.onPrimary.rgb(), 0xFFFFFFFFu);
    }

    // The looks use the seed's schemes as written out; generated again they must come out the same.
    void theWrittenOutSchemesAreTheSeedsOwn()
    {
        for (const auto brightness : {ColorScheme::Brightness::Light, ColorScheme::Brightness::Dark}) {
            ColorScheme generated = generatedScheme(AppTheme::kSeed, brightness);
            ColorScheme written = AppTheme::seedScheme(brightness);
            QCOMPARE(written.brightness, brightness);
            // roles() lists pointers to the roles in a fixed order, so the two schemes are
            // compared role by role with exact ARGB equality.
            const auto expected = generated.roles();
            const auto actual = written.roles();
            for (int i = 0; i < ColorScheme::kRoleCount; ++i)
                QVERIFY2(actual[i]->rgba() == expected[i]->rgba(),
                         qPrintable(QStringLiteral("role %1: written %2, generated %3")
                                        .arg(i)
                                        .arg(actual[i]->name(QColor::HexArgb), expected[i]->name(QColor::HexArgb))));
        }
        // The order of roles covers each field once.
        ColorScheme probe;
        const auto fields = probe.roles();
        // kRoleCount distinct pointers mean no field is listed twice.
        QCOMPARE(QSet<QColor *>(fields.begin(), fields.end()).size(), ColorScheme::kRoleCount);
    }

    void tonesHaveTheirLightness_data()
    {
        QTest::addColumn<double>("hue");
        QTest::addColumn<double>("chroma");
        QTest::newRow("indigo") << Hct::fromArgb(AppTheme::kSeed).hue << 36.0;
        QTest::newRow("red error palette") << 25.0 << 84.0;
        QTest::newRow("near grey") << 200.0 << 6.0;
    }
    void tonesHaveTheirLightness()
    {
        QFETCH(double, hue);
        QFETCH(double, chroma);
        for (double tone : {10.0, 20.0, 40.0, 50.0, 80.0, 90.0, 98.0}) {
            const QRgb colour = TonalPalette(hue, chroma).tone(tone).rgb();
            QVERIFY2(qAbs(colour_math::lstarFromArgb(colour) - tone) < 0.6, qPrintable(QString::number(tone)));
            const Hct back = Hct::fromArgb(colour);
            // Chroma may come out lower than asked, but never more than 1 above it.
            QVERIFY(back.chroma <= chroma + 1.0);
        }
        // For each row the ends are exact: tone 0 is black and tone 100 is white.
        QCOMPARE(TonalPalette(hue, chroma).tone(0).rgb(), 0xFF000000u);
        QCOMPARE(TonalPalette(hue, chroma).tone(100).rgb(), 0xFFFFFFFFu);
    }

    void themesFromTheBrandSeed()
    {
        for (const AppTheme &theme : {AppTheme::light(), AppTheme::dark()}) {
            const ColorScheme &s = theme.scheme();
            const double seedHue = Hct::fromArgb(AppTheme::kSeed).hue;
            QVERIFY(qAbs(Hct::fromArgb(s.primary.rgb()).hue - seedHue) < 2.0);
            QVERIFY(contrast(s.primary, s.onPrimary) >= 4.5);
            QVERIFY(contrast(s.surface, s.onSurface) >= 7.0);
            QVERIFY(contrast(s.inverseSurface, s.onInverseSurface) >= 7.0);
        }
        QVERIFY(!AppTheme::light().isDark());
        QVERIFY(AppTheme::dark().isDark());
        QCOMPARE(AppTheme::light().borderColour().rgb(), 0xFFE3E7EFu);
        QCOMPARE(AppTheme::dark().borderColour().rgb(), 0xFF2A2E3Au);
        QCOMPARE(AppTheme::light().cardColour().rgb(), 0xFFFFFFFFu);
        QCOMPARE(AppTheme::dark().cardColour().rgb(), 0xFF1B1E28u);
        QCOMPARE(AppTheme::light().pageBackground().rgb(), 0xFFF1F4FAu);
        QCOMPARE(AppTheme::dark().pageBackground().rgb(), 0xFF12141Cu);
        // Light primary (tone 40) lies below L* 45, and dark primary (tone 80) above 75.
        QVERIFY(colour_math::lstarFromArgb(AppTheme::light().scheme().primary.rgb()) < 45);
        QVERIFY(colour_math::lstarFromArgb(AppTheme::dark().scheme().primary.rgb()) > 75);
    }

    void widgetsWearTheTheme_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void widgetsWearTheTheme()
    {
        QFETCH(bool, dark);
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        // Scale 1.0 keeps the font sizes checked below at their unscaled values.
        theme.applyToApplication(1.0);

        QWidget page;
        // Without auto-fill the page would not paint its window colour behind the children.
        page.setAutoFillBackground(true);
        page.resize(400, 300);
        auto *card = new Card(&page);
        card->setGeometry(20, 20, 200, 100);
        auto *button = new FilledButton(QStringLiteral("Continue"), &page);
        auto *field = new TextField(QStringLiteral("Name"), &page);
        field->setGeometry(20, 200, 300, field->sizeHint().height());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        button->adjustSize();
        button->move(20, 140);

        // (5,5) is clear of every child, (120,70) is inside the card, and (120,20) lies on the
        // card's top edge, which is its border.
        QCOMPARE(pixelAt(page, QPoint(5, 5)), theme.pageBackground().rgb());
        QCOMPARE(pixelAt(page, QPoint(120, 70)), theme.cardColour().rgb());
        QCOMPARE(pixelAt(page, QPoint(120, 20)), theme.borderColour().rgb());
        QVERIFY(button->height() >= AppTheme::kButtonMinHeight);
        // 8 px in from the left at mid-height lies inside the button's fill.
        QCOMPARE(QColor(pixelAt(*button, QPoint(8, button->height() / 2))), theme.scheme().primary);
        QCOMPARE(button->font().pixelSize(), 15);
        QCOMPARE(button->font().weight(), QFont::Bold);

        QVERIFY(!field->isLabelFloating());
        field->setFocus();
        // QTRY_VERIFY is used because focus arrives through the event loop.
        QTRY_VERIFY(field->hasFocus());
        QVERIFY(field->isLabelFloating());
        // The brand indigo in the light look; the dark look's own primary, which reads on its fields.
        const QColor focused = dark ? theme.scheme().primary : QColor::fromRgba(AppTheme::kFocusedBorder);
        QCOMPARE(theme.focusedColour(), focused);
        // The field's top middle pixel is its border, drawn in the focused colour while the field
        // has focus.
        QCOMPARE(QColor(pixelAt(*field, QPoint(field->width() / 2, 0))), focused);
    }

    // Runs once per look, reusing the light and dark rows.
    void scrollBarsAreThinAndShowOnlyWhatScrolls_data() { widgetsWearTheTheme_data(); }
    // Scroll bars in the app's look in both looks: thin, without arrows, and nothing at all where the content
    // fits, though the bar keeps its room.
    void scrollBarsAreThinAndShowOnlyWhatScrolls()
    {
        QFETCH(bool, dark);
        const AppTheme theme = dark ? AppTheme::dark() : AppTheme::light();
        theme.applyToApplication(1.0);
        for (const int contentHeight : {150, 900}) {
            QScrollArea area;
            // Always on keeps the bar's room even for the 150 px content, which fits the 300 px
            // area and so must show no mark.
            area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            area.setFrameShape(QFrame::NoFrame);
            auto *content = new QWidget;
            content->setFixedSize(180, contentHeight);
            area.setWidget(content);
            area.resize(240, 300);
            area.show();
            QVERIFY(QTest::qWaitForWindowExposed(&area));
            QScrollBar *bar = area.verticalScrollBar();
            QVERIFY(bar->width() <= 10);
            QStyleOptionSlider option;
            option.initFrom(bar);
            option.orientation = Qt::Vertical;
            option.minimum = bar->minimum();
            option.maximum = bar->maximum();
            option.pageStep = bar->pageStep();
            // Empty add-line and sub-line rectangles mean the style draws no arrow buttons.
            QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, bar).isEmpty());
            QVERIFY(bar->style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubLine, bar).isEmpty());
            const QImage image = area.grab().toImage();
            const QRect barArea(bar->mapTo(&area, QPoint()), bar->size());
            // The bar is unscrolled, so its handle sits at the top and the bottom-left pixel shows
            // only what lies behind the bar.
            const QRgb behind = image.pixel(barArea.left(), barArea.bottom());
            // A mark is what stands out as a control must (3:1).
            int marked = 0;
            for (int y = barArea.top(); y <= barArea.bottom(); ++y)
                for (int x = barArea.left(); x <= barArea.right(); ++x) marked += contrast(image.pixelColor(x, y), QColor(behind)) >= 3.0;
            // Content of 150 fits and must leave the bar blank; content of 900 must draw more than
            // 100 standing-out pixels.
            if (contentHeight < 300) QCOMPARE(marked, 0);
            else QVERIFY2(marked > 100, qPrintable(QString::number(marked)));
        }
    }

    // An ink on a fixed fill reads there (4.5:1), in either look; one that already reads is kept as it is.
    void inksReadOnTheirFill_data()
    {
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<bool>("kept");
        QTest::newRow("no ink on cream: a dark one") << QColor(0xFFFBF1DA) << QColor() << false;
        QTest::newRow("no ink on near black: a light one") << QColor(0xFF12141C) << QColor() << false;
        QTest::newRow("brand indigo on white reads") << QColor(Qt::white) << QColor(0xFF1A237E) << true;
        QTest::newRow("white on bright green is darkened") << QColor(0xFF4CAF50) << QColor(Qt::white) << false;
        QTest::newRow("translucent white on the ICT blue") << QColor(0xFF1565C0) << QColor(255, 255, 255, 178) << false;
        QTest::newRow("the dark look's primary on a pale box") << QColor(0xFFFFF8E1) << QColor(0xFFBDC2FF) << false;
    }
    void inksReadOnTheirFill()
    {
        QFETCH(QColor, fill);
        QFETCH(QColor, preferred);
        QFETCH(bool, kept);
        for (const ThemeMode mode : {ThemeMode::Light, ThemeMode::Dark}) {
            themeModeNotifier().setValue(mode);
            // A default QColor means no preferred ink was given.
            const QColor ink = inkOn(fill, preferred);
            const double a = ink.alphaF();
            // The ink is laid over the fill by its alpha, as painting does, so a translucent ink
            // is judged by the colour it makes: white at alpha 178 is about 70% white and 30%
            // fill.
            const QColor landed = QColor::fromRgbF(ink.redF() * a + fill.redF() * (1 - a), ink.greenF() * a + fill.greenF() * (1 - a),
                                                   ink.blueF() * a + fill.blueF() * (1 - a));
            QVERIFY2(contrast(landed, fill) >= 4.5 - 0.05, qPrintable(ink.name(QColor::HexArgb)));
            // The ink must equal the preferred one exactly when the row says it is kept, and
            // differ otherwise.
            QCOMPARE(ink == preferred, kept);
        }
    }

    // A chip's or track's soft fill is the given pale colour in the light look and a dim tint in the dark one.
    void softFillsFollowTheLook()
    {
        const QColor pale(0xFFE8EAF6), hue(0xFF1A237E);
        themeModeNotifier().setValue(ThemeMode::Light);
        QCOMPARE(softFill(pale, hue), pale);
        themeModeNotifier().setValue(ThemeMode::Dark);
        const QColor dim = softFill(pale, hue);
        // Under 1.5:1 against the dark page background means the fill stays close to that
        // background.
        QVERIFY2(contrast(dim, AppTheme::dark().pageBackground()) < 1.5, qPrintable(dim.name()));
        QVERIFY(dim.blue() > dim.red());   // still the hue
    }

    // A byte alpha given as n / 255.0 makes the very colour a byte alpha makes, to the 16-bit channel that
    // painting reads: translucent colours written this way draw as they did.
    void aByteAlphaKeepsItsByte()
    {
        for (const QRgb base : {palette::kWhite, palette::kBlack, palette::kIndigo, palette::kAmber}) {
            for (int n = 0; n <= 255; ++n) {
                // The byte alpha n is put into the top 8 bits of the base's RGB.
                const QColor byByte = palette::colour((base & 0x00FFFFFFu) | (QRgb(n) << 24));
                const QColor shown = withAlpha(palette::colour(base), n / 255.0);
                // rgba64 compares at 16 bits, where byte n becomes n × 257, so n = 128 must give
                // 32896 by both routes.
                QVERIFY2(shown.rgba64() == byByte.rgba64(), qPrintable(QStringLiteral("%1 at %2").arg(base, 0, 16).arg(n)));
            }
        }
    }
};

QTEST_MAIN(TestTheme)
#include "tst_theme.moc"
