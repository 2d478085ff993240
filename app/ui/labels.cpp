/*
 * Helpers that build plain-text labels, pill labels and tinted icon labels. The look-colour
 * variants hand closures to followLook, styleFromLook or iconFromLook, which turn them into fonts,
 * ink rules or icon tints. The given-colour variants run the chosen colour through givenInk
 * against a background colour. Through markGivenInk they record whether that colour is shown
 * unchanged. limitToLines caps a label's height at a line count, and the cap is recomputed
 * whenever the label's font changes.
 */
#include "ui/labels.h"

#include "theme/app_theme.h"
#include "theme/style_text.h"
#include "ui/tinted_icon.h"

#include <QEvent>

QLabel *plainLabel(const QString &text, QWidget *parent, bool wrap)
{
    auto *label = new QLabel(text, parent);
    // Plain text, so markup in the text shows as written.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(wrap);
    return label;
}

QLabel *plainLabel(const QString &text, QWidget *parent, TextStyle style, bool wrap)
{
    QLabel *label = plainLabel(text, parent, wrap);
    Typography::setStyle(label, style);
    return label;
}

namespace {
QString inkRule(const QColor &colour)
{
    return QStringLiteral("color: %1; background: transparent;").arg(cssRgba(colour));
}
} // namespace

QLabel *styledText(const QString &text, double size, int weight, const QColor &colour, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, false);
    followLook(label, [label, size, weight] { label->setFont(Typography::font(size, weight)); });
    // An invalid colour leaves the palette and style sheet alone; the look overloads pass one and
    // set the ink themselves.
    if (colour.isValid()) {
        // The palette and a style rule both carry the ink; the rule also makes the background
        // transparent.
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
        label->setStyleSheet(inkRule(colour));
    }
    return label;
}

QLabel *styledText(const QString &text, double size, int weight, LookColour colour, QWidget *parent)
{
    QLabel *label = styledText(text, size, weight, QColor(), parent);
    // The LookColour moves into the closure, which styleFromLook turns into an ink rule.
    styleFromLook(label, [colour = std::move(colour)] { return inkRule(colour()); });
    return label;
}

QLabel *styledText(const QString &text, double size, int weight, QColor ColorScheme::*ink, QWidget *parent)
{
    // ink points to a ColorScheme member, read from viewScheme() each time the closure runs.
    return styledText(text, size, weight, LookColour([ink] { return viewScheme().*ink; }), parent);
}

QColor markGivenInk(QWidget *widget, const QColor &given, const QColor &shown)
{
    // The property holds the given colour only when it is shown unchanged; otherwise it is cleared
    // to an invalid QVariant.
    widget->setProperty(kGivenInk, shown == given ? QVariant(given) : QVariant());
    return shown;
}

QLabel *givenText(const QString &text, double size, int weight, const QColor &colour, QWidget *parent, LookColour under, double ratio)
{
    QLabel *label = styledText(text, size, weight, QColor(), parent);
    styleFromLook(label, [label, colour, under = std::move(under), ratio] {
        // With no background colour, the given colour is shown as it is; otherwise givenInk
        // adjusts it against under() at the given ratio.
        return inkRule(markGivenInk(label, colour, under ? givenInk(colour, under(), ratio) : colour));
    });
    return label;
}

QLabel *givenTextOnPage(const QString &text, double size, int weight, const QColor &colour, QWidget *parent)
{
    // The given colour is judged against the page background of viewTheme().
    return givenText(text, size, weight, colour, parent, LookColour([] { return viewTheme().pageBackground(); }));
}

QLabel *pillLabel(const QString &text, double size, int weight, const QColor &colour, const QColor &background, const QColor &border,
                  QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::font(size, weight));
    // The radius is half the scaled text size plus 4 px; for example, a size that scales to 12 px
    // gives a radius of 10 px.
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: %4px; padding: 2px 9px;")
                             .arg(cssRgba(colour), cssRgba(background), cssRgba(border))
                             .arg(int(Typography::scaledPx(size) / 2 + 4)));
    // Maximum horizontally, so the pill never grows wider than its text.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QLabel *wrapped(QLabel *label)
{
    label->setWordWrap(true);
    return label;
}

QLabel *named(QLabel *label, const QString &name)
{
    label->setObjectName(name);
    return label;
}

namespace {
QIcon appIcon(const QString &name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(name));
}

QLabel *iconHolder(const QString &name, int size, QWidget *parent)
{
    auto *label = new QLabel(parent);
    // The object name carries the icon's name, as icon_<name>.
    label->setObjectName(QStringLiteral("icon_") + name);
    label->setFixedSize(size, size);
    // A picture only: clicks go through to what holds it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}
} // namespace

QLabel *iconLabel(const QString &name, int size, LookColour colour, QWidget *parent)
{
    QLabel *label = iconHolder(name, size, parent);
    iconFromLook(label, appIcon(name), size, std::move(colour));
    return label;
}

QLabel *iconLabel(const QString &name, int size, const QColor &colour, QWidget *parent)
{
    // The fixed colour is wrapped as a LookColour that always returns it.
    return iconLabel(name, size, LookColour([colour] { return colour; }), parent);
}

QLabel *givenIcon(const QString &name, int size, const QColor &colour, QWidget *parent, LookColour under)
{
    QLabel *label = iconHolder(name, size, parent);
    iconFromLook(label, appIcon(name), size, [label, colour, under = std::move(under)] {
        // Icons are judged at ratio 3.0, the same ratio givenGlyph uses for its text.
        return markGivenInk(label, colour, under ? givenInk(colour, under(), 3.0) : colour);
    });
    return label;
}

namespace {
QLabel *asGlyph(QLabel *icon, int size)
{
    icon->setWordWrap(false);
    icon->setAlignment(Qt::AlignCenter);
    // Two pixels wider than the size and fixed in both directions.
    icon->setMinimumWidth(size + 2);
    icon->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    icon->setAccessibleName(QString());
    return icon;
}
} // namespace

QLabel *glyphLabel(const QString &symbol, int size, const QColor &colour, QWidget *parent)
{
    // Glyphs are styled text at weight 400.
    return asGlyph(styledText(symbol, size, 400, colour, parent), size);
}

QLabel *glyphLabel(const QString &symbol, int size, QColor ColorScheme::*ink, QWidget *parent)
{
    return asGlyph(styledText(symbol, size, 400, ink, parent), size);
}

QLabel *glyphLabel(const QString &symbol, int size, LookColour ink, QWidget *parent)
{
    return asGlyph(styledText(symbol, size, 400, std::move(ink), parent), size);
}

QLabel *givenGlyph(const QString &symbol, int size, const QColor &colour, QWidget *parent, LookColour under)
{
    return asGlyph(givenText(symbol, size, 400, colour, parent, std::move(under), 3.0), size);
}

namespace {
class LineLimit : public QObject {
public:
    LineLimit(QLabel *label, int lines) : QObject(label), m_label(label), m_lines(lines)
    {
        label->installEventFilter(this);
        apply();
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only a font change moves the line height; the event is never consumed.
        if (event->type() == QEvent::FontChange) apply();
        return false;
    }

private:
    // For example, a line spacing of 18 with 2 lines caps the height at 38.
    void apply() { m_label->setMaximumHeight(m_label->fontMetrics().lineSpacing() * m_lines + 2); }
    QLabel *m_label;
    int m_lines;
};
} // namespace

void limitToLines(QLabel *label, int lines)
{
    // Polished first, so the style sheet's font is in place before the first limit is measured.
    label->ensurePolished();
    // The limiter is parented to the label, so it is deleted along with it.
    new LineLimit(label, lines);
}
