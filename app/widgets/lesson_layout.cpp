/*
 * Provides the building blocks of a lesson page. loadLessonFile turns a lesson asset into a
 * LessonFile that holds either the parsed lesson or an error message. StepCells supplies tap
 * handling over cells whose geometry subclasses define, and StepBar draws those cells as a
 * labelled progress strip that fades between steps. LessonLayout stacks a collapsible
 * LessonHeader, a StepBar and a step body inside a scroll area, with showStep swapping one step
 * widget at a time. LessonGoalSheet is a dimmed overlay with a bottom card: the owner fills it
 * through showGoals, sizes it through place, and ends it through close.
 */
#include "widgets/lesson_layout.h"
#include "theme/palette.h"

#include "helpers/asset_bundle.h"
#include "models/content_error.h"
#include "models/json_fields.h"
#include "store/store.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/flow_layout.h"
#include "ui/haptics.h"
#include "ui/labels.h"
#include "ui/reduced_motion.h"
#include "ui/scroll_bar_room.h"
#include "ui/scrolling_column.h"
#include "widgets/lesson_sections.h"

#include <QHBoxLayout>
#include <QMargins>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <cmath>

namespace lessonkit {

QCoro::Task<LessonFile> loadLessonFile(QString assetPath)
{
    LessonFile file;
    // Both exception types are caught here, so a bad asset reaches the caller as file.error with a
    // default lesson instead of an exception out of the coroutine.
    try {
        const QString text = co_await loadJsonAssetString(assetPath);
        file.lesson = LessonContent::fromJson(fields::parseJsonObject(text, assetPath));
    } catch (const ContentError &e) {
        file.error = e.message();
    } catch (const std::exception &e) {
        file.error = QString::fromUtf8(e.what());
    }
    co_return file;
}

QStringList lessonGoals(const LessonContent &lesson)
{
    // The lesson's outcomes are used as its goals, with the topic objectives as the fallback only
    // when there are no outcomes.
    return lesson.lessonOutcomes.isEmpty() ? lesson.topicObjectives : lesson.lessonOutcomes;
}

StepCells::StepCells(int count, std::function<void(int)> onTap, bool tick, QWidget *parent)
    : QWidget(parent), m_count(count), m_onTap(std::move(onTap)), m_tick(tick)
{
    setCursor(Qt::PointingHandCursor);
}

void StepCells::setCurrent(int step)
{
    m_current = step;
    update();
}

void StepCells::mouseReleaseEvent(QMouseEvent *event)
{
    // The first cell containing the release point wins. A release outside every cell does nothing,
    // and a tap on the current cell still calls onTap.
    for (int i = 0; i < m_count; ++i)
        if (cellRect(i).contains(event->position().toPoint())) {
            if (m_tick) Haptics::selectionClick();
            m_onTap(i);
            return;
        }
}

namespace {
QColor mix(const QColor &a, const QColor &b, double t)
{
    // Each channel is a rounded linear blend, so t = 0 gives a and t = 1 gives b. Example: red 0
    // to 200 at t = 0.25 gives 50.
    auto lerp = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return QColor(lerp(a.red(), b.red()), lerp(a.green(), b.green()), lerp(a.blue(), b.blue()), lerp(a.alpha(), b.alpha()));
}
} // namespace

StepBar::StepBar(QStringList labels, StepBarShape shape, std::function<void(int)> onTap, QWidget *parent)
    : StepCells(int(labels.size()), std::move(onTap), true, parent), m_labels(std::move(labels)), m_shape(shape)
{
    setObjectName(QStringLiteral("stepProgressBar"));
    // The height is the top and bottom insets, a 7-pixel track, a 5-pixel gap, one scaled 11.5
    // label line, and the shape's extra space below.
    setFixedHeight(2 * shape.insetY + 7 + 5 + Typography::scaledPx(11.5) + shape.below);
    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(kColourMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_t = v.toDouble();
        update();
    });
}

