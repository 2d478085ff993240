/*
 * Paints an achievement card in fixed 360 by 640 coordinates through paintCard. The on-screen
 * paintEvent, which scales to fit, and render, which draws an off-screen image at a chosen ratio,
 * both go through it. The share dialog puts the card, a first-name switch, a hint and export
 * actions in a scroll area. Its content reports a height for its width, so the card shrinks before
 * anything scrolls. The switch rebuilds the shown name through displayNameFor, and the export
 * callbacks render the card at kExportRatio and name the files from badgeKey.
 */
#include "widgets/achievement_card.h"
#include "theme/palette.h"

#include "platform/picture_export.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/clock.h"
#include "ui/navigator.h"
#include "ui/switch_tile.h"
#include "ui/tinted_icon.h"
#include "ui/scrolling_column.h"
#include "widgets/auth_kit.h"
#include "widgets/certificate_card.h"
#include "widgets/export_actions.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpression>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr QRgb kAchievementPaleBlue = palette::kIceBlue;
constexpr double kAchievementSide = 28;   // text inset from the card's sides
const QString kAnonymousLearner = QStringLiteral("A Korvani learner");

// Draws centred text in the card's width from y down; answers the height used.
double drawCentredText(QPainter &p, const QString &text, const QFont &font, const QColor &colour, double y, bool wrap, bool elide)
{
    const QFontMetricsF metrics(font);
    // The area is 304 wide (360 less 28 on each side). Its 1000 height puts no practical limit on
    // wrapped text.
    const QRectF area(kAchievementSide, y, AchievementCard::kWidth - 2 * kAchievementSide, 1000);
    const QString shown = elide ? metrics.elidedText(text, Qt::ElideRight, area.width()) : text;
    const int flags = Qt::AlignHCenter | Qt::AlignTop | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
    // The height is measured with the same flags and text as the drawing, so callers can stack the
    // next line right below.
    const QRectF used = metrics.boundingRect(area, flags, shown);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(area, flags, shown);
    return used.height();
}

} // namespace

