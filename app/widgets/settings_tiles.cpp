/*
 * Builds settings screens from SettingsTile rows, which are custom-painted buttons. Each row lays
 * out a leading icon or widget and a title with an optional subtitle, and paints a trailing mark
 * (chevron, expand arrow, switch, radio or check) in a strip kept free at its right edge. The
 * boolean set through setValue decides how the expand, switch, radio and check marks are drawn.
 * Text and mark colours come from the current scheme and are faded while the tile is disabled;
 * restyle reapplies them through followLook and on enable changes. settingsSection puts rows into
 * a card with dividers, settingsPage makes the scrolling page column, and buildFollowingLook
 * rebuilds content when the theme mode changes.
 */
#include "widgets/settings_tiles.h"

#include "theme/app_theme.h"
#include "theme/current_look.h"
#include "theme/theme_preferences.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/card.h"
#include "ui/labels.h"
#include "ui/scrolling_column.h"
#include "ui/tinted_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
// Width of the trailing strip; the constructor's right margin keeps it free, plus 8 pixels, so the
// text never runs under the painted mark.
constexpr int kTileMarkWidth = 52;
constexpr int kTileIconSize = 24;
constexpr int kTileMinHeight = 56;

// Clicks go through to the row the label is on.
QLabel *tileLabel(const QString &text, TextStyle style, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, style);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// Scales the colour's own alpha: an opaque colour ends at 0.38, and one already at 0.5 ends at
// 0.19.
QColor fadedWhenDisabled(QColor colour, bool enabled)
{
    if (!enabled) colour = withAlpha(colour, colour.alphaF() * 0.38);
    return colour;
}
} // namespace

SettingsTile::SettingsTile(const QString &icon, const QString &title, const QString &subtitle, Trailing trailing, QWidget *parent)
    : QAbstractButton(parent)
    , m_trailing(trailing)
    , m_iconName(icon)
{
    setText(title);
    setAccessibleName(title);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    m_row = new QHBoxLayout(this);
    // Right margin example: a tile with a trailing mark gets 16 + 52 + 8 = 76 pixels, a tile with
    // Trailing::None just 16.
    m_row->setContentsMargins(16, 10, 16 + (trailing == Trailing::None ? 0 : kTileMarkWidth + 8), 10);
    m_row->setSpacing(16);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(kTileIconSize, kTileIconSize);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->setVisible(!icon.isEmpty());
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = tileLabel(title, TextStyle::TitleSmall, this);
    m_title->setObjectName(QStringLiteral("tileTitle"));
    m_subtitle = tileLabel(subtitle, TextStyle::BodyMedium, this);
    m_subtitle->setObjectName(QStringLiteral("tileSubtitle"));
    m_subtitle->setVisible(!subtitle.isEmpty());
    texts->addWidget(m_title);
    texts->addWidget(m_subtitle);
    m_row->addLayout(texts, 1);
    followLook(this, [this] { restyle(); });
}

void SettingsTile::setValue(bool on)
{
    // An unchanged value returns early, so there is no needless repaint.
    if (m_value == on) return;
    m_value = on;
    update();
}

void SettingsTile::setSubtitle(const QString &subtitle)
{
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
}

QString SettingsTile::subtitle() const { return m_subtitle->text(); }

void SettingsTile::setLeadingIcon(const QString &icon)
{
    m_iconName = icon;
    // While a leading widget is set, the icon label stays hidden even when a new icon name comes
    // in.
    m_icon->setVisible(!icon.isEmpty() && !m_leading);
    restyle();
}

void SettingsTile::setLeadingWidget(QWidget *widget)
{
    // The widget is reparented to the tile and made transparent to mouse events, so presses on it
    // still reach the button.
    m_leading = widget;
    widget->setParent(this);
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_icon->hide();
    // Index 0 puts the widget ahead of the hidden icon label. Spacing example: a 34-pixel widget
    // gives 16 − (34 − 24) = 6; a 40-pixel one would give 0 and is held at 4.
    m_row->insertWidget(0, widget, 0, Qt::AlignVCenter);
    // A wider widget (an icon with its badge) keeps the title where the other rows have theirs.
    m_row->setSpacing(std::max(4, 16 - (widget->sizeHint().width() - kTileIconSize)));
}

QSize SettingsTile::sizeHint() const
{
    // The height never drops below 56, so a tile with only a title keeps the same row height as
    // the others.
    QSize hint = layout()->sizeHint();
    return {hint.width(), std::max(hint.height(), kTileMinHeight)};
}

QSize SettingsTile::minimumSizeHint() const
{
    return {layout()->minimumSize().width(), std::max(layout()->minimumSize().height(), kTileMinHeight)};
}

