#pragma once
// The text scale every font size is multiplied by: the platform's own text size setting times the user's
// font scale, kept within 0.7 to 3.0.

#include <QObject>
#include <optional>

class TextScale : public QObject {
    Q_OBJECT
public:
    static constexpr double kMin = 0.7;
    static constexpr double kMax = 3.0;

    static TextScale &instance();
    static double clampedProduct(double platformScale, double userScale);
    // The platform's factor for text (Windows' accessibility "Text size"); 1.0 where there is none.
    static double platformScale();
    // The platform's scale times the font-scale notifier's value, clamped.
    static double effective();
    static void setPlatformScaleForTesting(std::optional<double> scale);

signals:
    // The effective scale changed (the user's choice or the platform's).
    void changed(double effective);

private:
    TextScale();
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reconsider();
    double m_lastEffective = 1.0;
};
