/*
 * Paints a certificate at a fixed design width and scales it uniformly, centred, into whatever
 * size the widget is given, while the widget keeps its height tied to its width through kAspect.
 * lines() builds the wording from the kind, name, subject, date and ID; paintEvent turns the first
 * seven lines into styled rows, stacks them under an icon, and centres that block vertically. A
 * locked card is drawn faded on a light backdrop with a dark pill naming the lock on top. A
 * left-button release inside the card emits tapped.
 */
#include "widgets/certificate_card.h"
#include "theme/palette.h"

#include "services/api_config.h"
#include "theme/current_look.h"
#include "ui/tinted_icon.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The card is drawn at this width and scaled to the size it is given.
constexpr double kCertificateDesignWidth = 480;
// The design height comes from the card's own aspect, so the design and the widget share
// proportions.
constexpr double kCertificateDesignHeight = kCertificateDesignWidth / CertificateCard::kAspect;
constexpr double kCertificateSideInset = 30;
constexpr QRgb kCertificateGrey = palette::kGrey700;

// A styled text row: gapAbove is space added before the row, and elide cuts the row to the text
// width.
struct CertificateLine {
    QString text;
    QFont font;
    QColor colour;
    double gapAbove = 0;
    bool elide = false;
};

} // namespace

// Builds on the application font with the size rounded to whole pixels: 8.5 gives 9 and 7.5 gives
// 8. Letter spacing is set only when positive.
QFont pictureFont(double size, int weight, double letterSpacing)
{
    QFont font = QApplication::font();
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing > 0) font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

CertificateCard::CertificateCard(const QString &studentName, const QString &subject, const QDateTime &earnedAt,
                                 const QString &certificateId, const CertificateCosmetic &style, const QString &kind, bool locked,
                                 QWidget *parent)
    : QWidget(parent)
    , m_student(studentName)
    , m_subject(subject)
    , m_earnedAt(earnedAt)
    , m_id(certificateId)
    , m_style(style)
    , m_kind(kind)
    , m_locked(locked)
{
    setObjectName(QStringLiteral("certificateCard"));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height for width lets layouts that ask for it derive the height from the width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMinimumWidth(240);
    // The fixed height starts out matching the minimum width of 240. Because a fixed height pins
    // the minimum and maximum heights, resizeEvent has to refix it whenever the width changes.
    setFixedHeight(heightForWidth(240));
    setAccessibleName(QStringLiteral("Certificate: ") + subject);
}

// Month names are fixed English regardless of locale, and an invalid date gives an empty line. The
// day comes first with no padding and the year is padded to four digits, so a year of 987 prints
// as 0987.
QString CertificateCard::dateLine(const QDate &date)
{
    static const char *const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    if (!date.isValid()) return {};
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(QLatin1String(months[date.month() - 1])).arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString CertificateCard::verifyLine(const QString &certificateId)
{
    // The built-in address is a placeholder: with no backend there is nowhere to verify.
    if (!ApiConfig::isConfigured()) return {};
    QString base = ApiConfig::baseUrl();
    const qsizetype scheme = base.indexOf(QStringLiteral("https://"));
    if (scheme >= 0) base.remove(scheme, 8);
    return QStringLiteral("Verify at ") + base + QStringLiteral("/verify/") + certificateId;
}

// schoolCap, and any value outside the listed cases, fall through to the school icon.
QString CertificateCard::iconName(CertificateIcon icon)
{
    switch (icon) {
    case CertificateIcon::premiumSeal: return QStringLiteral("verified");
    case CertificateIcon::ribbonMedal: return QStringLiteral("medal");
    case CertificateIcon::schoolCap: break;
    }
    return QStringLiteral("school");
}

QStringList CertificateCard::lines() const
{
    // Only a kind that is exactly "mastery" gets the mastery wording; any other kind reads as
    // completion.
    const bool mastery = m_kind == QLatin1String("mastery");
    QStringList out{
        mastery ? QStringLiteral("CERTIFICATE OF MASTERY") : QStringLiteral("CERTIFICATE OF COMPLETION"),
        QStringLiteral("This certifies that"),
        m_student,
        mastery ? QStringLiteral("has demonstrated mastery of the full") : QStringLiteral("has successfully completed the full"),
        m_subject + QStringLiteral(" curriculum"),
        dateLine(m_earnedAt.date()),
        QStringLiteral("Issued by Korvani Learn  •  ID ") + m_id,
    };
    // A locked card gets its lock text as an eighth line; an unlocked card gets the verify line,
    // but only when there is one.
    if (m_locked) out.append(lockedText());
    else if (const QString verify = verifyLine(m_id); !verify.isEmpty()) out.append(verify);
    return out;
}

int CertificateCard::heightForWidth(int width) const
{
    // Height is the width divided by the aspect, rounded to the nearest pixel.
    return int(std::lround(width / kAspect));
}

QSize CertificateCard::sizeHint() const
{
    return QSize(560, heightForWidth(560));
}

void CertificateCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Height follows width in any layout, also where the layout does not ask for height-for-width.
    const int wanted = heightForWidth(width());
    // Comparing first stops setFixedHeight, which itself resizes the widget, from re-entering here
    // with the same height forever.
    if (height() != wanted) setFixedHeight(wanted);
}

void CertificateCard::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    // Emits only for a left-button release inside the card; where the press began is not checked.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

void CertificateCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    // The card keeps its proportions inside whatever it is given, centred.
    const double scale = std::min(width() / kCertificateDesignWidth, height() / kCertificateDesignHeight);
    // Any slack in the constrained direction is split evenly: a 240 px wide widget limited by
    // width gets a scale of 0.5 and a horizontal offset of 0.
    p.translate((width() - kCertificateDesignWidth * scale) / 2, (height() - kCertificateDesignHeight * scale) / 2);
    p.scale(scale, scale);
    // The device ratio is multiplied by the scale, so icons are rendered at the pixels they end up
    // covering: a ratio of 2 at scale 0.5 renders at 1.
    const double ratio = p.device()->devicePixelRatioF() * scale;
    const QColor colour = palette::colour(m_style.colour);

    const QRectF card(0, 0, kCertificateDesignWidth, kCertificateDesignHeight);
    if (m_locked) {
        // The preview is the paper certificate faded as over the light page, in either look: over the dark
        // page its grey lines would fade into black.
        QPainterPath backdrop;
        backdrop.addRoundedRect(card, 18, 18);
        p.fillPath(backdrop, pageOnLight());
        // The opacity applies to everything drawn from here on until it is reset before the pill.
        p.setOpacity(0.35);
    }
    QPainterPath paper;
    // The inset of 2 is half the 4 px stroke, so the frame's outer edge lands exactly on the
    // card's edge.
    paper.addRoundedRect(card.adjusted(2, 2, -2, -2), 16, 16);
    p.fillPath(paper, palette::colour(kPaper));
    p.setPen(QPen(colour, 4));
    p.drawPath(paper);
    QColor inner = colour;
    // The inner frame is the accent at 45% opacity, 12 px in from the card's edge.
    inner = withAlpha(inner, 0.45);
    p.setPen(QPen(inner, 1.5));
    p.drawRoundedRect(card.adjusted(12, 12, -12, -12), 10, 10);

    const QStringList texts = lines();
    const QColor grey = palette::colour(kCertificateGrey);
    // Only the first seven lines become rows here. The eighth line from lines() is not used: the
    // verify line is fetched again below, and the lock text goes into the pill.
    QList<CertificateLine> rows{
        {texts[0], pictureFont(12, 800, 1.5), colour, 8, false},
        {texts[1], pictureFont(11, 400), grey, 10, false},
        {texts[2], pictureFont(22, 900), palette::colour(kNameColour), 2, true},
        {texts[3], pictureFont(11, 400), grey, 2, false},
        {texts[4], pictureFont(15, 800), colour, 4, true},
        {texts[5], pictureFont(10, 400), grey, 12, false},
        {texts[6], pictureFont(8.5, 700), grey, 8, true},
    };
    const QString verify = m_locked ? QString() : verifyLine(m_id);
    // The verify row exists only on an unlocked card with a non-empty verify line.
    if (!verify.isEmpty()) rows.append({verify, pictureFont(7.5, 600), grey, 3, true});

    constexpr double kIcon = 40;
    double total = kIcon;
    // The block's height is the icon plus every row's gap and font height.
    for (const CertificateLine &row : rows) total += row.gapAbove + QFontMetricsF(row.font).height();
    // The block is centred vertically; if it is taller than the card, y goes negative and it
    // overflows equally at the top and bottom.
    double y = (kCertificateDesignHeight - total) / 2;
    p.drawPixmap(QPointF((kCertificateDesignWidth - kIcon) / 2, y),
                 tintedIcon(QIcon(QStringLiteral(":/icons/%1.svg").arg(iconName(m_style.icon))), int(kIcon), colour, ratio));
    y += kIcon;
    // Rows get the design width minus both side insets: 480 − 60 = 420.
    const double textWidth = kCertificateDesignWidth - 2 * kCertificateSideInset;
    for (const CertificateLine &row : rows) {
        y += row.gapAbove;
        const QFontMetricsF metrics(row.font);
        // Elided rows are cut with an ellipsis at 420; the other rows are drawn whole on a single
        // line, however long they are.
        const QString shown = row.elide ? metrics.elidedText(row.text, Qt::ElideRight, textWidth) : row.text;
        p.setFont(row.font);
        p.setPen(row.colour);
        p.drawText(QRectF(kCertificateSideInset, y, textWidth, metrics.height()), Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, shown);
        y += metrics.height();
    }

    if (!m_locked) return;
    // The pill is drawn at full strength over the faded card.
    p.setOpacity(1.0);
    const QFont font = pictureFont(13, 700);
    const QFontMetricsF metrics(font);
    constexpr double kLock = 16;
    const double textAdvance = metrics.horizontalAdvance(lockedText());
    // The pill is 16 padding, the 16 px lock, an 8 px gap, the text and 16 more padding: text 100
    // wide gives a pill 156 × 40, centred on the card.
    const QSizeF pill(16 + kLock + 8 + textAdvance + 16, 40);
    const QRectF pillRect(QPointF((kCertificateDesignWidth - pill.width()) / 2, (kCertificateDesignHeight - pill.height()) / 2), pill);
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(palette::colour(palette::kNearBlack), 0xE6 / 255.0));
    // Corners of half the height turn the pill's ends into semicircles.
    p.drawRoundedRect(pillRect, pill.height() / 2, pill.height() / 2);
    p.drawPixmap(QPointF(pillRect.left() + 16, pillRect.center().y() - kLock / 2),
                 tintedIcon(QIcon(QStringLiteral(":/icons/lock.svg")), int(kLock), Qt::white, ratio));
    p.setFont(font);
    p.setPen(Qt::white);
    // The text box is two pixels wider than the measured advance, and the text starts just past
    // the lock and its gap.
    p.drawText(QRectF(pillRect.left() + 16 + kLock + 8, pillRect.top(), textAdvance + 2, pill.height()), Qt::AlignLeft | Qt::AlignVCenter,
               lockedText());
}
