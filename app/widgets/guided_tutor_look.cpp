/*
 * Holds the look shared by the tutor widgets: score and percent formatting, the accent and palette
 * for light and dark views, icon lookup, card styling, and chip buttons whose labels can wrap.
 * tutorLook builds its colours from the current scheme on every call, so each widget takes the
 * values in force when it is built. tutorChip creates a WrappingChip, which paints its label
 * itself and derives its wrapped sizes from the button's one-line sizeHint.
 */
#include "widgets/guided_tutor_look.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/tinted_icon.h"

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <cmath>

namespace guided {

namespace {

// A chip whose label, shown as written, wraps onto more lines when it is given less than one line's width
// (a long prompt in a narrow window or at a large text size).
class WrappingChip : public QPushButton {
public:
    // The base button gets literalButtonText(label), so its sizeHint measures a one-line label.
    // chrome and both size hints depend on that, while m_label keeps the text as passed for
    // drawing and measuring.
    WrappingChip(const QString &label, QWidget *parent) : QPushButton(literalButtonText(label), parent), m_label(label)
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Turning on height-for-width in the policy makes layouts ask heightForWidth once they
        // know the chip's width.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // Its hint's width holds the label on one line (measured in whole pixels, the text's fractional
        // width would wrap a last word that fits).
        const QSize hint = sizeHint();
        if (width >= hint.width()) return hint.height();
        // The text's room is the width minus the button's chrome, and the result never drops below
        // the one-line height. For a hint of 120×32 and chrome of 24×12, a width of 80 measures
        // the text in 56 px. If that wraps to two 16 px lines, the height is 32+12=44.
        return std::max(hint.height(), textHeight(width - chrome().width()) + chrome().height());
    }
    QSize minimumSizeHint() const override
    {
        // As narrow as its longest word.
        int word = 0;
        // Words are split on spaces with empty parts skipped. The widest word plus chrome is the
        // narrowest the chip will go, capped at the one-line width.
        for (const QString &part : m_label.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            word = std::max(word, fontMetrics().horizontalAdvance(part));
        return {std::min(sizeHint().width(), word + chrome().width()), sizeHint().height()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        // Clearing the option's text leaves the style to draw only the button's frame and
        // background. The label is then drawn below with its own wrapping.
        option.text.clear();
        painter.drawControl(QStyle::CE_PushButton, option);
        QColor ink = accent();
        // A disabled chip draws its label in the accent at 38% opacity.
        if (!isEnabled()) ink = withAlpha(ink, 0.38);
        painter.setPen(ink);
        const QSize room = chrome();
        // Wrapping is only allowed below the one-line width. At full width this keeps fractional
        // text widths from pushing a last word onto a new line.
        const int wrap = width() >= sizeHint().width() ? 0 : int(Qt::TextWordWrap);
        // The horizontal chrome is split between the two sides, with any odd pixel on the right.
        painter.drawText(rect().adjusted(room.width() / 2, 0, -(room.width() - room.width() / 2), 0), Qt::AlignCenter | wrap, m_label);
    }

private:
    // The button's own room around its one-line label.
    QSize chrome() const
    {
        const QSize hint = sizeHint();
        // Chrome is the hint minus the bare label's size, measured with the chip's current font.
        return {hint.width() - fontMetrics().horizontalAdvance(m_label), hint.height() - fontMetrics().height()};
    }
    int textHeight(int width) const
    {
        // The 100000-pixel tall rectangle keeps the measured height from being capped. max(1,
        // width) keeps the width positive when the chrome exceeds the width given.
        return fontMetrics().boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::AlignCenter | Qt::TextWordWrap, m_label).height();
    }
    QString m_label;
};

} // namespace

QString formatScore(double score)
{
    // A whole score prints without decimals (8.0 becomes "8"), and any other score prints with one
    // decimal (6.66 becomes "6.7").
    if (score == std::round(score)) return QString::number(score, 'f', 0);
    return QString::number(score, 'f', 1);
}

int scorePercent(double score, qint64 total)
{
    if (total == 0) return 0;
    // The percent is rounded to the nearest whole number: 2 of 3 gives 66.67, which becomes 67.
    return int(std::round(score / double(total) * 100.0));
}

QColor accent()
{
    return viewIsDark() ? viewScheme().primary : palette::colour(kIndigo);
}

QString tutorIconName(const QString &name)
{
    static const QStringList own{"send", "volume", "stop", "bin", "quiz", "bolt", "trophy", "check_circle"};
    // Names in this list get the "tutor/" prefix ("trophy" becomes "tutor/trophy"), and any other
    // name is returned unchanged.
    return own.contains(name) ? QStringLiteral("tutor/") + name : name;
}

QIcon tutorIcon(const QString &name, const QColor &colour, int size)
{
    const QString path = QStringLiteral(":/icons/%1.svg").arg(tutorIconName(name));
    // Without an application object, the icon is tinted at a pixel ratio of 1.
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    return QIcon(tintedIcon(QIcon(path), size, colour, ratio));
}

TutorLook tutorLook()
{
    const ColorScheme &c = viewScheme();
    TutorLook l;
    l.accent = accent();
    // In a dark view the blue fill and border come from the scheme at 35% opacity, and the pale
    // green is the plain green at an alpha of 60/255.
    if (viewIsDark()) {
        l.paleBlue = c.primaryContainer;
        l.paleBlue = withAlpha(l.paleBlue, 0.35);
        l.blueBorder = c.primary;
        l.blueBorder = withAlpha(l.blueBorder, 0.35);
        l.green = palette::colour(palette::kSoftGreen);
        l.paleGreen = withAlpha(palette::colour(palette::kGreen), 60 / 255.0);
    } else {
        l.paleBlue = palette::colour(palette::kPaleIndigo);
        l.blueBorder = palette::colour(palette::kIndigoBorder);
        l.green = palette::colour(palette::kGreen);
        l.paleGreen = palette::colour(palette::kPaleGreen);
    }
    // The green border is the same in both modes: the plain green at 25% opacity.
    l.greenBorder = palette::colour(palette::kGreen);
    l.greenBorder = withAlpha(l.greenBorder, 0.25);
    l.muted = c.onSurfaceVariant;
    return l;
}

void styleTutorCard(QFrame *frame, const QString &name, const QColor &fill, const QColor &border, int radius)
{
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, cssRgba(fill), cssRgba(border))
                             .arg(radius));
}

QPushButton *tutorChip(const QString &text, double size, const QString &name, QWidget *parent)
{
    auto *chip = new WrappingChip(text, parent);
    chip->setObjectName(name);
    chip->setAccessibleName(text);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setFont(Typography::font(size, 600));
    // The stylesheet is built inside the lambda from accent() as it stands when the lambda runs.
    // The hover fill is the accent at an alpha of 24/255.
    styleFromLook(chip, [] {
        const QColor a = accent();
        return QStringLiteral("QPushButton { color: %1; background: transparent; border: 1px solid %1; border-radius: 16px;"
                              " padding: 6px 12px; min-height: 0; }"
                              " QPushButton:hover { background: %2; }")
            .arg(cssRgba(a), cssRgba(QColor(a.red(), a.green(), a.blue(), 24)));
    });
    return chip;
}

} // namespace guided