AchievementCard::AchievementCard(const QString &displayName, const AchievementDetails &details, QWidget *parent)
    : QWidget(parent)
    , m_name(displayName)
    , m_details(details)
{
    setObjectName(QStringLiteral("achievementCard"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Half the card's size, 180 by 320.
    setMinimumSize(kWidth / 2, kHeight / 2);
}

void AchievementCard::setDisplayName(const QString &displayName)
{
    m_name = displayName;
    update();
}

QString AchievementCard::displayNameFor(const QString &studentName, bool showFirstName)
{
    if (!showFirstName) return kAnonymousLearner;
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    // Splits on runs of whitespace, so " Ana  Maria Pop " gives "Ana". A blank name falls back to
    // the anonymous name.
    const QStringList words = studentName.trimmed().split(spaces, Qt::SkipEmptyParts);
    return words.isEmpty() ? kAnonymousLearner : words.first();
}

QString AchievementCard::dateLine(const QDate &date)
{
    // An invalid date gives an empty string, and the subject line then ends with the bare
    // separator.
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QString AchievementCard::badgeKey(const QString &label)
{
    // The label is lowercased before it becomes part of a file name.
    return PictureExport::fileNamePart(label.toLower());
}

QStringList AchievementCard::lines() const
{
    // paintCard reads entries 1 to 6 by position, so this order must match it. Entry 0 is drawn
    // there from its own literal.
    return {QStringLiteral("Korvani Learn"),
            m_details.label.toUpper(),
            m_name,
            m_details.achievementLine,
            m_details.description,
            m_details.subject + QStringLiteral("  •  ") + dateLine(m_details.date),
            QStringLiteral("LEARN • APPLY • BUILD")};
}

QImage AchievementCard::render(double ratio) const
{
    // The size is rounded up so fractional ratios still cover the card: 360 × 1.33 = 478.8 becomes
    // 479. Ratio 3 gives 1080 by 1920.
    QImage image(int(std::ceil(kWidth * ratio)), int(std::ceil(kHeight * ratio)), QImage::Format_ARGB32_Premultiplied);
    // If the image cannot be allocated, the null image is returned unpainted.
    if (image.isNull()) return image;
    // With the pixel ratio set, the painter keeps working in card units at any ratio.
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintCard(p, ratio);
    return image;
}

void AchievementCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // Shown at whatever size fits, proportions kept, centred.
    const double scale = std::min(width() / double(kWidth), height() / double(kHeight));
    p.translate((width() - kWidth * scale) / 2, (height() - kHeight * scale) / 2);
    p.scale(scale, scale);
    // The ratio passed on includes the on-screen scale, so icons are rasterised for the pixels
    // actually shown.
    paintCard(p, devicePixelRatioF() * scale);
}

void AchievementCard::paintCard(QPainter &p, double ratio) const
{
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRectF card(0, 0, kWidth, kHeight);
    p.save();
    // The clip stops the corner circles, whose radii reach past the card's edges, from painting
    // outside it.
    p.setClipRect(card);
    QLinearGradient background(card.topLeft(), card.bottomRight());
    background.setColorAt(0, palette::colour(palette::kNightBlue));
    background.setColorAt(0.5, palette::colour(palette::kIndigo));
    background.setColorAt(1, palette::colour(palette::kRoyalBlue));
    p.fillRect(card, background);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(palette::colour(m_details.colour), 0.10));
    p.drawEllipse(QPointF(kWidth - 20, 20), 115, 115);
    p.drawEllipse(QPointF(20, kHeight - 20), 135, 135);

    // Header: the cap and the name of the app on one line.
    const QFont brand = pictureFont(19, 900);
    const double brandWidth = QFontMetricsF(brand).horizontalAdvance(QStringLiteral("Korvani Learn"));
    // The row is the 25-wide icon, an 8-pixel gap and the brand text, centred as one unit.
    const double rowWidth = 25 + 8 + brandWidth;
    double x = (kWidth - rowWidth) / 2;
    constexpr double kHeaderY = 40;
    p.drawPixmap(QPointF(x, kHeaderY), tintedIcon(QIcon(QStringLiteral(":/icons/school.svg")), 25, Qt::white, ratio));
    p.setFont(brand);
    p.setPen(Qt::white);
    // The text box starts after the icon and gap, at x + 33. Its 33 height, starting 4 above the
    // icon, centres the text on the icon: 36 + 16.5 = 40 + 12.5.
    p.drawText(QRectF(x + 33, kHeaderY - 4, brandWidth + 4, 33), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Korvani Learn"));

    // The medallion with its glow.
    constexpr double kMedal = 142;
    // The medallion's centre sits at y = 110 + 71 = 181.
    const QPointF centre(kWidth / 2.0, 110 + kMedal / 2);
    QRadialGradient glow(centre, kMedal * 0.8);
    glow.setColorAt(0.55, withAlpha(palette::colour(m_details.colour), 0.35));
    glow.setColorAt(1, withAlpha(palette::colour(m_details.colour), 0));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    // Within 0.55 of the radius the glow has the first stop's 35% colour; from there it fades to
    // nothing at about 113.6.
    p.drawEllipse(centre, kMedal * 0.8, kMedal * 0.8);
    p.setBrush(withAlpha(palette::colour(m_details.colour), 0.18));
    p.setPen(QPen(palette::colour(m_details.colour), 3));
    // Inset by half the 3-pixel pen, so the stroke stays inside the 142 circle.
    p.drawEllipse(centre, kMedal / 2 - 1.5, kMedal / 2 - 1.5);
    p.drawPixmap(centre - QPointF(38, 38),
                 tintedIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(m_details.icon)), 76, palette::colour(m_details.colour), ratio));

    const QStringList texts = lines();
    // The texts start 26 below the medallion, at 181 + 71 + 26 = 278. Each line then adds its own
    // height plus a gap of 14, 6 or 12.
    double y = centre.y() + kMedal / 2 + 26;
    y += drawCentredText(p, texts[1], pictureFont(15, 900, 1.8), palette::colour(m_details.colour), y, false, true) + 14;
    y += drawCentredText(p, texts[2], pictureFont(27, 900), Qt::white, y, false, true) + 6;
    y += drawCentredText(p, texts[3], pictureFont(24, 800), Qt::white, y, true, false) + 12;
    drawCentredText(p, texts[4], pictureFont(15, 400), palette::colour(kAchievementPaleBlue), y, true, false);

    // Bottom: the subject and date pill over the motto.
    const QFont small = pictureFont(13, 400);
    const QFontMetricsF smallMetrics(small);
    // The pill fits the text plus 32 of padding, capped at the 304 inner width.
    const double pillWidth = std::min(kWidth - 2 * kAchievementSide, smallMetrics.horizontalAdvance(texts[5]) + 32);
    // The pill's top is at 640 − 104 = 536. A radius of half its 34 height makes the ends round.
    const QRectF pill((kWidth - pillWidth) / 2, kHeight - 104, pillWidth, 34);
    p.setPen(QPen(withAlpha(palette::colour(palette::kWhite), 60 / 255.0), 1));
    p.setBrush(withAlpha(palette::colour(palette::kWhite), 36 / 255.0));
    p.drawRoundedRect(pill, 17, 17);
    p.setFont(small);
    p.setPen(Qt::white);
    // The text is elided to leave 12 on each side inside the pill.
    p.drawText(pill, Qt::AlignCenter | Qt::TextSingleLine, smallMetrics.elidedText(texts[5], Qt::ElideRight, pillWidth - 24));
    // The motto is a single line whose top is at y = 592.
    drawCentredText(p, texts[6], pictureFont(11, 400, 2), withAlpha(palette::colour(palette::kWhite), 178 / 255.0), kHeight - 48, false, false);
    p.restore();
}