void StepBar::setCurrent(int step)
{
    // Repeating the current step returns early, so the fade does not restart from the old colours.
    if (step == m_current) return;
    // The old step is kept so paintEvent can blend each track from its old colour to its new one
    // as m_t goes from 0 to 1.
    m_previous = m_current;
    m_t = 0;
    // With reduced motion, m_t jumps straight to 1 and the new colours show at once.
    if (ReducedMotion::animationsDisabled()) m_t = 1;
    else m_fade->start();
    StepCells::setCurrent(step);
}

QRect StepBar::cellRect(int i) const
{
    // The cells share the width left after the gaps, and positions are truncated to ints. Example:
    // width 400, 4 cells, gap 8 gives w = (400 - 24) / 4 = 94, and cell 2 starts at x = 204.
    const double w = (width() - (m_count - 1) * m_shape.gap) / double(m_count);
    return QRect(int(i * (w + m_shape.gap)), 0, int(w), height());
}

void StepBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme &c = viewScheme();
    for (int i = 0; i < m_count; ++i) {
        const QRect cell = cellRect(i).adjusted(m_shape.insetX, m_shape.insetY, -m_shape.insetX, -m_shape.insetY);
        // Only cells between the old and new step change colour. Going from step 1 to step 3 fades
        // cells 2 and 3 in to primary, and going back fades them out.
        const QColor from = i <= m_previous ? c.primary : c.surfaceContainerHighest;
        const QColor to = i <= m_current ? c.primary : c.surfaceContainerHighest;
        p.setPen(Qt::NoPen);
        p.setBrush(mix(from, to, m_t));
        p.drawRoundedRect(QRectF(cell.left(), cell.top(), cell.width(), 7), 3.5, 3.5);
        p.setFont(Typography::font(11.5, i == m_current ? m_shape.currentWeight : 600));
        p.setPen(i == m_current ? c.primary : c.onSurfaceVariant);
        // The label starts 12 below the cell top, under the 7-pixel track and 5-pixel gap, and is
        // elided to the cell width.
        p.drawText(QRect(cell.left(), cell.top() + 12, cell.width(), cell.height() - 12), Qt::AlignHCenter | Qt::AlignTop,
                   p.fontMetrics().elidedText(m_labels[i], Qt::ElideRight, cell.width()));
    }
}

namespace {
// The goal card's top corners, and how far its scroll bar keeps from the card's top and right edges so
// that the bar's top end lies inside the rounded corner (a corner of radius r leaves a bar d in from the
// side clear from r - sqrt(2rt - t*t) <= d at t down from the top; 28, 12 and 6 give 5.0 <= 6).
constexpr int kGoalCardRadius = 28;
constexpr QMargins kGoalBarInset(0, 12, 6, 0);

// A rounded white pill: an icon and a bold label in one colour.
QWidget *statusPill(const QString &icon, const QString &text, const QColor &colour, QWidget *parent)
{
    // The border is the pill colour at 25% alpha. It is written with HexArgb so the stylesheet
    // keeps that alpha.
    auto *pill = new QFrame(parent);
    pill->setObjectName(QStringLiteral("statusPill"));
    QColor border = colour;
    border = withAlpha(border, 0.25);
    pill->setStyleSheet(QStringLiteral("#statusPill { background: %1; border: 1px solid %2; border-radius: 14px; }")
                            .arg(palette::css(palette::kWhite), border.name(QColor::HexArgb)));
    auto *row = new QHBoxLayout(pill);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    row->addWidget(glyphLabel(icon, 16, colour, pill));
    QLabel *label = wrapped(styledText(text, Typography::spec(TextStyle::BodyMedium).size, 700, colour, pill));
    label->setObjectName(QStringLiteral("statusPillText"));
    label->setWordWrap(false);
    row->addWidget(label);
    return pill;
}
} // namespace

