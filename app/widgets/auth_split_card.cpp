#include "widgets/auth_split_card.h"
#include "theme/palette.h"
#include "theme/current_look.h"

#include "theme/app_theme.h"
#include "theme/style_text.h"
#include "ui/tinted_icon.h"
#include "ui/scrolling_column.h"
#include "widgets/auth_kit.h"

#include <QEvent>
#include <QHash>
#include <QLinearGradient>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace {

int heightFor(QWidget *widget, int width)
{
    if (widget->hasHeightForWidth()) {
        const int h = widget->heightForWidth(width);
        if (h >= 0) return h;
    }
    return widget->sizeHint().height();
}

// The part of a card at `card` that is plain surface: all but a band `edge` pixels wide along its sides and
// its rounded corners.
QRegion plainInside(const QRect &card, int edge)
{
    const int r = AuthSplitCard::kCornerRadius;
    return QRegion(card.adjusted(r, edge, -r, -edge)) + QRegion(card.adjusted(edge, r, -edge, -r));
}

constexpr int kShadowRings = AuthSplitCard::kShadowRings;
constexpr int kShadowDrop = AuthSplitCard::kShadowDrop;

void paintShadowRings(QPainter &painter, const QRectF &shadow)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(palette::colour(palette::kBlack), 7 / 255.0));
    for (int i = kShadowRings; i > 0; --i) {
        const double grow = i;
        painter.drawRoundedRect(shadow.adjusted(-grow, -grow, grow, grow), AuthSplitCard::kCornerRadius + grow,
                                AuthSplitCard::kCornerRadius + grow);
    }
}

// How far in from the rings' outer edge their corners curve; past it every row and column along an edge is
// the same.
constexpr int kShadowCorner = kShadowRings + AuthSplitCard::kCornerRadius + 2;

// The rings around the smallest card that has a straight middle row and column, drawn once per pixel ratio.
QImage shadowTile(int pixelRatio)
{
    static QHash<int, QImage> tiles;
    if (const auto found = tiles.constFind(pixelRatio); found != tiles.constEnd()) return *found;
    const int side = 2 * kShadowCorner + 1;
    QImage tile(side * pixelRatio, side * pixelRatio, QImage::Format_ARGB32_Premultiplied);
    tile.setDevicePixelRatio(pixelRatio);
    tile.fill(Qt::transparent);
    QPainter painter(&tile);
    painter.setRenderHint(QPainter::Antialiasing);
    paintShadowRings(painter, QRectF(kShadowRings, kShadowRings, side - 2 * kShadowRings, side - 2 * kShadowRings));
    painter.end();
    return *tiles.insert(pixelRatio, tile);
}
} // namespace

void AuthSplitCard::paintShadow(QPainter &painter, const QRect &card)
{
    // Blending two dozen rings the size of the card took longer than the rest of the page's first paint. The
    // rings are drawn once around a small card instead, and its corners placed as they are and its middle row
    // and column stretched along the edges: blended at once rather than ring by ring, a pixel may come out a
    // few steps lighter or darker. The middle lies under the card's opaque inside and is left out.
    const QRect shadow = card.translated(0, kShadowDrop);
    const QRect outer = shadow.adjusted(-kShadowRings, -kShadowRings, kShadowRings, kShadowRings);
    const double ratio = painter.device()->devicePixelRatioF();
    const int pixelRatio = int(std::lround(ratio));
    const int c = kShadowCorner;
    const int middleWidth = outer.width() - 2 * c;
    const int middleHeight = outer.height() - 2 * c;
    // Only at whole device pixels do the stretched lines match the rings everywhere along an edge.
    if (std::abs(ratio - pixelRatio) > 1e-9 || pixelRatio < 1 || middleWidth < 1 || middleHeight < 1) {
        paintShadowRings(painter, QRectF(shadow));
        return;
    }
    const QImage tile = shadowTile(pixelRatio);
    // Per axis: the tile's first corner, its middle line and its second corner, and where each goes.
    const int tileStart[3] = {0, c, c + 1};
    const int tileLength[3] = {c, 1, c};
    const int xs[3] = {outer.left(), outer.left() + c, outer.left() + c + middleWidth};
    const int widths[3] = {c, middleWidth, c};
    const int ys[3] = {outer.top(), outer.top() + c, outer.top() + c + middleHeight};
    const int heights[3] = {c, middleHeight, c};
    const QRect hidden = card.adjusted(1, 1, -1, -1);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const QRect target(xs[column], ys[row], widths[column], heights[row]);
            if (hidden.contains(target)) continue;
            const QRect source(tileStart[column] * pixelRatio, tileStart[row] * pixelRatio,
                               tileLength[column] * pixelRatio, tileLength[row] * pixelRatio);
            painter.drawImage(target, tile, source);
        }
    }
}

