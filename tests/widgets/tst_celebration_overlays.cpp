/*
 * Tests the celebration overlays at two levels. The frame functions confettiPieceAt, makeConfetti
 * and rewardPopAt are checked at chosen times against expected positions, opacities and scales.
 * The RewardBurst and ConfettiBurst widgets are tested lying over a page that holds a button. init
 * installs a fake sound player factory; cleanup deletes every player it made and resets haptics,
 * sound and assets, so each test sees only its own sounds and haptic requests.
 */
#include "helpers/asset_bundle.h"
#include "services/sound_service.h"
#include "support/fake_sound_player.h"
#include "support/temp_store.h"
#include "ui/haptics.h"
#include "widgets/confetti_burst.h"
#include "widgets/reward_burst.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {
// Only x and delay vary; drift 0.1, sway 2 and spin 4 are fixed so that expected positions in
// confettiPieces can be worked out by hand.
ConfettiParticle particle(double x, double delay)
{
    ConfettiParticle p;
    p.x = x;
    p.delay = delay;
    p.drift = 0.1;
    p.sway = 2;
    p.spin = 4;
    p.size = 8;
    return p;
}

// True when any pixel of the widget's picture is not fully transparent.
bool drawsAnything(QWidget &w)
{
    // The image starts fully transparent, so any non-zero alpha can only come from the widget's
    // painting. A zero-sized widget gives an empty image and so false.
    QImage image(w.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    w.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) return true;
    return false;
}
}