LessonHeader::LessonHeader(const LessonContent &lesson, const LessonLayoutOptions &options, QWidget *parent)
    : QFrame(parent), m_card(options.card), m_ink(options.ink)
{
    setObjectName(QStringLiteral("lessonHeader"));
    // The background comes from fill(), so it switches between the card colour and the scheme when
    // the look changes.
    styleFromLook(this, [this] {
        return QStringLiteral("#lessonHeader { background: %1; border-radius: 12px; }").arg(fill().name());
    });
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_tile = new QWidget(this);
    m_tile->setObjectName(QStringLiteral("headerTile"));
    m_tile->setCursor(Qt::PointingHandCursor);
    // The tile has no click signal, so the header's eventFilter catches its mouse releases to
    // toggle the details.
    m_tile->installEventFilter(this);
    auto *row = new QHBoxLayout(m_tile);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(headerGlyph(glyph::openBook, 24, &ColorScheme::primary, primaryOnLight(), m_tile));
    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    QLabel *title = headerText(lesson.title, Typography::spec(TextStyle::TitleMedium).size, 800, m_tile);
    title->setObjectName(QStringLiteral("lessonTitle"));
    limitToLines(title, 2);
    titles->addWidget(title);
    titles->addWidget(headerText(QStringLiteral("Tap to view the lesson goal"), Typography::spec(TextStyle::BodyMedium).size, 400, m_tile));
    row->addLayout(titles, 1);
    m_arrow = headerGlyph(glyph::expandMore, 18, &ColorScheme::onSurfaceVariant, m_ink, m_tile);
    row->addWidget(m_arrow);
    layout->addWidget(m_tile);

    // The details are built in full but start hidden, and the tile's toggle only shows or hides
    // them.
    m_details = details(lesson, options);
    layout->addWidget(m_details);
    m_details->hide();
}

QWidget *LessonHeader::details(const LessonContent &lesson, const LessonLayoutOptions &options)
{
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("headerDetails"));
    auto *details = new QVBoxLayout(box);
    details->setContentsMargins(16, 0, 16, 16);
    details->setSpacing(0);
    auto *pills = new QWidget(box);
    auto *flow = new FlowLayout(8, 8, pills);
    flow->addWidget(statusPill(glyph::flag, lesson.id, primaryOnLight(), pills));
    flow->addWidget(statusPill(options.roleIcon, options.roleText, palette::colour(palette::kBrown), pills));
    details->addWidget(pills);
    details->addSpacing(12);
    QLabel *indicator = headerText(options.indicator, Typography::spec(TextStyle::BodyLarge).size, 400, box);
    indicator->setObjectName(QStringLiteral("syllabusIndicator"));
    details->addWidget(indicator);
    // With no topic objectives, the box ends after the indicator, with no "In this lesson we will"
    // heading.
    if (lesson.topicObjectives.isEmpty()) return box;
    details->addSpacing(16);
    details->addWidget(headerText(QStringLiteral("In this lesson we will"), Typography::spec(TextStyle::TitleSmall).size, 800, box));
    details->addSpacing(8);
    for (const QString &objective : lesson.topicObjectives) {
        auto *line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(headerGlyph(glyph::chevron, 18, &ColorScheme::primary, primaryOnLight(), box), 0, Qt::AlignTop);
        QLabel *label = headerText(objective, Typography::spec(TextStyle::BodyMedium).size, 400, box);
        label->setObjectName(QStringLiteral("objective"));
        line->addWidget(label, 1);
        details->addLayout(line);
        details->addSpacing(6);
    }
    return box;
}

bool LessonHeader::isExpanded() const
{
    return m_details->isVisible();
}

bool LessonHeader::ownColours() const
{
    // The card's own colours apply only when a valid card colour was given and the view is light.
    // In dark mode the header falls back to the scheme's primary container.
    return m_card.isValid() && !viewIsDark();
}

QColor LessonHeader::fill() const
{
    return ownColours() ? m_card : viewScheme().primaryContainer;
}

QLabel *LessonHeader::headerText(const QString &text, double size, int weight, QWidget *parent) const
{
    // With no card colour, the text gets an invalid QColor and follows the default handling of
    // styledText.
    if (!m_card.isValid()) return wrapped(styledText(text, size, weight, QColor(), parent));
    // The colour is passed as a function, so it is chosen from ownColours at each use rather than
    // fixed when the label is made.
    return wrapped(styledText(text, size, weight, [this] { return ownColours() ? m_ink : viewScheme().onPrimaryContainer; }, parent));
}

