#pragma once
// The pieces the app's cards are built from: the fixed greys and signal colours they share, colour
// helpers, rounded surfaces, filled shapes and thin progress bars (their labels and pills come from ui/labels).

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/style_text.h"

#include <QColor>
#include <QPixmap>
#include <QWidget>

#include <functional>

namespace cardkit {

namespace grey {
inline constexpr QRgb k100 = palette::kGrey100;
inline constexpr QRgb k200 = palette::kGrey200;
inline constexpr QRgb k300 = palette::kGrey300;
inline constexpr QRgb k400 = palette::kGrey400;
inline constexpr QRgb k500 = palette::kGrey500;
inline constexpr QRgb k600 = palette::kGrey;
inline constexpr QRgb k800 = palette::kGrey800;
} // namespace grey

inline constexpr QRgb kGreen = palette::kBrightGreen;
inline constexpr QRgb kAmber = palette::kAmber;
inline constexpr QRgb kDarkGold = palette::kOchre;
inline constexpr QRgb kBrown = palette::kBrown;
inline constexpr QRgb kPaleAmber = palette::kPaleAmber;

// The colour moved this far (0..1) towards black.
QColor towardsBlack(const QColor &colour, double amount);
// One of the path's icons, filled with a colour.
QPixmap icon(const QString &name, int size, const QColor &colour);

// A rounded box filled with a colour or a diagonal gradient (top left to bottom right), with a border.
class Surface : public QWidget {
    Q_OBJECT
public:
    explicit Surface(QWidget *parent = nullptr);
    void setFill(const QColor &colour) { m_fillLook = nullptr; m_from = m_to = colour; update(); }
    // A colour of the current look, read when painting, so the box follows a change of look.
    void setFill(QColor ColorScheme::*role);
    void setFill(LookColour colour) { m_fillLook = std::move(colour); update(); }
    void setGradient(const QColor &from, const QColor &to) { m_fillLook = nullptr; m_from = from; m_to = to; update(); }
    void setBorder(const QColor &colour, double width) { m_borderLook = nullptr; m_border = colour; m_borderWidth = width; update(); }
    void setBorder(QColor ColorScheme::*role, double width);
    void setBorder(LookColour colour, double width) { m_borderLook = std::move(colour); m_borderWidth = width; update(); }
    void setRadius(double radius) { m_radius = radius; update(); }
    void setShadow(const QColor &colour);
    // The whole box answers taps with this action; none makes it inert.
    void setTapAction(std::function<void()> onTap);

    QColor fillFrom() const;
    QColor fillTo() const;
    bool isGradient() const { return !m_fillLook && m_from != m_to; }
    QColor borderColour() const;
    double borderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QColor m_from = Qt::white, m_to = Qt::white;
    QColor m_border = Qt::transparent;
    LookColour m_fillLook;
    LookColour m_borderLook;
    double m_borderWidth = 0;
    double m_radius = 12;
    std::function<void()> m_onTap;
};

// A filled circle (radius below 0) or rounded box, with an optional child in its middle.
class FilledShape : public QWidget {
    Q_OBJECT
public:
    FilledShape(const QColor &colour, double radius, QWidget *child = nullptr, QWidget *parent = nullptr);
    // Filled in a colour read when painting, so the shape follows a change of look.
    FilledShape(LookColour colour, double radius, QWidget *child = nullptr, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    LookColour m_colour;
    double m_radius;
};

// A thin rounded bar filled to a fraction; its track may follow the look.
class ProgressLine : public QWidget {
    Q_OBJECT
public:
    ProgressLine(double fraction, const QColor &colour, const QColor &track, int height, double radius, QWidget *parent = nullptr);
    ProgressLine(double fraction, const QColor &colour, LookColour track, int height, double radius, QWidget *parent = nullptr);
    double fraction() const { return m_fraction; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_fraction;
    QColor m_colour;
    LookColour m_track;
    double m_radius;
};

} // namespace cardkit