namespace {
// What scrolls under the share dialog's title: the picture, which shrinks to what is left down to its least
// size, and the rows under it. Asked for its height at a width, it gives the least it can take, so that it
// scrolls only once the picture is at its least.
class ShareBody : public QWidget {
public:
    // Set by the dialog before any layout query; every method below reads it.
    QWidget *picture = nullptr;
    // With the picture as large as the width allows.
    int wantedHeight(int width) const { return rowsHeight(width) + picture->heightForWidth(width); }
    int heightForWidth(int width) const override { return rowsHeight(width) + picture->minimumHeight(); }

private:
    // This is the layout's total at this width less the picture's size-hint height.
    int rowsHeight(int width) const { return layout()->totalHeightForWidth(width) - picture->sizeHint().height(); }
};

// Asks for what its content wants at a width, as if it did not scroll.
class FittingScroll : public QScrollArea {
public:
    explicit FittingScroll(QWidget *parent) : QScrollArea(parent)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    // widget() must be a ShareBody; the dialog sets one before the area is laid out.
    int heightForWidth(int width) const override { return static_cast<const ShareBody *>(widget())->wantedHeight(width); }
};
} // namespace

AchievementShareDialog::AchievementShareDialog(const QString &studentName, const AchievementDetails &details, QWidget *parent)
    : QWidget(parent)
    , m_student(studentName)
    , m_details(details)
{
    setObjectName(QStringLiteral("achievementShareDialog"));
    setMaximumSize(kMaxWidth, kMaxHeight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 20);
    layout->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = new QLabel(QStringLiteral("Share achievement"), this);
    title->setTextFormat(Qt::PlainText);
    Typography::setStyle(title, TextStyle::TitleLarge);
    title->setStyleSheet(QStringLiteral("font-weight: 800;"));
    titleRow->addWidget(title, 1);
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("closeButton"));
    // The close icon is recoloured from the scheme each time the look changes.
    followLook(close, [close] { close->setIcon(authkit::icon(QStringLiteral("close"), viewScheme().onSurfaceVariant, 22)); });
    close->setIconSize(QSize(22, 22));
    close->setToolTip(QStringLiteral("Close"));
    close->setAccessibleName(QStringLiteral("Close"));
    close->setAutoRaise(true);
    connect(close, &QToolButton::clicked, this, [this] { closeRouteOf(this); });
    titleRow->addWidget(close);
    layout->addLayout(titleRow);

    // Below the title everything scrolls once the window is too low for it: the picture shrinks only so far,
    // and nothing is laid over it.
    auto *scroll = new FittingScroll(this);
    scroll->setObjectName(QStringLiteral("shareScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content follows the viewport's width, and the horizontal bar never shows.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    seeThroughScrollArea(scroll);
    auto *content = new ShareBody;
    auto *body = new QVBoxLayout(content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(12);
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    // The card starts with the anonymous name, matching the switch being off at first.
    m_card = new AchievementCard(AchievementCard::displayNameFor(m_student, false), m_details, content);
    // Here the picture takes what is left rather than asking a height for its width.
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    content->picture = m_card;
    // Stretch 1 gives the card whatever height the rows below leave.
    body->addWidget(m_card, 1);

    // A switch drawn in the look's own colours: the platform's check box is a black square on the dark dialog.
    m_switch = new SwitchTile(QStringLiteral("Show my first name"), QString(), content);
    m_switch->setObjectName(QStringLiteral("showFirstName"));
    Typography::setStyle(m_switch, TextStyle::BodyLarge);
    // Each toggle recomputes the name from the full student name, so turning the switch off again
    // restores the anonymous name.
    connect(m_switch, &QAbstractButton::toggled, this, [this](bool on) { m_card->setDisplayName(AchievementCard::displayNameFor(m_student, on)); });
    body->addWidget(m_switch);
    auto *hint = new QLabel(QStringLiteral("Off by default. Turn it on only if you want it on the card."), content);
    hint->setTextFormat(Qt::PlainText);
    hint->setWordWrap(true);
    Typography::setStyle(hint, TextStyle::BodySmall);
    inkFromLook(hint, &ColorScheme::onSurfaceVariant);
    body->addWidget(hint);

    ExportActions::Picture picture;
    // Exports always render at ratio 3, giving 1080 by 1920, whatever the on-screen size, with the
    // name currently shown.
    picture.capture = [this] { return PictureExport::encodePng(m_card->render(AchievementCard::kExportRatio)); };
    picture.downloadName = [this] { return downloadFileName(); };
    picture.shareName = [this] { return shareFileName(); };
    picture.shareText = [this] { return shareText(); };
    picture.replaceShared = true;
    m_actions = new ExportActions({QStringLiteral("Achievement downloaded to "), QStringLiteral("Could not download achievement: "),
                                   QStringLiteral("Could not prepare the achievement: ")},
                                  std::move(picture), content);
    body->addWidget(m_actions);
}

QString AchievementShareDialog::downloadFileName() const
{
    return QStringLiteral("korvani_") + AchievementCard::badgeKey(m_details.label) + QStringLiteral(".png");
}

QString AchievementShareDialog::shareFileName() const
{
    // The milliseconds part makes each share's file name differ from the last.
    return QStringLiteral("korvani_") + AchievementCard::badgeKey(m_details.label) + QLatin1Char('_') + QString::number(Clock::nowMs())
        + QStringLiteral(".png");
}

QString AchievementShareDialog::shareText() const
{
    // Details of "mastered a first lesson" in "Maths" give "🏆 mastered a first lesson in Maths on
    // Korvani Learn!".
    return QStringLiteral("🏆 ") + m_details.achievementLine + QStringLiteral(" in ") + m_details.subject + QStringLiteral(" on Korvani Learn!");
}