class TestCelebrationOverlays : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        FakeSoundPlayer::made().clear();
        SoundService::setPlayerFactoryForTesting([] { return new FakeSoundPlayer; });
    }
    void cleanup()
    {
        Haptics::resetForTesting();
        for (const auto &player : FakeSoundPlayer::made()) delete player.data();
        SoundService::resetForTesting();
        AssetBundle::resetForTesting();
    }

    // The expected values fit a progress of (t − delay)/(1 − delay). For delay 0.2 at t 0.5 that
    // is 0.3/0.8 = 0.375, so the centre is 300 of 800 pixels down. A piece is not drawn before its
    // delay, at t equal to its delay, or at t 1.0. With delay 0 at t 0.875 it is drawn at half
    // opacity.
    void confettiPieces_data()
    {
        QTest::addColumn<double>("delay");
        QTest::addColumn<double>("t");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<double>("down");     // share of the height
        QTest::addColumn<double>("opacity");
        QTest::newRow("not started") << 0.2 << 0.1 << false << 0.0 << 0.0;
        QTest::newRow("delay 0.2 at half time") << 0.2 << 0.5 << true << 0.375 << 1.0;
        QTest::newRow("delay 0.5 at half time") << 0.5 << 0.5 << false << 0.0 << 0.0;
        QTest::newRow("fading") << 0.0 << 0.875 << true << 0.875 << 0.5;
        QTest::newRow("at the end") << 0.1 << 1.0 << false << 0.0 << 0.0;
    }
    void confettiPieces()
    {
        QFETCH(double, delay);
        QFETCH(double, t);
        QFETCH(bool, drawn);
        QFETCH(double, down);
        QFETCH(double, opacity);
        // With an area of 400 by 800 and x 0.5, the expected centre x is 200 plus sin(2π·sway·p)
        // times 400·0.1 = 40 pixels. The expected angle is spin·p·π, with p the share of the
        // height.
        const auto piece = celebration::confettiPieceAt(particle(0.5, delay), t, QSizeF(400, 800));
        QCOMPARE(bool(piece), drawn);
        if (!piece) return;
        QCOMPARE(piece->centre.y(), 800 * down);
        QCOMPARE(piece->opacity, opacity);
        const double p = down;
        QVERIFY(qFuzzyCompare(piece->centre.x(), 200 + std::sin(2 * M_PI * 2 * p) * 400 * 0.1));
        QVERIFY(qFuzzyCompare(piece->angle, 4 * p * M_PI));
    }

    void particlesDrawWithinTheirRanges()
    {
        // A fixed seed of 7 makes the draw repeatable, so any failure here reproduces.
        QRandomGenerator random(7);
        const QList<ConfettiParticle> all = celebration::makeConfetti(random);
        QCOMPARE(all.size(), 46);
        QSet<QRgb> colours;
        for (const ConfettiParticle &p : all) {
            QVERIFY(p.x >= 0 && p.x < 1);
            QVERIFY(p.delay >= 0 && p.delay < 0.25);
            QVERIFY(p.drift >= 0.06 && p.drift < 0.16);
            QVERIFY(p.sway >= 2 && p.sway < 5);
            QVERIFY(p.spin >= -5 && p.spin < 5);
            QVERIFY(p.size >= 6 && p.size < 12);
            colours.insert(p.colour);
        }
        // More than one colour but at most six distinct ones must appear among the 46 particles.
        QVERIFY(colours.size() > 1);
        QVERIFY(colours.size() <= 6);
    }

    void rewardPop_data()
    {
        QTest::addColumn<double>("t");
        QTest::addColumn<double>("scale");
        QTest::addColumn<double>("opacity");
        // Scale grows from 0.3 at t 0 to 1.18 at t 0.40, settles at 1.0 by 0.65 and holds there,
        // and ends at 0.85. Opacity rises from 0 to 1 and is back to 0 at t 1.0.
        QTest::newRow("start") << 0.0 << 0.3 << 0.0;
        QTest::newRow("end of the grow") << 0.40 << 1.18 << 1.0;
        QTest::newRow("settled") << 0.65 << 1.0 << 1.0;
        QTest::newRow("held") << 0.75 << 1.0 << 1.0;
        // A scale of −1 marks a row whose scale is not checked; rewardPop compares scale only when
        // the expected value is non-negative.
        QTest::newRow("fading") << 0.875 << -1.0 << 0.5;
        QTest::newRow("end") << 1.0 << 0.85 << 0.0;
    }
    void rewardPop()
    {
        QFETCH(double, t);
        QFETCH(double, scale);
        QFETCH(double, opacity);
        const celebration::RewardPop pop = celebration::rewardPopAt(t);
        if (scale >= 0) QVERIFY2(qAbs(pop.scale - scale) < 1e-6, qPrintable(QString::number(pop.scale)));
        QVERIFY2(qAbs(pop.opacity - opacity) < 1e-6, qPrintable(QString::number(pop.opacity)));
        // Rise is only range-checked, from 0 to 0.35, with 1e-9 of slack for rounding.
        QVERIFY(pop.rise >= 0 && pop.rise <= 0.35 + 1e-9);
    }

    void overlaysDrawOnlyWhilePlayingAndLetClicksThrough()
    {
        TempStore store;
        QWidget page;
        page.resize(400, 600);
        auto *button = new QPushButton("Below", &page);
        button->setGeometry(150, 100, 100, 40);
        auto *reward = new RewardBurst(&page);
        auto *confetti = new ConfettiBurst(&page);
        reward->setGeometry(page.rect());
        confetti->setGeometry(page.rect());
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));

        QVERIFY(!drawsAnything(*reward));
        QVERIFY(!drawsAnything(*confetti));

        // The reward is fired without text, which is why currentText below is empty.
        reward->fire(std::nullopt);
        confetti->fire();
        // Each fire requests one medium impact, in the order the overlays were fired.
        QCOMPARE(Haptics::requested(), (QList<Haptics::Kind>{Haptics::Kind::MediumImpact, Haptics::Kind::MediumImpact}));
        // The card plays the reward sound by default, the confetti the level-up sound.
        QCOMPARE(FakeSoundPlayer::made().size(), 2);
        QVERIFY(FakeSoundPlayer::made().at(0)->file() != FakeSoundPlayer::made().at(1)->file());
        QVERIFY(FakeSoundPlayer::made().at(0)->file().toString().contains(QLatin1String("reward")));
        QVERIFY(FakeSoundPlayer::made().at(1)->file().toString().contains(QLatin1String("level")));
        // With no colour given the card uses its default colour.
        QCOMPARE(reward->currentColor(), QColor::fromRgba(0xFF2E7D32));
        QVERIFY(!reward->currentText());
        QCOMPARE(confetti->particles().size(), 46);

        QSignalSpy clicks(button, &QPushButton::clicked);
        // The point (150,100) plus the offset (50,20) is the same point, (200,120), that childAt
        // is asked about. The overlays cover that point, so the one counted click shows that they
        // let mouse presses through to the button.
        QTest::mouseClick(page.childAt(200, 120), Qt::LeftButton, {}, QPoint(50, 20));
        QCOMPARE(page.childAt(200, 120), button);
        QCOMPARE(clicks.count(), 1);

        QTRY_VERIFY(reward->isVisibleNow() && drawsAnything(*reward));
        QTRY_VERIFY(!confetti->visiblePieces().isEmpty());
        // The reward gets 3 s to reach the end of its animation and the confetti gets 4 s. At 1.0
        // neither overlay draws anything and no confetti pieces remain.
        QTRY_COMPARE_WITH_TIMEOUT(reward->animationValue(), 1.0, 3000);
        QVERIFY(!drawsAnything(*reward));
        QTRY_COMPARE_WITH_TIMEOUT(confetti->animationValue(), 1.0, 4000);
        QVERIFY(confetti->visiblePieces().isEmpty());
        QVERIFY(!drawsAnything(*confetti));

        // Firing again restarts with the new content.
        reward->fire(QStringLiteral("+5 XP"), RewardIcon::fire, QColor(Qt::red));
        // A second fire, now with text, icon and colour, restarts the animation at 0 at once.
        QCOMPARE(reward->animationValue(), 0.0);
        QCOMPARE(reward->currentText(), std::optional<QString>("+5 XP"));
    }
};

QTEST_MAIN(TestCelebrationOverlays)
#include "tst_celebration_overlays.moc"