QLabel *LessonHeader::headerGlyph(const QString &symbol, int size, QColor ColorScheme::*role, const QColor &fixed, QWidget *parent) const
{
    if (!m_card.isValid()) return glyphLabel(symbol, size, role, parent);
    // The glyph colour is worked out against fill(): the fixed colour when the card's own colours
    // apply, otherwise the given scheme role.
    return glyphLabel(symbol, size, [this, role, fixed] { return inkOn(fill(), ownColours() ? fixed : viewScheme().*role); }, parent);
}

bool LessonHeader::eventFilter(QObject *watched, QEvent *event)
{
    // A release anywhere on the tile toggles the details. Returning true consumes the event.
    if (watched == m_tile && event->type() == QEvent::MouseButtonRelease) {
        m_details->setVisible(!m_details->isVisible());
        m_arrow->setText(m_details->isVisible() ? glyph::expandLess : glyph::expandMore);
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

LessonLayout::LessonLayout(const LessonContent &lesson, LessonLayoutOptions options, QWidget *parent)
    : QScrollArea(parent), m_options(std::move(options))
{
    // keepScrollBarRoom is applied before the page content is set.
    keepScrollBarRoom(this);
    setObjectName(QStringLiteral("lessonScroll"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // With no horizontal scrolling, a narrow view squeezes the column instead of scrolling
    // sideways.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto *page = new QWidget;
    auto *centre = new QHBoxLayout(page);
    // The bottom margin comes from the options, and fitWidth keeps the same value when it changes
    // the side margins.
    centre->setContentsMargins(16, 18, 16, m_options.bottomInset);
    auto *columnWidget = new QWidget(page);
    // Above 1120 pixels, the equal stretches on both sides take the spare width and keep the
    // column centred.
    columnWidget->setMaximumWidth(1120);
    // Centred: the stretches take what the column cannot.
    centre->addStretch(0);
    centre->addWidget(columnWidget, 1);
    centre->addStretch(0);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new LessonHeader(lesson, m_options, columnWidget);
    column->addWidget(m_header);
    column->addSpacing(12);
    m_bar = new StepBar(m_options.stepLabels, m_options.bar, m_options.onStepTap, columnWidget);
    column->addWidget(m_bar);
    column->addSpacing(14);
    m_stepBody = new QWidget(columnWidget);
    m_stepBody->setObjectName(QStringLiteral("stepBody"));
    (new QVBoxLayout(m_stepBody))->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_stepBody);
    // The final stretch keeps short steps at the top instead of spreading the column's rows apart.
    column->addStretch(1);
    setWidget(page);
}

void LessonLayout::showStep(int index, QWidget *step, bool animate)
{
    // The old step is hidden and taken out of the layout at once but deleted later. A call made
    // from inside the old step's own signal handler therefore does not destroy it while that
    // handler is still running.
    if (m_step) {
        m_step->hide();
        m_stepBody->layout()->removeWidget(m_step);
        m_step->deleteLater();
    }
    m_step = step;
    // Reparenting into m_stepBody moves a step built elsewhere into this layout's body.
    step->setParent(m_stepBody);
    m_stepBody->layout()->addWidget(step);
    step->show();
    // Only the slide-in is optional. The bar is moved on every call, and its own fade checks
    // reduced motion.
    if (animate) slideFadeIn(step, m_options.switchMs, m_options.slideShift);
    m_bar->setCurrent(index);
}

void LessonLayout::fitWidth(int width)
{
    // From 600 pixels wide, the side margins grow from 16 to 28. The top margin of 18 and the
    // bottom inset match the constructor's.
    const int side = width >= 600 ? 28 : 16;
    widget()->layout()->setContentsMargins(side, 18, side, m_options.bottomInset);
}

LessonGoalSheet::LessonGoalSheet(Look look, std::function<void()> dismiss, QWidget *parent)
    : QWidget(parent), m_look(look), m_dismiss(std::move(dismiss))
{
    setObjectName(QStringLiteral("lessonGoalSheet"));
    // Not a layer a back key closes: back leaves the lesson in one press, and a preview the student never chose
    // to end shows again next time.
    m_card = new QFrame(this);
    m_card->setObjectName(QStringLiteral("lessonGoalCard"));
    m_card->setAccessibleName(QStringLiteral("Lesson goal"));
    styleFromLook(m_card, [] {
        return QStringLiteral("#lessonGoalCard { background: %1; border-top-left-radius: %2px; border-top-right-radius: %2px; }")
            .arg(viewScheme().surface.name())
            .arg(kGoalCardRadius);
    });
    // Taller than the page (many goals, large text), the card scrolls rather than squeezing its rows.
    m_scroll = new QScrollArea(m_card);
    m_scroll->setObjectName(QStringLiteral("lessonGoalScroll"));
    // Room for the scroll bar is kept only when the look asks for it.
    if (look.keepBarRoom) keepScrollBarRoom(m_scroll);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    seeThroughScrollArea(m_scroll);
    (new QVBoxLayout(m_card))->setContentsMargins(kGoalBarInset);
    m_card->layout()->addWidget(m_scroll);
    auto *inner = new QWidget;
    m_scroll->setWidget(inner);
    m_column = new QVBoxLayout(inner);
    // The content keeps its place on the card: 12 from the top, 20 from the sides.
    m_column->setContentsMargins(20 - kGoalBarInset.left(), 12 - kGoalBarInset.top(), 20 - kGoalBarInset.right(), 20);
    m_column->setSpacing(0);
    auto *handle = new QFrame(inner);
    handle->setFixedSize(38, 4);
    styleFromLook(handle, [] { return QStringLiteral("background: %1; border-radius: 2px;").arg(viewScheme().outlineVariant.name()); });
    m_column->addWidget(handle, 0, Qt::AlignHCenter);
    m_column->addSpacing(18);

    auto *top = new QHBoxLayout;
    m_titleRow = top;
    top->setSpacing(12);
    QLabel *flag = glyphLabel(glyph::flag, 22, QColor(), inner);
    flag->setFixedSize(44, 44);
    styleFromLook(flag, [] {
        return QStringLiteral("background: %1; border-radius: 22px; color: %2;")
            .arg(viewScheme().primaryContainer.name(), viewScheme().onPrimaryContainer.name());
    });
    top->addWidget(flag);
    top->addWidget(wrapped(styledText(QStringLiteral("Today's goal"), Typography::spec(TextStyle::TitleLarge).size, 900, QColor(), inner)), 1);
    m_column->addLayout(top);
    m_column->addSpacing(14);

    m_goalList = new QWidget(inner);
    auto *goals = new QVBoxLayout(m_goalList);
    goals->setContentsMargins(0, 0, 0, 0);
    goals->setSpacing(10);
    m_column->addWidget(m_goalList);
    // m_belowAt is the column index just after the goal list, where addBelowGoals inserts, keeping
    // its widgets above the spacing and the Start button.
    m_belowAt = m_column->count();
    m_column->addSpacing(12);
    auto *start = new FilledButton(glyph::play + QStringLiteral("  Start lesson"), inner);
    start->setObjectName(QStringLiteral("startLesson"));
    // Start only calls the dismiss callback. Saving the seen key and deleting the sheet are left
    // to close.
    connect(start, &QPushButton::clicked, this, [this] { m_dismiss(); });
    m_column->addWidget(start);
}

void LessonGoalSheet::close(QPointer<QWidget> &sheet, const QString &seenKey)
{
    // The seen key is stored even when the sheet is already gone, and the caller's pointer is
    // cleared either way.
    Store::put(seenKey, true);
    if (sheet) {
        sheet->hide();
        sheet->deleteLater();
    }
    sheet = nullptr;
}

void LessonGoalSheet::addTitleAction(QWidget *action)
{
    m_titleRow->addWidget(action);
}

void LessonGoalSheet::addBelowGoals(QWidget *widget, int gap)
{
    // Each call inserts a spacing and then the widget, moving m_belowAt past both. Example: from
    // index 5, the gap goes to 5, the widget to 6, and m_belowAt becomes 7, so later calls stack
    // below earlier ones.
    m_column->insertSpacing(m_belowAt++, gap);
    m_column->insertWidget(m_belowAt++, widget, 0, Qt::AlignLeft);
}

void LessonGoalSheet::showGoals(const QStringList &goals)
{
    QLayout *list = m_goalList->layout();
    // Removes and deletes the previous goal rows, so calling showGoals again replaces the list
    // instead of adding to it.
    while (QLayoutItem *item = list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const QString &text : goals) {
        auto *row = new QWidget(m_goalList);
        row->setObjectName(QStringLiteral("goalRow"));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(10);
        QLabel *check = glyphLabel(glyph::checkCircle, 18, &ColorScheme::primary, row);
        line->addWidget(check, 0, Qt::AlignTop);
        QLabel *goal = wrapped(styledText(text, Typography::spec(TextStyle::BodyLarge).size, 600, QColor(), row));
        goal->setObjectName(QStringLiteral("goalText"));
        goal->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        line->addWidget(goal, 1);
        // The tick's middle on the middle of the goal's first line, at every text size: the lower of the two is
        // lowered by half the difference (a fixed drop fitted one size and missed at the others).
        followLook(row, [check, goal] {
            const QMargins set = check->contentsMargins();
            // The current margins are subtracted from the glyph's size hint, so running this again
            // after a look change does not build on the last adjustment. Example: line height 24
            // and glyph height 18 give a top margin of 3 on the tick.
            const int difference = goal->fontMetrics().height() - (check->sizeHint().height() - set.top() - set.bottom());
            check->setContentsMargins(0, std::max(0, difference / 2), 0, 0);
            goal->setContentsMargins(0, std::max(0, -difference / 2), 0, 0);
        });
        list->addWidget(row);
    }
    // Until the sheet has a width there is nothing to place. Otherwise the card is re-placed from
    // the event loop after the new rows are added.
    if (width() > 0) QTimer::singleShot(0, this, [this] { place(); });
}

void LessonGoalSheet::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The scrim is black at int(0.32 * 255) / 255 alpha, drawn over the whole sheet behind the
    // card.
    p.fillRect(rect(), withAlpha(palette::colour(palette::kBlack), int(0.32 * 255) / 255.0));
}

void LessonGoalSheet::mousePressEvent(QMouseEvent *event)
{
    // A tap; the mouse's back button goes on to the navigator, which leaves the page.
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A left press outside the card dismisses the sheet. Presses on the card fall through to its
    // children.
    if (!m_card->geometry().contains(event->position().toPoint())) m_dismiss();
}

void LessonGoalSheet::place()
{
    // The card is at most 620 wide, and narrower only when the sheet itself is.
    const int w = std::min(620, width());
    QLayout *content = m_scroll->widget()->layout();
    const int inner = w - kGoalBarInset.left() - kGoalBarInset.right();
    // The wanted height is the largest of the content's height for the inner width, its size hint
    // and its minimum, plus the card's top and bottom insets.
    const int wanted = kGoalBarInset.top() + kGoalBarInset.bottom()
        + std::max({content->hasHeightForWidth() ? content->totalHeightForWidth(inner) : 0, content->totalSizeHint().height(),
                    content->totalMinimumSize().height()});
    // The card is capped so a strip of scrimStrip pixels of scrim stays visible above it, and its
    // height is never negative. Taller content scrolls inside the card.
    const int h = std::min(wanted, std::max(0, height() - m_look.scrimStrip));
    // The card is centred horizontally and pinned to the bottom of the sheet.
    m_card->setGeometry((width() - w) / 2, height() - h, w, h);
}

} // namespace lessonkit
