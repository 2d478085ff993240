#include "ui/app_bar.h"

#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/app_theme.h"
#include "theme/typography.h"
#include "ui/navigator.h"
#include "ui/text_elide.h"
#include "ui/tinted_icon.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
QIcon backArrowIcon()
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    QPainterPath arrow;
    arrow.moveTo(36, 24);
    arrow.lineTo(12, 24);
    arrow.moveTo(22, 13);
    arrow.lineTo(11, 24);
    arrow.lineTo(22, 35);
    painter.drawPath(arrow);
    return QIcon(pixmap);
}
} // namespace

AppBar::AppBar(const QString &title, QWidget *parent)
    : QFrame(parent), m_fullTitle(title)
{
    setAttribute(Qt::WA_StyledBackground);
    setFixedHeight(kHeight);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 0, 8, 0);
    layout->setSpacing(4);
    m_back = new QToolButton(this);
    m_back->setObjectName(QStringLiteral("appBarBack"));
    m_back->setIcon(backArrowIcon());
    m_back->setIconSize(QSize(24, 24));
    m_back->setToolTip(tr("Back"));
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->hide();
    connect(m_back, &QToolButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) navigator->maybePop();
    });
    layout->addWidget(m_back);
    m_title = new QLabel(title, this);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_subtitle = new QLabel(this);
    m_subtitle->setObjectName(QStringLiteral("appBarSubtitle"));
    m_subtitle->setTextFormat(Qt::PlainText);
    m_subtitle->hide();
    auto *titles = m_titles = new QVBoxLayout;
    titles->setSpacing(0);
    titles->addStretch(1);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    titles->addStretch(1);
    layout->addSpacing(12);
    layout->addLayout(titles, 1);
    m_actions = new QHBoxLayout;
    m_actions->setSpacing(4);
    layout->addLayout(m_actions);
}

void AppBar::setTitle(const QString &title)
{
    m_fullTitle = title;
    showTitle();
}

QString AppBar::title() const
{
    return m_fullTitle;
}

void AppBar::setTitleElided(bool elided, int maxLines)
{
    m_elideTitle = elided;
    m_titleLines = std::max(1, maxLines);
    for (QLabel *label : {m_title, m_subtitle}) {
        label->setSizePolicy(elided ? QSizePolicy::Ignored : QSizePolicy::Preferred, QSizePolicy::Preferred);
        if (elided) label->installEventFilter(this);
    }
    m_title->setToolTip(elided ? m_fullTitle.toHtmlEscaped() : QString());
    showTitle();
}

namespace {
// A title that wraps takes at most this share of the bar's size, so two lines fit its height.
constexpr double kCompactTitleScale = 0.8;
// Room kept free above and below the wrapped title and its subtitle.
constexpr int kTitleInset = 1;

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' '));
}

// A short last word ("Year 1") never stands alone on the second line: it goes down with the word before it.
QString keepLastWordWithItsNeighbour(QString text)
{
    const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
    if (space > 0 && text.size() - space - 1 <= 3) text[space] = QChar::Nbsp;
    return text;
}
} // namespace

void AppBar::showTitle()
{
    if (!m_elideTitle) {
        m_title->setText(m_fullTitle);
        m_subtitle->setText(m_fullSubtitle);
        return;
    }
    keepTitleRoom();
    const QString title = oneLine(m_fullTitle);
    const int width = m_title->width();
    const QFont full = Typography::font(AppTheme::kAppBarTitleSize, AppTheme::kAppBarTitleWeight);
    // The smaller size is sought only for a title that does not fit: this runs at every layout pass.
    const bool overflows = QFontMetrics(full).horizontalAdvance(title) > width;
    const std::optional<QFont> smaller = overflows ? compactTitleFont() : std::nullopt;
    const bool compact = smaller.has_value();
    const QString sheet = compact ? QStringLiteral("font-size: %1px;").arg(smaller->pixelSize()) : QString();
    // Set only on a change: a new sheet changes the font, which lays the title out again.
    if (m_title->styleSheet() != sheet) m_title->setStyleSheet(sheet);
    m_title->setWordWrap(compact);
    m_title->setText(compact ? elideToLines(keepLastWordWithItsNeighbour(title), *smaller, width, m_titleLines)
                             : elideLine(title, m_title->fontMetrics(), width));
    m_subtitle->setText(elideLine(oneLine(m_fullSubtitle), m_subtitle->fontMetrics(), m_subtitle->width()));
    m_title->setToolTip(m_fullTitle.toHtmlEscaped());
}

