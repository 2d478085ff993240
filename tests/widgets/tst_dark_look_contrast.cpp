// What must stay readable in the dark look as in the light one: the quiz's choice indicators on their card,
// a state illustration's icon in a fixed dark colour, a focused field's label and border, a slider, the share
// dialog's first-name switch, the certificates' sneak peek, the lock screen's PIN field before the window takes
// the keyboard, the icons of the basic-school level cards and of the certificate styles, a busy button's ring,
// the basic-school check's revealed answer and an assessment's section icons.
#include "screens/basic_computing_home_screen.h"
#include "screens/certificates_screen.h"
#include "screens/lock_screen.h"
#include "services/certificate_service.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/theme_preferences.h"
#include "support/contrast.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "widgets/achievement_card.h"
#include "widgets/exam_kit.h"
#include "ui/buttons.h"
#include "screens/assessment_screen.h"
#include "widgets/assessment_cards.h"
#include "widgets/basic_lesson_steps.h"
#include "widgets/certificate_card.h"
#include "widgets/learning_state_illustration.h"
#include "widgets/pin_field.h"
#include "widgets/lesson_sections.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <QStyle>
#include <QStyleOptionButton>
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

    // An assessment's chosen answer shows a filled indigo badge, the others an empty ring. The badge must read
    // (4.5:1 on its row) and outweigh a ring: more of its pixels stand out (3:1) than of a ring. In the light
    // look it is the given indigo.
    void theChosenAnswerReadsAboveTheOthers_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    void theChosenAnswerReadsAboveTheOthers()
    {
        QFETCH(bool, dark);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        AssessmentChoiceQuestion question;
        question.id = QStringLiteral("q1");
        question.prompt = QStringLiteral("Which part keeps data after the power is off?");
        question.options = {QStringLiteral("RAM"), QStringLiteral("Hard disk"), QStringLiteral("Cache")};
        question.correctAnswer = QStringLiteral("Hard disk");
        assessment::ChoiceQuestionCard card(1, question, [](const QString &) {});
        card.show(question.options, QStringLiteral("RAM"), false);
        card.resize(480, card.sizeHint().height());
        card.QWidget::show();
        QVERIFY(QTest::qWaitForWindowExposed(&card));
        const QImage image = card.grab().toImage();
        struct Mark { double strongest; int standingOut; QLabel *label; };
        auto markOf = [&](int row) {
            QLabel *label = card.options().at(row)->findChildren<QLabel *>().first();   // the badge or ring, first in its row
            const QRect area(label->mapTo(&card, QPoint()), label->size());
            const QColor behind = dominantColour(image, area.adjusted(-4, -4, 4, 4));
            int standingOut = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (contrast(image.pixelColor(x, y), behind) >= 3.0) ++standingOut;
            return Mark{strongestContrast(image, area, behind), standingOut, label};
        };
        const Mark chosen = markOf(0);
        QVERIFY2(chosen.strongest >= 4.5, qPrintable(QString::number(chosen.strongest)));
        for (int row : {1, 2}) {
            const Mark other = markOf(row);
            QVERIFY2(chosen.standingOut > other.standingOut,
                     qPrintable(QStringLiteral("chosen %1 pixels, not chosen %2").arg(chosen.standingOut).arg(other.standingOut)));
        }
        if (!dark) {
            // The badge's most opaque pixel is its own colour, free of smoothed edges.
            const QImage picture = chosen.label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
            QColor seen(Qt::transparent);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    if (picture.pixelColor(x, y).alpha() > seen.alpha()) seen = picture.pixelColor(x, y);
            QCOMPARE(seen.rgb(), QColor(assessment::kMarkIndigo).rgb());
        }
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

    void theShareDialogsSwitchStandsOut_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    // "Show my first name": its on/off mark stands out from the dialog (3:1), off as it starts.
    void theShareDialogsSwitchStandsOut()
    {
        QFETCH(bool, dark);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        AchievementShareDialog dialog(QStringLiteral("Ama Mensah"), {QStringLiteral("ICT"), QStringLiteral("Seven-day streak"),
                                                                     QStringLiteral("built a 7-day learning streak"), QString(),
                                                                     QStringLiteral("flame"), 0xFFEF6C00, QDate(2026, 3, 5)});
        dialog.resize(AchievementShareDialog::kMaxWidth, AchievementShareDialog::kMaxHeight);
        dialog.show();
        QAbstractButton *control = dialog.firstNameSwitch();
        QVERIFY(!control->isChecked());
        const QColor fill = viewScheme().surfaceContainerHigh;   // a dialog's panel
        QImage image(control->size(), QImage::Format_ARGB32);
        image.fill(fill);
        control->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        // The mark: a check box's square, or a switch's track at the row's end.
        QRect mark(control->width() - 48, 0, 48, control->height());
        if (auto *box = qobject_cast<QCheckBox *>(control)) {
            QStyleOptionButton option;
            option.initFrom(box);
            mark = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        }
        const double shown = strongestContrast(image, mark, fill);
        QVERIFY2(shown >= 3.0, qPrintable(QString::number(shown)));
    }

    // The certificates' sneak peek is a faded picture of the paper certificate: in the dark look it shows as it
    // does in the light one, every line of it, rather than fading into the dark page.
    void theSneakPeekShowsAsInTheLightLook()
    {
        const CertificateCosmetic style = CertificateService::cosmetics().first();
        auto render = [&](ThemeMode mode) {
            themeModeNotifier().setValue(mode);
            viewTheme().applyToApplication(1.0);
            CertificateCard card(QStringLiteral("Ama Mensah"), QStringLiteral("ICT"), QDateTime(QDate(2026, 3, 5), QTime(9, 0)), QString(),
                                 style, QStringLiteral("mastery"), true);
            card.resize(480, card.heightForWidth(480));
            QImage image(card.size(), QImage::Format_ARGB32);
            image.fill(viewTheme().pageBackground());
            card.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            // Inside the rounded corners, where only the card shows.
            return image.copy(image.rect().adjusted(20, 20, -20, -20));
        };
        const QImage light = render(ThemeMode::Light);
        const QImage dark = render(ThemeMode::Dark);
        int differing = 0;
        for (int y = 0; y < light.height(); ++y)
            for (int x = 0; x < light.width(); ++x) differing += contrast(light.pixelColor(x, y), dark.pixelColor(x, y)) > 1.05;
        QVERIFY2(differing == 0, qPrintable(QStringLiteral("%1 pixels differ").arg(differing)));
    }

    void theLockScreensFieldShowsWhereTypingGoes_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    // The lock screen's PIN field is where the typing goes: it shows so with the focused border even while the
    // window does not have the keyboard yet (started behind another window, or on a display without a window
    // manager), in both looks; a plain field's border would all but vanish on the page (3:1).
    void theLockScreensFieldShowsWhereTypingGoes()
    {
        QFETCH(bool, dark);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *lock = new LockScreen;
        layout->addWidget(lock);
        window.resize(460, 480);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Another window has the keyboard.
        QWidget other;
        other.show();
        QApplication::setActiveWindow(&other);
        QTRY_VERIFY(!window.isActiveWindow());
        PinField *field = lock->pinField();
        QCOMPARE(window.focusWidget(), field);
        QApplication::processEvents();
        const QImage image = window.grab().toImage();
        const QPoint origin = field->mapTo(&window, QPoint());
        const QColor page = viewTheme().pageBackground();
        const double border = strongestContrast(image, QRect(origin.x(), origin.y() + field->height() / 3, 3, field->height() / 3), page);
        QVERIFY2(border >= 3.0, qPrintable(QString::number(border)));
    }

    void aLevelCardsMarksStandOut_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    // Each level card's icon and arrow stand out from what lies behind them (3:1), the icon from its tinted disc
    // and the arrow from the card: the JHS navy would vanish in the dark look, and Primary's green fall just
    // short on its disc. The light look shows the given accents.
    void aLevelCardsMarksStandOut()
    {
        QFETCH(bool, dark);
        MotionSetting still(true);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        BasicComputingHomeScreen home;
        home.resize(800, 600);
        home.show();
        QVERIFY(QTest::qWaitForWindowExposed(&home));
        const QImage image = home.grab().toImage();
        for (const BasicLevel &level : basicLevels()) {
            QWidget *levelCard = home.levelCard(level.label);
            QVERIFY(levelCard);
            for (const QString &name : {QStringLiteral("icon_") + level.icon, QStringLiteral("icon_arrow")}) {
                auto *mark = levelCard->findChild<QLabel *>(name);
                QVERIFY2(mark, qPrintable(name));
                const QRect area(mark->mapTo(&home, QPoint()), mark->size());
                QWidget *holder = mark->parentWidget();
                const QColor behind = dominantColour(image, QRect(holder->mapTo(&home, QPoint()), holder->size()));
                const double shown = strongestContrast(image, area, behind);
                QVERIFY2(shown >= 3.0, qPrintable(QStringLiteral("%1 of %2: %3 on %4").arg(name, level.label).arg(shown).arg(behind.name())));
                if (!dark) QVERIFY2(exactPixels(image, area, level.accent()) > 10, qPrintable(name));
            }
        }
    }

    // A busy button turns a ring where its icon was, beside its label: the ring reads as the label does, on
    // the fill the button has while busy, in both looks.
    void aBusyButtonsRingReadsAsItsLabel_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    void aBusyButtonsRingReadsAsItsLabel()
    {
        QFETCH(bool, dark);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        const MotionSetting still(true);
        QWidget page;
        auto *layout = new QVBoxLayout(&page);
        auto *button = new FilledButton(QStringLiteral("Find exams"));
        layout->addWidget(button);
        QWidget *ring = examkit::addButtonSpinner(button);
        examkit::showBusy(button, ring, true, QStringLiteral("Find exams"), QStringLiteral("Searching…"), QStringLiteral("search"));
        page.resize(360, 80);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(ring->isVisible());
        const QImage shot = page.grab().toImage();
        const QRect ringArea(ring->mapTo(&page, QPoint(0, 0)), ring->size());
        const QColor fill = dominantColour(shot, ringArea.adjusted(-4, 0, 4, 0));
        // The label's ink as it lands on the fill.
        const QColor label = landedOn(button->palette().color(QPalette::Disabled, QPalette::ButtonText), fill);
        const double ringShown = strongestContrast(shot, ringArea, fill);
        const double labelInk = contrast(label, fill);
        QVERIFY2(ringShown >= labelInk * 0.9, qPrintable(QStringLiteral("ring %1, label %2").arg(ringShown).arg(labelInk)));
    }

    void aCertificateStylesIconStandsOut_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    // Each certificate style's icon is drawn in the style's own colour in the light look (the Gold Seal's
    // ochre exactly, though it reads a shade under 3:1 there) and stands out from its tile in the dark look
    // (3:1), the Classic navy too.
    void aCertificateStylesIconStandsOut()
    {
        QFETCH(bool, dark);
        TempStore store;
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        CertificatesScreen screen(QStringLiteral("Ama"));
        screen.resize(800, 900);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        const QImage image = screen.grab().toImage();
        const QColor tile = viewScheme().surfaceContainerLow;
        for (const CertificateCosmetic &style : CertificateService::cosmetics()) {
            // The icon sits on a faint disc of its own colour.
            const QColor disc = landedOn(withAlpha(palette::colour(style.colour), 0.14), tile);
            QWidget *styleTile = screen.styleTile(style.id);
            QVERIFY2(styleTile, qPrintable(style.id));
            QLabel *icon = styleTile->findChildren<QLabel *>().first();   // the first thing in the tile
            const QRect area(icon->mapTo(&screen, QPoint()), icon->size());
            if (!dark) {
                const int exact = exactPixels(image, area, palette::colour(style.colour));
                QVERIFY2(exact > 20, qPrintable(QStringLiteral("%1: %2 pixels").arg(style.id).arg(exact)));
                continue;
            }
            const double shown = strongestContrast(image, area, disc);
            QVERIFY2(shown >= 3.0, qPrintable(QStringLiteral("%1: %2").arg(style.id).arg(shown)));
        }
    }

    void theRevealedAnswerReads_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    // The basic-school check's revealed answer: its green label and tick exactly in the light look, and in the
    // dark look a shade that reads on the tile's faint green (4.5:1 the text, 3:1 the tick).
    void theRevealedAnswerReads()
    {
        QFETCH(bool, dark);
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        QuizQuestion question;
        question.question = QStringLiteral("Which device keeps files?");
        question.options = {QStringLiteral("Hard disk"), QStringLiteral("Speaker")};
        question.correctAnswer = QStringLiteral("Hard disk");
        basictrack::QuizTile tile(1, question);
        tile.resize(420, 300);
        tile.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tile));
        QTest::mouseClick(tile.toggle(), Qt::LeftButton);
        QVERIFY(tile.findChildren<QFrame *>(QStringLiteral("quizOption")).first()->findChild<QLabel *>(QStringLiteral("answerTick")));
        QTest::qWait(0);
        const QImage image = tile.grab().toImage();
        const QColor green = palette::colour(palette::kGreen);
        const QColor fill = landedOn(withAlpha(green, 0.08), viewScheme().surface);
        QLabel *label = nullptr;
        for (QLabel *each : tile.findChildren<QLabel *>())
            if (each->text() == question.correctAnswer) label = each;
        QLabel *tick = tile.findChild<QLabel *>(QStringLiteral("answerTick"));
        QVERIFY(label && tick);
        for (auto [widget, needed] : {std::pair<QWidget *, double>{label, 4.5}, {tick, 3.0}}) {
            const QRect area(widget->mapTo(&tile, QPoint()), widget->size());
            if (!dark) {
                const int exact = exactPixels(image, area, green);
                QVERIFY2(exact > 10, qPrintable(QStringLiteral("%1 pixels").arg(exact)));
                continue;
            }
            const double shown = strongestContrast(image, area, fill);
            QVERIFY2(shown >= needed, qPrintable(QStringLiteral("%1: %2").arg(widget->objectName()).arg(shown)));
        }
    }

    void anAssessmentsSectionIconsStandOut_data() { aFocusedFieldShowsItsLabelAndBorder_data(); }
    // The assessment's section icons: the given indigo in the light look, standing out from the page in the dark.
    void anAssessmentsSectionIconsStandOut()
    {
        QFETCH(bool, dark);
        TempStore store;
        themeModeNotifier().setValue(dark ? ThemeMode::Dark : ThemeMode::Light);
        viewTheme().applyToApplication(1.0);
        AssessmentScreen screen(QStringLiteral("assets/assessments/ict_y1_s2_ss1_assessment.json"));
        screen.resize(900, 4000);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_VERIFY(screen.isLoaded());
        QTest::qWait(0);
        const QImage image = screen.grab().toImage();
        const QColor indigo = palette::colour(palette::kMidIndigo);
        const QList<QWidget *> sections = screen.findChildren<QWidget *>(QStringLiteral("section"));
        QVERIFY(sections.size() >= 3);
        for (QWidget *section : sections) {
            QLabel *icon = section->findChildren<QLabel *>().first();
            const QRect area(icon->mapTo(&screen, QPoint()), icon->size());
            if (!dark) {
                const int exact = exactPixels(image, area, indigo);
                QVERIFY2(exact > 10, qPrintable(QStringLiteral("%1 pixels").arg(exact)));
                continue;
            }
            const QColor page = dominantColour(image, QRect(section->mapTo(&screen, QPoint()), section->size()));
            const double shown = strongestContrast(image, area, page);
            QVERIFY2(shown >= 3.0, qPrintable(QString::number(shown)));
        }
    }
};

QTEST_MAIN(TestDarkLookContrast)
#include "tst_dark_look_contrast.moc"