// ---------------------------------------------------------------------------------------------------

AuthBrandPanel::AuthBrandPanel(bool compact, double waveInset, QWidget *parent)
    : QWidget(parent)
    , m_compact(compact)
    , m_waveInset(waveInset)
{
    m_content = new QVBoxLayout(this);
    m_content->setSpacing(0);
    applyMargins();
}

void AuthBrandPanel::setWaveInset(double inset)
{
    if (qFuzzyCompare(inset + 1.0, m_waveInset + 1.0)) return;
    m_waveInset = inset;
    applyMargins();
}

void AuthBrandPanel::setContentSpacing(const QMargins &spacing)
{
    m_spacing = spacing;
    applyMargins();
}

void AuthBrandPanel::applyMargins()
{
    QMargins m = m_spacing;
    const int inset = int(std::lround(m_waveInset));
    if (m_compact)
        m.setBottom(m.bottom() + inset);
    else
        m.setRight(m.right() + inset);
    m_content->setContentsMargins(m);
}

QPainterPath AuthBrandPanel::rightEdgeWave(const QSizeF &size)
{
    const double w = size.width(), h = size.height();
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(0.9 * w, 0);
    p.cubicTo(0.9 * w, 0.2 * h, w, 0.28 * h, w, 0.42 * h);
    p.cubicTo(w, 0.56 * h, 0.8 * w, 0.62 * h, 0.8 * w, 0.76 * h);
    p.cubicTo(0.8 * w, 0.88 * h, 0.88 * w, 0.94 * h, 0.88 * w, h);
    p.lineTo(0, h);
    p.closeSubpath();
    return p;
}

QPainterPath AuthBrandPanel::bottomEdgeWave(const QSizeF &size)
{
    const double w = size.width(), h = size.height();
    QPainterPath p;
    p.moveTo(0, 0);
    p.lineTo(w, 0);
    p.lineTo(w, 0.88 * h);
    p.cubicTo(0.94 * w, 0.88 * h, 0.88 * w, 0.8 * h, 0.76 * w, 0.8 * h);
    p.cubicTo(0.62 * w, 0.8 * h, 0.56 * w, h, 0.42 * w, h);
    p.cubicTo(0.28 * w, h, 0.2 * w, 0.9 * h, 0, 0.9 * h);
    p.closeSubpath();
    return p;
}

void AuthBrandPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF s = size();
    QPainterPath shape = m_compact ? bottomEdgeWave(s) : rightEdgeWave(s);
    // The card's rounded corners on the panel's outer edges.
    const double r = AuthSplitCard::kCornerRadius;
    QPainterPath corners;
    corners.addRoundedRect(m_compact ? QRectF(0, 0, s.width(), s.height() + r) : QRectF(0, 0, s.width() + r, s.height()), r, r);
    shape = shape.intersected(corners);
    QLinearGradient gradient(QPointF(0, 0), QPointF(s.width(), s.height()));
    gradient.setColorAt(0, palette::colour(kGradientStart));
    gradient.setColorAt(1, palette::colour(kGradientEnd));
    painter.fillPath(shape, gradient);
}

// ---------------------------------------------------------------------------------------------------

// The card itself: it places its two panels by hand, since their proportions and the layout depend on
// its own width.
class SplitCardFrame : public QWidget {
public:
    SplitCardFrame(AuthSplitCard::Options &options, QWidget *form, AuthSplitCard *owner, QWidget *parent)
        : QWidget(parent)
        , m_options(options)
        , m_owner(owner)
    {
        setObjectName(QStringLiteral("authSplitCardFrame"));
        m_formPanel = new QWidget(this);
        m_formPanel->setObjectName(QStringLiteral("authFormPanel"));
        auto *layout = new QVBoxLayout(m_formPanel);
        layout->setSpacing(0);
        layout->addStretch(1);
        layout->addWidget(form);
        layout->addStretch(1);
    }

