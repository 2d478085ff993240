/*
 * Builds the bottom bar of a lesson page: Previous, a StepDots strip and Next, with a shadow cast
 * upward. The buttons report -1 or +1 through `move`, and a tapped dot reports its step through
 * `goTo`. The bar never changes its own step, so the owner must call setCurrent, which moves the
 * dots and restyles. restyle also runs on every resize and look change. It picks labelled or
 * glyph-only buttons by width, and disables Previous on the first step and Next on the last.
 */
#include "widgets/lesson_bottom_nav.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "widgets/lesson_layout.h"
#include "widgets/lesson_sections.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

using namespace lessonkit;

namespace {

// Step dots whose current cell is wider than the rest. The cell geometry is used both for painting
// and, through StepCells, for hit-testing taps.
class StepDots : public StepCells {
public:
    StepDots(QStringList glyphs, std::function<void(int)> onTap, QWidget *parent)
        : StepCells(int(glyphs.size()), std::move(onTap), false, parent), m_glyphs(std::move(glyphs))
    {
        setObjectName(QStringLiteral("stepDots"));
        // The width is one 56-wide current cell plus 38 for each other cell (32 plus a 6 gap). For
        // 4 steps that is 56 + 3 * 38 = 170, and it stays the same whichever step is current.
        setFixedSize(56 + (m_count - 1) * (32 + 6), 32);
    }
    QRect cellRect(int i) const override
    {
        int x = 0;
        // Each earlier cell adds its own width plus 6. Example: with current = 1, cell 0 is at 0
        // (32 wide), cell 1 at 38 (56 wide) and cell 2 at 100.
        for (int k = 0; k < i; ++k) x += (k == m_current ? 56 : 32) + 6;
        return QRect(x, 0, i == m_current ? 56 : 32, 32);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ColorScheme &c = viewScheme();
        for (int i = 0; i < m_count; ++i) {
            const QRect r = cellRect(i);
            const bool current = i == m_current;
            const bool done = i < m_current;
            p.setPen(Qt::NoPen);
            // Primary marks the current step, tertiary the ones before it, and the highest surface
            // container the steps still to come.
            p.setBrush(current ? c.primary : done ? c.tertiary : c.surfaceContainerHighest);
            p.drawRoundedRect(r, 16, 16);
            p.setPen(current ? c.onPrimary : done ? c.onTertiary : c.onSurfaceVariant);
            p.setFont(Typography::font(current ? 16 : 14, 700));
            // The current cell shows its glyph and 1-based number, a done cell a check, and an
            // upcoming cell only its glyph.
            const QString text = current ? m_glyphs[i] + QStringLiteral(" ") + QString::number(i + 1)
                                         : done ? glyph::check : m_glyphs[i];
            p.drawText(r, Qt::AlignCenter, text);
        }
    }

private:
    QStringList m_glyphs;
};

} // namespace

LessonBottomNav::LessonBottomNav(QStringList stepGlyphs, std::function<void(int)> move, std::function<void(int)> goTo, QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("lessonBottomNav"));
    styleFromLook(this, [] { return QStringLiteral("#lessonBottomNav { background: %1; }").arg(viewScheme().surface.name()); });
    auto *shadow = new QGraphicsDropShadowEffect(this);
    // The shadow is black at 31/255 alpha.
    shadow->setColor(withAlpha(palette::colour(palette::kBlack), 31 / 255.0));
    // A negative y offset throws the shadow above the bar, onto the page content it sits under.
    shadow->setOffset(0, -2);
    shadow->setBlurRadius(6);
    setGraphicsEffect(shadow);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    m_previous = new QPushButton(this);
    m_previous->setObjectName(QStringLiteral("previousStep"));
    m_previous->setAccessibleName(QStringLiteral("Previous"));
    connect(m_previous, &QPushButton::clicked, this, [move] { move(-1); });
    m_next = new QPushButton(this);
    m_next->setObjectName(QStringLiteral("nextStep"));
    m_next->setAccessibleName(QStringLiteral("Next"));
    connect(m_next, &QPushButton::clicked, this, [move] { move(+1); });
    m_dots = new StepDots(std::move(stepGlyphs), std::move(goTo), this);
    row->addWidget(m_previous);
    row->addStretch(1);
    row->addWidget(m_dots);
    row->addStretch(1);
    row->addWidget(m_next);
    followLook(this, [this] { restyle(); });
}

void LessonBottomNav::setCurrent(int step)
{
    m_step = step;
    m_dots->setCurrent(step);
    restyle();
}

void LessonBottomNav::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    restyle();
}

void LessonBottomNav::restyle()
{
    // Below 380 pixels wide, the buttons drop their words and show only the arrow glyph in a
    // larger font.
    const bool labels = width() >= 380;
    m_previous->setText(labels ? glyph::back + QStringLiteral("  Previous") : glyph::back);
    m_next->setText(labels ? QStringLiteral("Next  ") + glyph::forward : glyph::forward);
    styleButton(m_previous, m_step > 0, labels);
    // Next is enabled up to the second-to-last step, so the last step has no forward move from
    // this bar.
    styleButton(m_next, m_step < m_dots->count() - 1, labels);
}

void LessonBottomNav::styleButton(QPushButton *button, bool enabled, bool labels)
{
    const ColorScheme &c = viewScheme();
    button->setEnabled(enabled);
    button->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    button->setFont(Typography::font(labels ? 13 : 18, 700));
    // The stylesheet is rebuilt on each restyle, so disabled buttons take the muted scheme colours
    // and enabled ones the primary pair.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 16px;"
                                         " padding: 6px 14px; min-height: 20px; }")
                              .arg(enabled ? c.primary.name() : c.surfaceContainerHighest.name(),
                                   enabled ? c.onPrimary.name() : c.onSurfaceVariant.name()));
}
