/*
 * Checks AuthSplitCard, the page that holds a brand panel and a form on one card, and its parts
 * AuthBrandPanel and CircularLogo. makeCard builds a page whose brand builder records each call,
 * so the tests can count how often each kind of panel is made. From the card width, the page puts
 * the brand on the left at 42% when wide, or as a 150-high strip above the form when narrow. The
 * tests also compare the painted shadow and page background pixel by pixel with references they
 * draw, test the wave outlines at fixed points, and check the logo's fallback and that a replaced
 * logo file is read again.
 */
#include "helpers/asset_bundle.h"
#include "support/temp_store.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/text_field.h"
#include "widgets/auth_split_card.h"
#include "widgets/circular_logo.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>
#include <QScrollBar>

namespace {
// Each entry is one call of the brand builder, in call order.
struct Built {
    QList<std::pair<bool, double>> brands;   // compact, wave inset
};

// The given form, or a one-field form when none is given, fills the form side; the 560 minimum
// height and the 150 brand strip are the values the layout tests expect.
AuthSplitCard *makeCard(Built &built, std::function<void()> onBack = {}, QWidget *form = nullptr)
{
    AuthSplitCard::Options options;
    // The builder keeps a reference to built and may run again when the layout switches, so built
    // must outlive the page.
    options.brandBuilder = [&built](bool compact, double inset) {
        built.brands.append({compact, inset});
        return new AuthBrandPanel(compact, inset);
    };
    options.formBuilder = [form] {
        if (form) return form;
        auto *w = new QWidget;
        auto *l = new QVBoxLayout(w);
        l->addWidget(new TextField(QStringLiteral("Your name")));
        return w;
    };
    options.onBack = std::move(onBack);
    options.wideMinHeight = 560;
    options.narrowBrandMinHeight = 150;
    return new AuthSplitCard(std::move(options));
}

// Shows the page at a size whose card is `cardWidth` wide (the page keeps 20 on each side).
void showWithCard(AuthSplitCard *page, int cardWidth, int height = 900)
{
    // The page adds kPageSpacing on each side, so this width leaves exactly cardWidth for the
    // card.
    page->resize(cardWidth + 2 * AuthSplitCard::kPageSpacing, height);
    page->show();
    // Processing events lets the resize and show lay the card out before the test reads any
    // geometry.
    QCoreApplication::processEvents();
}
} // namespace

class TestAuthSplitCard : public QObject {
    Q_OBJECT
private slots:
    // The shadow is the look of two dozen faint rings blended one after the other over the page; however it
    // is drawn, the pixels the card leaves showing stay within the rounding of that.
    void shadowLooksLikeItsRings_data()
    {
        QTest::addColumn<QSize>("card");
        QTest::addColumn<int>("pixelRatio");
        QTest::newRow("wide card") << QSize(940, 560) << 1;
        QTest::newRow("narrow card") << QSize(300, 420) << 1;
        QTest::newRow("small card") << QSize(90, 70) << 1;
        QTest::newRow("wide card, double density") << QSize(600, 400) << 2;
        // 0 stands for a device pixel ratio of 1.25, which an int column cannot hold.
        QTest::newRow("uneven density") << QSize(600, 400) << 0;   // 1.25
    }