void SettingsTile::restyle()
{
    const ColorScheme &scheme = viewScheme();
    const bool enabled = isEnabled();
    m_title->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(fadedWhenDisabled(scheme.onSurface, enabled).name(QColor::HexArgb)));
    m_subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(fadedWhenDisabled(scheme.onSurfaceVariant, enabled).name(QColor::HexArgb)));
    // With no icon name, no pixmap is made; otherwise the icon is tinted in the primary colour at
    // the tile's device pixel ratio so it stays sharp.
    if (!m_iconName.isEmpty())
        m_icon->setPixmap(tintedIcon(QIcon(m_iconName), kTileIconSize, fadedWhenDisabled(scheme.primary, enabled), devicePixelRatioF()));
}

void SettingsTile::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    // Title, subtitle and icon colours live in style sheets and a pixmap, so an enable change must
    // restyle them as well as repaint the painted mark.
    if (event->type() == QEvent::EnabledChange) {
        restyle();
        update();
    }
}

void SettingsTile::enterEvent(QEnterEvent *event)
{
    QAbstractButton::enterEvent(event);
    // The hover wash is painted by paintEvent, so the tile keeps its own hover flag and repaints
    // on enter and leave.
    m_hovered = true;
    update();
}

void SettingsTile::leaveEvent(QEvent *event)
{
    QAbstractButton::leaveEvent(event);
    m_hovered = false;
    update();
}

QRect SettingsTile::markRect() const
{
    // The strip sits 16 pixels in from the right edge, matching the margin the constructor keeps
    // free.
    return QRect(width() - 16 - kTileMarkWidth, 0, kTileMarkWidth, height());
}