    bool isWide() const { return AuthSplitCard::isWideAt(width()); }
    AuthBrandPanel *brand() const { return m_brand[isWide() ? 0 : 1]; }
    QWidget *formPanel() const { return m_formPanel; }

    // Builds what this width needs and answers the card's height at it.
    int prepare(int cardWidth)
    {
        const bool wide = AuthSplitCard::isWideAt(cardWidth);
        const double inset = AuthSplitCard::waveInsetFor(cardWidth, m_options.narrowBrandMinHeight);
        AuthBrandPanel *&brand = m_brand[wide ? 0 : 1];
        if (!brand) {
            brand = m_options.brandBuilder(!wide, inset);
            brand->setParent(this);
            brand->lower();
        }
        brand->setWaveInset(inset);
        m_formPanel->layout()->setContentsMargins(wide ? AuthSplitCard::kWideFormInsets : AuthSplitCard::kNarrowFormInsets);
        if (wide) {
            const int brandWidth = brandWidthAt(cardWidth);
            return std::max({int(std::ceil(m_options.wideMinHeight)), heightFor(brand, brandWidth),
                             heightFor(m_formPanel, cardWidth - brandWidth)});
        }
        return brandHeightAt(cardWidth) + heightFor(m_formPanel, cardWidth);
    }

protected:
    bool event(QEvent *event) override
    {
        // A panel's content changed its size: the page places the card again.
        if (event->type() == QEvent::LayoutRequest) m_owner->arrange();
        return QWidget::event(event);
    }

    void resizeEvent(QResizeEvent *) override
    {
        const bool wide = isWide();
        for (int i = 0; i < 2; ++i)
            if (m_brand[i]) m_brand[i]->setVisible(i == (wide ? 0 : 1));
        AuthBrandPanel *b = brand();
        if (!b) return;
        if (wide) {
            const int brandWidth = brandWidthAt(width());
            b->setGeometry(0, 0, brandWidth, height());
            m_formPanel->setGeometry(brandWidth, 0, width() - brandWidth, height());
        } else {
            const int brandHeight = brandHeightAt(width());
            b->setGeometry(0, 0, width(), brandHeight);
            m_formPanel->setGeometry(0, brandHeight, width(), height() - brandHeight);
        }
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const int r = AuthSplitCard::kCornerRadius;
        const QColor surface = viewScheme().surface;
        // Away from the edge and the corners the card is plain surface, filled as such; only the band along
        // the edge is drawn as the smoothed outline, which costs many times more per pixel.
        const QRegion inside = plainInside(rect(), 2);
        for (const QRect &part : inside) painter.fillRect(part, surface);
        painter.setClipRegion(QRegion(rect()) - inside);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(withAlpha(palette::colour(palette::kWhite), 36 / 255.0), 1));
        painter.setBrush(surface);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), r, r);
    }

private:
    static int brandWidthAt(int cardWidth) { return int(std::lround(AuthSplitCard::kBrandShare * cardWidth)); }
    int brandHeightAt(int cardWidth) const
    {
        AuthBrandPanel *b = m_brand[1];
        const int content = b ? heightFor(b, cardWidth) : 0;
        return std::max(int(std::ceil(m_options.narrowBrandMinHeight)), content);
    }

    AuthSplitCard::Options &m_options;
    AuthSplitCard *m_owner;
    AuthBrandPanel *m_brand[2] = {nullptr, nullptr};   // wide, compact: each made when first needed
    QWidget *m_formPanel = nullptr;
};

// What scrolls: room around the card, and the card's shadow.
class SplitCardHost : public QWidget {
public:
    explicit SplitCardHost(QWidget *parent = nullptr) : QWidget(parent) {}
    QPointer<QWidget> frame;

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!frame) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        AuthSplitCard::paintShadow(painter, frame->geometry());
    }
};

// ---------------------------------------------------------------------------------------------------