    void shadowLooksLikeItsRings()
    {
        QFETCH(QSize, card);
        QFETCH(int, pixelRatio);
        const double ratio = pixelRatio ? pixelRatio : 1.25;
        // An odd offset puts the card off any round position, so the shadow's edges fall across
        // pixel boundaries.
        const QRect place(QPoint(37, 21), card);
        // 100 extra in each direction leaves room for the shadow around and below the card.
        const QSize page = card + QSize(100, 100);
        auto canvas = [&] {
            // The image is sized in device pixels but painted in logical units through its device
            // pixel ratio, as a widget on such a screen would be.
            QImage image((QSizeF(page) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            QPainter painter(&image);
            QLinearGradient gradient(QPointF(0, 0), QPointF(page.width(), page.height()));
            gradient.setColorAt(0, QColor::fromRgba(AuthSplitCard::kPageGradient[0]));
            gradient.setColorAt(1, QColor::fromRgba(AuthSplitCard::kPageGradient[2]));
            painter.fillRect(QRect(QPoint(), page), gradient);
            return image;
        };
        QImage rings = canvas();
        {
            QPainter painter(&rings);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 7));
            const QRectF shadow = QRectF(place).translated(0, AuthSplitCard::kShadowDrop);
            // Reference shadow: kShadowRings rounded rects, largest first, each grown by i on
            // every side with its radius grown by i, at alpha 7 below the card by kShadowDrop, so
            // the rings pile up darkest near the card.
            for (int i = AuthSplitCard::kShadowRings; i > 0; --i)
                painter.drawRoundedRect(shadow.adjusted(-i, -i, i, i), AuthSplitCard::kCornerRadius + i,
                                        AuthSplitCard::kCornerRadius + i);
        }
        QImage drawn = canvas();
        {
            QPainter painter(&drawn);
            painter.setRenderHint(QPainter::Antialiasing);
            // The same shadow as drawn by the code under test, on a fresh copy of the background.
            AuthSplitCard::paintShadow(painter, place);
        }
        // Only what the card leaves showing counts: its inside covers the rest.
        const QRectF hidden = QRectF(place.adjusted(1, 1, -1, -1));
        const QImage plain = canvas();
        int darkened = 0;
        int farthest = 0;
        for (int y = 0; y < rings.height(); ++y) {
            for (int x = 0; x < rings.width(); ++x) {
                // Each device pixel's centre is taken back to logical units before testing whether
                // the card hides it.
                if (hidden.contains(QPointF(x + 0.5, y + 0.5) / ratio)) continue;
                const QRgb want = rings.pixel(x, y);
                const QRgb got = drawn.pixel(x, y);
                // The difference of a pixel is its largest difference in any one colour channel.
                const int apart = std::max({std::abs(qRed(want) - qRed(got)), std::abs(qGreen(want) - qGreen(got)),
                                            std::abs(qBlue(want) - qBlue(got))});
                farthest = std::max(farthest, apart);
                // A pixel counts as darkened when its grey is more than 8 below the bare
                // background's.
                if (qGray(got) + 8 < qGray(plain.pixel(x, y))) ++darkened;
            }
        }
        // Blending the rings one by one rounds at every step, blending them at once rounds once: a few steps
        // apart where most rings overlap. A corner or an edge out of place would be tens of steps off.
        QVERIFY2(farthest <= 10, qPrintable(QStringLiteral("%1 apart").arg(farthest)));
        // The darkened count must exceed twice the card's perimeter in device pixels; for the wide
        // card that is 2 × (940 + 560) = 3000.
        QVERIFY(darkened > 2 * (card.width() + card.height()) * ratio * ratio);   // a shadow shows all round
    }

    void wideCardSplitsFortyTwoToFiftyEight()
    {
        Built built;
        std::unique_ptr<AuthSplitCard> page(makeCard(built));
        showWithCard(page.get(), 900);
        QVERIFY(page->isWide());
        QCOMPARE(page->card()->width(), 900);
        // 42% of a 900-wide card gives the brand panel 378.
        QCOMPARE(page->brandPanel()->geometry(), QRect(0, 0, 378, page->card()->height()));
        // The wave inset is a fifth of the brand width: 0.2 × 378 = 75.6.
        QCOMPARE(page->brandPanel()->waveInset(), 75.6);
        QVERIFY(!page->brandPanel()->isCompact());
        // The form takes the other 58%: 900 − 378 = 522.
        QCOMPARE(page->formPanel()->geometry(), QRect(378, 0, 522, page->card()->height()));
        QCOMPARE(page->formPanel()->layout()->contentsMargins(), AuthSplitCard::kWideFormInsets);
        QCOMPARE(page->card()->height(), 560);   // the form is shorter than the minimum
        // 76 is the 75.6 inset rounded up, so the brand content never reaches under the wave.
        QCOMPARE(page->brandPanel()->contentLayout()->contentsMargins().right(), 76);   // kept clear of the wave
    }

    void layoutSwitchesAtSixHundredForty_data()
    {
        QTest::addColumn<int>("cardWidth");
        QTest::addColumn<bool>("wide");
        // 639 and 640 sit on either side of the switch to the wide layout.
        QTest::newRow("639") << 639 << false;
        QTest::newRow("640") << 640 << true;
        QTest::newRow("360") << 360 << false;
    }
    void layoutSwitchesAtSixHundredForty()
    {
        QFETCH(int, cardWidth);
        QFETCH(bool, wide);
        Built built;
        std::unique_ptr<AuthSplitCard> page(makeCard(built));
        showWithCard(page.get(), cardWidth);
        QCOMPARE(page->isWide(), wide);
        QCOMPARE(page->brandPanel()->isCompact(), !wide);
        if (!wide) {
            // Narrow: the brand is a strip the full card width and 150 high, with a 30 wave inset,
            // and the form starts just below it.
            QCOMPARE(page->brandPanel()->geometry(), QRect(0, 0, cardWidth, 150));
            QCOMPARE(page->brandPanel()->waveInset(), 30.0);
            QCOMPARE(page->formPanel()->y(), 150);
            QCOMPARE(page->formPanel()->layout()->contentsMargins(), AuthSplitCard::kNarrowFormInsets);
        }
    }