void SettingsTile::paintEvent(QPaintEvent *)
{
    const ColorScheme &scheme = viewScheme();
    const bool enabled = isEnabled();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The wash is onSurface at 5% for hover or focus and 10% while pressed, and none at all while
    // disabled.
    if (enabled && (m_hovered || isDown() || hasFocus())) {
        QColor wash = scheme.onSurface;
        wash = withAlpha(wash, isDown() ? 0.10 : 0.05);
        p.fillRect(rect(), wash);
    }
    const QRect mark = markRect();
    // QRect::center rounds to whole pixels; adding half a pixel puts the point in the exact
    // middle, for example left + 25.5 for the 52-pixel strip.
    const QPointF centre(mark.center().x() + 0.5, mark.center().y() + 0.5);
    switch (m_trailing) {
    case Trailing::None:
        break;
    case Trailing::Chevron: {
        p.setPen(QPen(fadedWhenDisabled(scheme.onSurfaceVariant, enabled), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double x = mark.right() - 10;
        p.drawPolyline(QList<QPointF>{{x - 5, centre.y() - 6}, {x + 1, centre.y()}, {x - 5, centre.y() + 6}});
        break;
    }
    case Trailing::Expand: {
        p.setPen(QPen(fadedWhenDisabled(scheme.onSurfaceVariant, enabled), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        const double x = mark.right() - 12;
        // When m_value is true, dy is −3, the middle point sits 3 pixels above the ends and the
        // arrow points up; when false it points down.
        const double dy = m_value ? -3 : 3;
        p.drawPolyline(QList<QPointF>{{x - 6, centre.y() - dy}, {x, centre.y() + dy}, {x + 6, centre.y() - dy}});
        break;
    }
    case Trailing::Switch: {
        // A track 52 by 32 with its thumb at the right end when on.
        const QRectF track(mark.right() + 1 - 52, centre.y() - 16, 52, 32);
        QPainterPath shape;
        shape.addRoundedRect(track, 16, 16);
        if (m_value) {
            p.fillPath(shape, fadedWhenDisabled(scheme.primary, enabled));
            p.setPen(Qt::NoPen);
            p.setBrush(fadedWhenDisabled(scheme.onPrimary, enabled));
            // The on thumb has radius 12 and sits 16 pixels in from the right end; the off thumb
            // below has radius 8 and sits 16 in from the left.
            p.drawEllipse(QPointF(track.right() - 16, centre.y()), 12, 12);
        } else {
            p.fillPath(shape, fadedWhenDisabled(scheme.surfaceContainerHighest, enabled));
            p.setPen(QPen(fadedWhenDisabled(scheme.outline, enabled), 2));
            p.drawPath(shape);
            p.setPen(Qt::NoPen);
            p.setBrush(fadedWhenDisabled(scheme.outline, enabled));
            p.drawEllipse(QPointF(track.left() + 16, centre.y()), 8, 8);
        }
        break;
    }
    case Trailing::Radio: {
        const QPointF at(mark.right() - 12, centre.y());
        const QColor ring = fadedWhenDisabled(m_value ? scheme.primary : scheme.onSurfaceVariant, enabled);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(at, 9, 9);
        if (m_value) {
            p.setPen(Qt::NoPen);
            p.setBrush(ring);
            p.drawEllipse(at, 5, 5);
        }
        break;
    }
    case Trailing::Check: {
        // The 18-pixel box ends 3 pixels inside the strip's right edge; the unchecked outline is
        // inset by 1 so its 2-pixel pen stays inside the same box.
        const QRectF box(mark.right() - 21, centre.y() - 9, 18, 18);
        const QColor colour = fadedWhenDisabled(m_value ? scheme.primary : scheme.onSurfaceVariant, enabled);
        if (m_value) {
            QPainterPath shape;
            shape.addRoundedRect(box, 3, 3);
            p.fillPath(shape, colour);
            p.setPen(QPen(fadedWhenDisabled(scheme.onPrimary, enabled), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPolyline(QList<QPointF>{{box.left() + 4, box.center().y()}, {box.left() + 7.5, box.bottom() - 4.5},
                                          {box.right() - 3.5, box.top() + 5}});
        } else {
            p.setPen(QPen(colour, 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
        }
        break;
    }
    }
}

// Puts an optional heading and subtitle above a Card that holds the rows in order, with a 1-pixel
// divider between neighbours; the rows are reparented to the card. primaryTitle chooses TitleSmall
// in the primary colour, otherwise TitleMedium in onSurface.
QWidget *settingsSection(const QString &title, const QString &subtitle, const QList<QWidget *> &rows, bool primaryTitle,
                         QWidget *parent)
{
    const ColorScheme &scheme = viewScheme();
    auto *section = new QWidget(parent);
    section->setObjectName(QStringLiteral("settingsSection"));
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    if (!title.isEmpty()) {
        auto *heading = tileLabel(title, primaryTitle ? TextStyle::TitleSmall : TextStyle::TitleMedium, section);
        heading->setObjectName(QStringLiteral("sectionTitle"));
        inkFromLook(heading, primaryTitle ? &ColorScheme::primary : &ColorScheme::onSurface, QStringLiteral("font-weight: 800;"));
        column->addWidget(heading);
    }
    if (!subtitle.isEmpty()) {
        auto *line = tileLabel(subtitle, TextStyle::BodyMedium, section);
        line->setObjectName(QStringLiteral("sectionSubtitle"));
        inkFromLook(line, &ColorScheme::onSurfaceVariant);
        column->addWidget(line);
    }
    // The gap under the header is added only when a heading or subtitle was shown, so a bare
    // section starts right at its card.
    if (!title.isEmpty() || !subtitle.isEmpty()) column->addSpacing(4);
    auto *card = new Card(section);
    auto *list = new QVBoxLayout(card);
    list->setContentsMargins(0, 4, 0, 4);
    list->setSpacing(0);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            auto *line = new QFrame(card);
            line->setFixedHeight(1);
            // The divider colour comes from a function passed to styleFromLook, not from a fixed
            // style sheet.
            styleFromLook(line, [] { return QStringLiteral("background: %1;").arg(viewTheme().borderColour().name()); });
            list->addWidget(line);
        }
        rows[i]->setParent(card);
        list->addWidget(rows[i]);
    }
    column->addWidget(card);
    return section;
}

QVBoxLayout *settingsPage(QWidget *page, const QString &title, int margin)
{
    // Settings pages share equal margins on all sides, a content width capped at 760 and a named
    // scroll area without extra scroll bar room.
    return appBarPage(page, title,
                      {.margins = QMargins(margin, margin, margin, margin), .maxWidth = 760, .scrollBarRoom = false,
                       .scrollName = QStringLiteral("settingsScroll")});
}

// Runs build once into a fresh holder layout, then returns a rebuild closure that empties that
// layout and runs build again. The closure is also connected to theme-mode changes with the holder
// as context, so that connection ends when the holder is destroyed.
std::function<void()> buildFollowingLook(QWidget *page, QVBoxLayout *column, std::function<void(QVBoxLayout *)> build)
{
    auto *holder = new QWidget(page);
    holder->setObjectName(QStringLiteral("lookFollowingContent"));
    auto *content = new QVBoxLayout(holder);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    column->addWidget(holder);
    build(content);
    auto rebuild = [content, build] {
        // Out with the old rows at once; the one that was clicked is deleted once its event is over.
        while (QLayoutItem *item = content->takeAt(0)) {
            if (QWidget *w = item->widget()) {
                // Hiding at once keeps the old rows from showing next to the new ones until
                // deleteLater removes them.
                w->hide();
                w->deleteLater();
            }
            // takeAt hands the layout item to the caller; deleting the item does not delete its
            // widget, which deleteLater handles.
            delete item;
        }
        build(content);
    };
    QObject::connect(&themeModeNotifier(), &ThemeModeNotifier::changed, holder, rebuild);
    return rebuild;
}