std::optional<QFont> AppBar::compactTitleFont() const
{
    if (m_titleLines < 2) return std::nullopt;
    const QFont subtitle = Typography::font(AppTheme::kAppBarSubtitleSize, AppTheme::kAppBarSubtitleWeight);
    const int subtitleHeight = m_fullSubtitle.isEmpty() ? 0 : QFontMetrics(subtitle).height();
    // The wrapped lines and the subtitle under them fit the bar's height; never smaller than the subtitle.
    for (int px = Typography::scaledPx(AppTheme::kAppBarTitleSize * kCompactTitleScale); px >= subtitle.pixelSize(); --px) {
        QFont font = Typography::font(AppTheme::kAppBarTitleSize, AppTheme::kAppBarTitleWeight);
        font.setPixelSize(px);
        if (m_titleLines * QFontMetrics(font).lineSpacing() + subtitleHeight <= kHeight - 2 * kTitleInset) return font;
    }
    return std::nullopt;
}

void AppBar::keepTitleRoom()
{
    // The title takes what the actions leave at their least (a chip without room for its pop), up to its
    // whole width; only then do the actions get more.
    const int wanted = m_title->fontMetrics().horizontalAdvance(oneLine(m_fullTitle));
    // Both from the same measuring: the column's own may be older than the title's minimum.
    const int others = layout()->minimumSize().width() - m_titles->minimumSize().width();
    const int least = std::clamp(width() - others, 0, wanted);
    if (m_title->minimumWidth() != least) m_title->setMinimumWidth(least);
}

void AppBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (m_elideTitle) keepTitleRoom();
}

bool AppBar::event(QEvent *event)
{
    // An action asks for other room (the level chip's total grew): the title's share follows.
    if (event->type() == QEvent::LayoutRequest && m_elideTitle) keepTitleRoom();
    return QFrame::event(event);
}

bool AppBar::eventFilter(QObject *watched, QEvent *event)
{
    // The title's room changes with the bar's width, the actions shown beside it and the text size.
    if ((watched == m_title || watched == m_subtitle) && m_elideTitle
        && (event->type() == QEvent::Resize || event->type() == QEvent::FontChange))
        showTitle();
    return QFrame::eventFilter(watched, event);
}

void AppBar::setSubtitle(const QString &subtitle)
{
    m_fullSubtitle = subtitle;
    showTitle();
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString AppBar::subtitle() const
{
    return m_fullSubtitle;
}

void AppBar::addAction(QWidget *action)
{
    m_actions->addWidget(action);
}

QToolButton *AppBar::addIconAction(const QString &iconName, const QString &tooltip)
{
    const QIcon source(QStringLiteral(":/icons/%1.svg").arg(iconName));
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(tintedIcon(source, 24, Qt::white, ratio));
        icon.addPixmap(tintedIcon(source, 24, withAlpha(palette::colour(palette::kWhite), 97 / 255.0), ratio), QIcon::Disabled);
    }
    auto *button = new QToolButton(this);
    button->setObjectName(iconName + QStringLiteral("Action"));
    button->setIcon(icon);
    button->setIconSize(QSize(24, 24));
    button->setToolTip(tooltip.toHtmlEscaped());
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    addAction(button);
    return button;
}

void AppBar::showEvent(QShowEvent *event)
{
    Navigator *navigator = Navigator::of(this);
    const Route *route = navigator ? navigator->routeOf(this) : nullptr;
    const bool hasPageBelow = route && navigator->routes().indexOf(route) > 0;
    m_back->setVisible(hasPageBelow);
    QFrame::showEvent(event);
}

void AppBar::followScrolling(QAbstractScrollArea *area)
{
    connect(area->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { setScrolledUnder(value > 0); });
}

void AppBar::setScrolledUnder(bool under)
{
    if (under == m_scrolledUnder) return;
    m_scrolledUnder = under;
    if (!under) {
        setGraphicsEffect(nullptr);
        return;
    }
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(2.0 * AppTheme::kAppBarScrolledElevation);
    shadow->setOffset(0, AppTheme::kAppBarScrolledElevation / 2.0);
    shadow->setColor(withAlpha(palette::colour(palette::kBlack), 80 / 255.0));
    setGraphicsEffect(shadow);
}