    void cardIsAtMostNineEightyWideAndCentred()
    {
        Built built;
        std::unique_ptr<AuthSplitCard> page(makeCard(built));
        page->resize(1400, 800);
        page->show();
        QCoreApplication::processEvents();
        // On a 1400-wide page the card stops at 980 wide.
        QCOMPARE(page->card()->width(), 980);
        QCOMPARE(page->card()->x(), (1400 - 980) / 2);
        // Vertically centred at its 560 minimum height: (800 − 560) / 2 = 120.
        QCOMPARE(page->card()->y(), (800 - 560) / 2);
    }

    void formKeepsItsStateAcrossLayouts()
    {
        Built built;
        auto *form = new TextField(QStringLiteral("Email"));
        std::unique_ptr<AuthSplitCard> page(makeCard(built, {}, form));
        showWithCard(page.get(), 900);
        form->setText(QStringLiteral("ama@example.com"));
        showWithCard(page.get(), 400);
        QVERIFY(!page->isWide());
        // The very same form widget stays in place across the switch, so its typed text survives.
        QCOMPARE(page->form(), form);
        QVERIFY(form->isVisible());
        QCOMPARE(form->text(), QStringLiteral("ama@example.com"));
        showWithCard(page.get(), 900);
        // Each kind of brand panel is made once and kept.
        QCOMPARE(built.brands.size(), 2);
        QCOMPARE(built.brands.at(1).first, true);
    }

    // The page does not paint under the card's opaque inside; everything that shows is as before, to the
    // rounding of the gradient where a row is split around the card.
    void thePageUnderTheCardIsLeftOutNotLost()
    {
        Built built;
        std::unique_ptr<AuthSplitCard> page(makeCard(built));
        showWithCard(page.get(), 900, 700);
        auto *frame = page->findChild<QWidget *>(QStringLiteral("authSplitCardFrame"));
        QVERIFY(frame);
        const QRect card(frame->mapTo(page.get(), QPoint(0, 0)), frame->size());
        // One grab with the card and one with its frame hidden, compared outside the card's
        // rectangle.
        const QImage withCard = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        frame->hide();
        const QImage pageAlone = page->grab().toImage().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(withCard.size(), pageAlone.size());
        int farthest = 0;
        int compared = 0;
        for (int y = 0; y < withCard.height(); ++y) {
            for (int x = 0; x < withCard.width(); ++x) {
                if (card.contains(x, y)) continue;
                const QRgb a = withCard.pixel(x, y);
                const QRgb b = pageAlone.pixel(x, y);
                farthest = std::max({farthest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                     std::abs(qBlue(a) - qBlue(b))});
                ++compared;
            }
        }
        QVERIFY(compared > 0);
        // A difference of one step is allowed where the gradient is split around the card.
        QVERIFY2(farthest <= 1, qPrintable(QStringLiteral("%1 apart").arg(farthest)));
        // The card's corners show the page through their rounding: not left unpainted.
        QCOMPARE(withCard.pixel(card.topLeft()), pageAlone.pixel(card.topLeft()));
        // Inside, the card's own surface, beside the form's content.
        QCOMPARE(QColor(withCard.pixel(card.right() - 8, card.center().y())), viewScheme().surface);
    }