AuthSplitCard::AuthSplitCard(Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("authSplitCard"));
    // Its gradient covers every pixel, so nothing underneath needs painting first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(false);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    seeThroughScrollArea(m_scroll);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->viewport()->installEventFilter(this);

    auto *host = new SplitCardHost;
    m_host = host;
    m_form = m_options.formBuilder();
    m_frame = new SplitCardFrame(m_options, m_form, this, host);
    host->frame = m_frame;
    m_scroll->setWidget(host);
    host->setAutoFillBackground(false);   // the page's gradient shows around the card

    if (m_options.onBack) {
        m_back = new QToolButton(this);
        m_back->setObjectName(QStringLiteral("authBackButton"));
        m_back->setToolTip(tr("Back"));
        m_back->setAccessibleName(tr("Back"));
        m_back->setAutoRaise(true);
        m_back->setCursor(Qt::PointingHandCursor);
        m_back->setIcon(QIcon(tintedIcon(QIcon(QStringLiteral(":/icons/arrow_back.svg")), 24, Qt::white, devicePixelRatioF())));
        m_back->setIconSize(QSize(24, 24));
        m_back->setFixedSize(48, 48);
        m_back->setStyleSheet(QStringLiteral("QToolButton { border: none; border-radius: 24px; background: transparent; }"
                                             "QToolButton:hover { background: %1; }")
                                  .arg(cssArgb(withAlpha(palette::colour(palette::kWhite), 30 / 255.0))));
        m_back->move(4, 8);
        connect(m_back, &QToolButton::clicked, this, [this] { m_options.onBack(); });
    }
    // Placed once the page has its size: only the layout that width needs is then made.
}

AuthSplitCard *AuthSplitCard::fillPage(QWidget *page, Options options)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *card = new AuthSplitCard(std::move(options), page);
    layout->addWidget(card);
    return card;
}

bool AuthSplitCard::isWide() const { return m_frame->isWide(); }
QWidget *AuthSplitCard::card() const { return m_frame; }
AuthBrandPanel *AuthSplitCard::brandPanel() const { return m_frame->brand(); }
QWidget *AuthSplitCard::formPanel() const { return m_frame->formPanel(); }

double AuthSplitCard::waveInsetFor(double cardWidth, double narrowBrandMinHeight)
{
    return isWideAt(cardWidth) ? kWaveShare * kBrandShare * cardWidth : kWaveShare * narrowBrandMinHeight;
}

void AuthSplitCard::arrange()
{
    // Before it shows, the scroll area's viewport has a stand-in size that would build the wrong layout.
    if (!m_frame || !m_scroll->isVisible()) return;
    const QSize viewport = m_scroll->viewport()->size();
    const int cardWidth = std::max(0, std::min(kMaxCardWidth, viewport.width() - 2 * kPageSpacing));
    const int cardHeight = m_frame->prepare(cardWidth);
    const int hostHeight = std::max(viewport.height(), cardHeight + 2 * kPageSpacing);
    if (m_host->size() != QSize(viewport.width(), hostHeight)) m_host->resize(viewport.width(), hostHeight);
    const QRect place((viewport.width() - cardWidth) / 2, std::max(kPageSpacing, (hostHeight - cardHeight) / 2),
                      cardWidth, cardHeight);
    if (m_frame->geometry() != place) {
        m_frame->setGeometry(place);
        m_host->update();
    }
}

void AuthSplitCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The card's inside is opaque and painted over the page every time the page is: the gradient under it
    // (most of the window) is left out. Its edge and rounded corners show the page through, so they keep it.
    if (m_frame && m_frame->isVisible() && viewScheme().surface.alpha() == 255) {
        const QRect card(m_frame->mapTo(this, QPoint(0, 0)), m_frame->size());
        painter.setClipRegion(QRegion(rect()) - plainInside(card, 1));
    }
    QLinearGradient gradient(QPointF(0, 0), QPointF(width(), height()));
    gradient.setColorAt(0, palette::colour(kPageGradient[0]));
    gradient.setColorAt(0.5, palette::colour(kPageGradient[1]));
    gradient.setColorAt(1, palette::colour(kPageGradient[2]));
    painter.fillRect(rect(), gradient);
}

void AuthSplitCard::resizeEvent(QResizeEvent *)
{
    m_scroll->setGeometry(rect());
    if (m_back) m_back->raise();
    arrange();
}

bool AuthSplitCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) arrange();
    return QWidget::eventFilter(watched, event);
}
