/*
 * Shows the app logo as a round, fixed-size widget. The constructor reads the bundled logo picture
 * once into a pixmap. Each paint either clips that picture to the disc or, when the pixmap came
 * back empty, draws a white disc with a tinted computer icon in the middle at 70% of the diameter.
 */
#include "widgets/circular_logo.h"

#include "helpers/asset_bundle.h"
#include "theme/palette.h"
#include "ui/tinted_icon.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {
QPixmap logoImage()
{
    const QString path = QString::fromLatin1(CircularLogo::kAssetPath);
    // With no bundled logo the result is a null pixmap, and painting then draws the fallback disc.
    if (!AssetBundle::contains(path)) return {};
    // Read by the file's own format: left to find it, the reader would load every picture-format plugin
    // first and ask each whether it reads the file.
    const QString file = AssetBundle::localFile(path);
    QImageReader reader(file, QFileInfo(file).suffix().toLatin1());
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}
} // namespace

CircularLogo::CircularLogo(double diameter, QWidget *parent)
    : QWidget(parent)
    , m_diameter(diameter)
    , m_image(logoImage())
{
    // Rounded up so the square holds the whole disc: a diameter of 40.3 gives a 41-pixel widget.
    const int side = int(std::ceil(diameter));
    setFixedSize(side, side);
}

QSize CircularLogo::sizeHint() const { return size(); }

void CircularLogo::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF disc(0, 0, m_diameter, m_diameter);
    QPainterPath circle;
    circle.addEllipse(disc);
    if (!m_image.isNull()) {
        painter.setClipPath(circle);
        // The whole picture is stretched into the disc's square, and the clip path then cuts it
        // round.
        painter.drawPixmap(disc, m_image, QRectF(m_image.rect()));
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawPath(circle);
    const double symbol = 0.7 * m_diameter;
    const QPixmap icon = tintedIcon(QIcon(QStringLiteral(":/icons/computer.svg")), int(std::lround(symbol)),
                                    palette::colour(kFallbackSymbol), devicePixelRatioF());
    // Centres the symbol in the disc: at diameter 40 the symbol is 28 wide and starts 6 in from
    // each edge.
    const double corner = (m_diameter - symbol) / 2.0;
    painter.drawPixmap(QRectF(corner, corner, symbol, symbol), icon, QRectF(icon.rect()));
}
