#pragma once
// The app's logo as a disc; a white disc with a computer in brand blue when the logo cannot be read.

#include "theme/palette.h"
#include <QPixmap>
#include <QWidget>

class CircularLogo : public QWidget {
    Q_OBJECT
public:
    static constexpr char kAssetPath[] = "assets/images/logo.png";
    static constexpr QRgb kFallbackSymbol = palette::kIndigo;

    explicit CircularLogo(double diameter, QWidget *parent = nullptr);
    double diameter() const { return m_diameter; }
    bool showsImage() const { return !m_image.isNull(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_diameter;
    QPixmap m_image;
};