    void shortWindowScrolls()
    {
        Built built;
        std::unique_ptr<AuthSplitCard> page(makeCard(built));
        showWithCard(page.get(), 900, 400);
        auto *scroll = page->findChild<QScrollArea *>();
        // The scrolled content is the 560 card plus the spacing above and below, 600 in all,
        // taller than the 400 window.
        QCOMPARE(scroll->widget()->height(), 560 + 2 * AuthSplitCard::kPageSpacing);
        // A positive maximum means the scroll bar can move.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    }

    void backButtonOnlyWhenThereIsSomewhereToGo()
    {
        Built built;
        std::unique_ptr<AuthSplitCard> plain(makeCard(built));
        // Without onBack no back button is made at all.
        QVERIFY(!plain->backButton());
        int backs = 0;
        std::unique_ptr<AuthSplitCard> page(makeCard(built, [&] { ++backs; }));
        showWithCard(page.get(), 900);
        QToolButton *back = page->backButton();
        QVERIFY(back);
        QCOMPARE(back->toolTip(), QStringLiteral("Back"));
        // With onBack the button sits at (4, 8), and one click calls onBack once.
        QCOMPARE(back->pos(), QPoint(4, 8));
        QTest::mouseClick(back, Qt::LeftButton);
        QCOMPARE(backs, 1);
    }

    void wavesFollowTheirOutlines_data()
    {
        QTest::addColumn<bool>("right");
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<bool>("inside");
        // A 100 by 100 panel.
        QTest::newRow("right: top edge stops at 0.9w") << true << QPointF(93, 1) << false;
        QTest::newRow("right: bulges to the edge at 0.42h") << true << QPointF(99, 42) << true;
        QTest::newRow("right: pulled in to 0.8w at 0.76h") << true << QPointF(84, 76) << false;
        QTest::newRow("right: inside it") << true << QPointF(78, 76) << true;
        QTest::newRow("right: ends at 0.88w") << true << QPointF(87, 99.5) << true;
        QTest::newRow("bottom: right side down to 0.88h") << false << QPointF(99, 87) << true;
        QTest::newRow("bottom: below it") << false << QPointF(99, 90) << false;
        QTest::newRow("bottom: reaches the bottom at 0.42w") << false << QPointF(42, 99) << true;
        QTest::newRow("bottom: left corner cut at 0.9h") << false << QPointF(1, 95) << false;
    }
    void wavesFollowTheirOutlines()
    {
        QFETCH(bool, right);
        QFETCH(QPointF, point);
        QFETCH(bool, inside);
        // The right-edge wave is the wide brand panel's outline and the bottom-edge wave the
        // compact one's.
        const QPainterPath wave = right ? AuthBrandPanel::rightEdgeWave(QSizeF(100, 100))
                                        : AuthBrandPanel::bottomEdgeWave(QSizeF(100, 100));
        QCOMPARE(wave.contains(point), inside);
    }

    void logoFallsBackToAComputerOnWhite()
    {
        const int d = 80;
        auto pixelNearTop = [d](CircularLogo &logo) {
            logo.resize(d, d);
            return logo.grab().toImage().pixelColor(d / 2, d / 10);
        };
        CircularLogo withImage(d);
        QVERIFY(withImage.showsImage());
        // The default assets hold the logo image, whose top is much bluer than red.
        QVERIFY(pixelNearTop(withImage).blue() > pixelNearTop(withImage).red() + 60);   // the blue logo

        QTemporaryDir empty;
        // An empty assets folder gives the logo no image file, so it draws the fallback.
        AssetBundle::setDirectoryForTesting(empty.path());
        CircularLogo fallback(d);
        // The folder is reset right after construction, yet the logo keeps the fallback, so its
        // choice is made when it is built.
        AssetBundle::resetForTesting();
        QVERIFY(!fallback.showsImage());
        QCOMPARE(pixelNearTop(fallback), QColor(Qt::white));
        // The computer in brand blue; its screen is cut out, so the whole middle is looked at.
        const QImage shot = fallback.grab().toImage();
        int blue = 0;
        for (int y = d / 4; y < 3 * d / 4; ++y)
            for (int x = d / 4; x < 3 * d / 4; ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (c.blue() > c.red() + 60) ++blue;
            }
        // At least d² / 50 = 128 clearly blue pixels in the middle half show the computer drawn
        // there.
        QVERIFY2(blue > d * d / 50, qPrintable(QString::number(blue)));
    }

    // A logo file replaced since it was last read is read again.
    void aLogoIsTheFilesCurrentVersion()
    {
        QTemporaryDir assets;
        QVERIFY(QDir(assets.path()).mkpath(QStringLiteral("images")));
        const QString file = assets.filePath(QStringLiteral("images/logo.png"));
        auto writeLogo = [&file](QColor colour, int side, const QDateTime &when) {
            QImage image(side, side, QImage::Format_RGB32);
            image.fill(colour);
            QVERIFY(image.save(file));
            QFile stamped(file);
            QVERIFY(stamped.open(QIODevice::ReadWrite));
            QVERIFY(stamped.setFileTime(when, QFileDevice::FileModificationTime));
        };
        // The centre of an 80-wide logo, inside its circle.
        auto centre = [](CircularLogo &logo) { return logo.grab().toImage().pixelColor(40, 40); };
        const QDateTime earlier = QDateTime::currentDateTime().addSecs(-60);
        // The first file is red, 16 pixels square and stamped a minute ago.
        writeLogo(Qt::red, 16, earlier);
        AssetBundle::setDirectoryForTesting(assets.path());
        CircularLogo first(80);
        QCOMPARE(centre(first), QColor(Qt::red));

        // The replacement differs in colour, size and modification time, and the folder is set
        // again before the second logo is built.
        writeLogo(Qt::green, 32, earlier.addSecs(30));
        AssetBundle::setDirectoryForTesting(assets.path());
        CircularLogo second(80);
        AssetBundle::resetForTesting();
        QCOMPARE(centre(second), QColor(Qt::green));
    }
};

QTEST_MAIN(TestAuthSplitCard)
#include "tst_auth_split_card.moc"
