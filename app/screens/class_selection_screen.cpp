/*
 * Builds a subject's year picker: a gradient banner, then one slot per year in kYears that first
 * holds a fading skeleton and is later replaced by a progress card or an error card with a retry
 * button. The constructor starts loadProgress, which loads the years one after another through
 * loadYear, stores every result in m_results, clears m_loading, shows each year with a fade-in and
 * emits loaded. retryYear reloads a single year into its own slot. setYearView is the one place a
 * slot's widget is swapped, keeping m_views in step with the layout. Tapping a year card pushes
 * that year's strand selection screen.
 */
#include "screens/class_selection_screen.h"

#include "services/lesson_progress.h"

#include "helpers/subject_catalog.h"
#include "theme/current_look.h"
#include "models/content_error.h"
#include "theme/palette.h"
#include "widgets/card_kit.h"
#include "screens/glossary_screen.h"
#include "screens/strand_selection_screen.h"
#include "theme/app_theme.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/curves.h"
#include "ui/haptics.h"
#include "ui/navigator.h"
#include "ui/reduced_motion.h"
#include "ui/tinted_icon.h"
#include "ui/scroll_bar_room.h"
#include "widgets/fade_slide_in.h"
#include "ui/labels.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace cardkit;

namespace {

// The loader and the next screen both receive this same text, so year 2 reaches both as "Year 2".
QString yearText(int year)
{
    return QStringLiteral("Year %1").arg(year);
}

// A filled circle with one centred child.
FilledShape *disc(int diameter, LookColour colour, QWidget *child, QWidget *parent)
{
    // The fixed square size sets the disc's diameter; the child is handed to the shape to centre.
    auto *shape = new FilledShape(std::move(colour), -1, child, parent);
    shape->setFixedSize(diameter, diameter);
    return shape;
}

FilledShape *disc(int diameter, const QColor &colour, QWidget *child, QWidget *parent)
{
    // The lambda always returns the captured colour, so this disc keeps the same colour whichever
    // look is active.
    return disc(diameter, LookColour([colour] { return colour; }), child, parent);
}

// The medal of a mastered year; it springs into place once.
class Medal : public QWidget {
public:
    static constexpr int kSize = 34;
    static constexpr int kMs = 500;

    // The pixmap is rendered once at kSize and tinted brown. With reduced motion the medal stays
    // at scale 1.0 and no animation is made. The animation is parented to the medal, so it goes
    // away with it.
    explicit Medal(QWidget *parent = nullptr) : QWidget(parent), m_pixmap(icon(QStringLiteral("medal"), kSize, palette::colour(kBrown)))
    {
        setObjectName(QStringLiteral("yearMedal"));
        setFixedSize(kSize, kSize);
        if (ReducedMotion::animationsDisabled()) return;
        auto *animation = new QVariantAnimation(this);
        animation->setDuration(kMs);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            // At v = 0 the scale is 0.65 and at v = 1 it is 0.65 + 0.35 = 1.0, so the medal grows
            // to full size along the elastic curve.
            m_scale = 0.65 + 0.35 * curves::elasticOut(v.toDouble());
            update();
        });
        // Set before start so that paints arriving before the first valueChanged already show the
        // shrunken medal.
        m_scale = 0.65;
        animation->start();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Translating to the centre, scaling, then translating back makes the medal shrink toward
        // its middle instead of its top-left corner.
        const QPointF c = QRectF(rect()).center();
        p.translate(c);
        p.scale(m_scale, m_scale);
        p.translate(-c);
        p.drawPixmap(0, 0, m_pixmap);
    }

private:
    QPixmap m_pixmap;
    double m_scale = 1.0;
};

class SubjectHero : public Surface {
public:
    explicit SubjectHero(const SubjectInfo &info);
};

SubjectHero::SubjectHero(const SubjectInfo &info)
{
    setObjectName(QStringLiteral("subjectHero"));
    setRadius(18);
    // The gradient runs from the subject colour to the same colour moved 25% toward black.
    setGradient(info.color, towardsBlack(info.color, 0.25));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 18, 18, 18);
    row->setSpacing(14);
    auto *iconLabel = new QLabel;
    iconLabel->setPixmap(tintedIcon(QIcon(info.icon), 28, Qt::white));
    // The icon sits in a white disc at 18% opacity, so the gradient shows through it.
    auto *badge = disc(52, withAlpha(Qt::white, 0.18), iconLabel, this);
    // The subject hub's card carries the same tag for its icon.
    badge->setObjectName(QStringLiteral("subject-") + info.name);
    row->addWidget(badge);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    const QColor end = towardsBlack(info.color, 0.25);
    texts->addWidget(givenText(info.name, 19, 800, Qt::white, this));
    auto *tagline = givenText(info.tagline, 12.5, 400, withAlpha(Qt::white, 0.7), this);
    tagline->setWordWrap(true);
    texts->addWidget(tagline);
    row->addLayout(texts, 1);
}

void styleYearFrame(Surface *card, const SubjectInfo &info, const QString &name)
{
    // The year card and the error card share this frame: the same radius, the surface fill and a
    // border in the subject colour at 25% opacity.
    card->setObjectName(name);
    card->setRadius(16);
    card->setFill(&ColorScheme::surface);
    card->setBorder(withAlpha(info.color, 0.25), 1);
}

QWidget *yearHeading(int year, QWidget *parent)
{
    const ColorScheme &s = viewScheme();
    auto *heading = new QWidget(parent);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // For year 2 the row reads "SHS 2" in large type, then "Year 2 curriculum" smaller and aligned
    // to the bottom; the stretch keeps both on the left.
    row->addWidget(styledText(QStringLiteral("SHS %1").arg(year), 18, 800, &ColorScheme::onSurface, heading));
    row->addWidget(styledText(QStringLiteral("Year %1 curriculum").arg(year), 12, 700, &ColorScheme::onSurfaceVariant, heading), 0, Qt::AlignBottom);
    row->addStretch(1);
    return heading;
}

class YearCard : public Surface {
public:
    YearCard(int year, const SubjectInfo &info, const std::optional<SubjectProgress> &progress, std::function<void()> onTap);
};

YearCard::YearCard(int year, const SubjectInfo &info, const std::optional<SubjectProgress> &progress, std::function<void()> onTap)
{
    const ColorScheme &s = viewScheme();
    styleYearFrame(this, info, QStringLiteral("yearCard%1").arg(year));
    setTapAction(std::move(onTap));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 20, 18, 20);
    row->setSpacing(0);
    // The disc and the track are the subject's pale colour in the light look and a dim tint in the dark one.
    const QColor colour = info.color, pale = info.lightColor;
    const LookColour soft = [colour, pale] { return softFill(pale, colour); };
    auto *number = disc(54, soft, givenText(QString::number(year), 23, 900, colour, nullptr, soft), this);
    number->setObjectName(QStringLiteral("yearDisc"));
    row->addWidget(number);
    row->addSpacing(14);

    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(yearHeading(year, this));
    column->addSpacing(6);
    const QString status = ClassSelectionScreen::statusLine(progress);
    // With no progress, or a year with no lessons, only the status text is shown and no bar.
    if (!progress || progress->available < 1) {
        column->addWidget(styledText(status, 12, 600, &ColorScheme::onSurfaceVariant, this));
    } else {
        const bool started = progress->completed > 0;
        // The bar is filled to completed / available, e.g. 3 of 8 lessons fills 0.375 of it.
        column->addWidget(new ProgressLine(double(progress->completed) / double(progress->available), info.color, soft, 6, 3, this));
        column->addSpacing(4);
        // After at least one completed lesson the status is drawn in the subject colour; before
        // that it uses the muted text colour.
        column->addWidget(started ? givenText(status, 12, 700, colour, this, LookColour([] { return viewScheme().surface; }))
                                  : styledText(status, 12, 700, &ColorScheme::onSurfaceVariant, this));
    }
    row->addLayout(column, 1);
    row->addSpacing(10);
    // The medal appears only when allMastered holds; otherwise an arrow sits in a disc of the
    // subject colour at 12% opacity.
    if (ClassSelectionScreen::allMastered(progress)) row->addWidget(new Medal(this), 0, Qt::AlignVCenter);
    else
        row->addWidget(disc(34, withAlpha(colour, 0.12), iconLabel(QStringLiteral("arrow"), 15, LookColour([colour] { return givenInk(colour, viewScheme().surface, 3.0); })), this),
                       0, Qt::AlignVCenter);
}

QWidget *yearError(int year, const SubjectInfo &info, std::function<void()> retry)
{
    const ColorScheme &s = viewScheme();
    auto *card = new Surface;
    styleYearFrame(card, info, QStringLiteral("yearError%1").arg(year));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(18, 20, 18, 20);
    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->addWidget(yearHeading(year, card));
    auto *text = styledText(QStringLiteral("Could not load your progress for this year."), 12, 600, &ColorScheme::error, card);
    text->setWordWrap(true);
    column->addWidget(text);
    row->addLayout(column, 1);
    auto *button = new TextButton(QStringLiteral("Try again"), card);
    button->setObjectName(QStringLiteral("retryYear%1").arg(year));
    // The card is the connection's context, so the retry stops firing once the card is deleted.
    QObject::connect(button, &QPushButton::clicked, card, std::move(retry));
    row->addWidget(button, 0, Qt::AlignVCenter);
    return card;
}

// A grey block of the skeleton card; no width stretches it.
FilledShape *block(int width, int height, bool round, QWidget *parent)
{
    // Round blocks get a radius of half their height, so a 54 × 54 block becomes a circle; the
    // others get 4.
    auto *shape = new FilledShape(viewScheme().surfaceContainerHighest, round ? height / 2.0 : 4.0, nullptr, parent);
    // A width of 0 leaves the width free, so the middle bar of the skeleton follows the column's
    // width.
    if (width > 0) shape->setFixedWidth(width);
    shape->setFixedHeight(height);
    return shape;
}

class YearCardSkeleton : public Surface {
public:
    explicit YearCardSkeleton(int year);
};

YearCardSkeleton::YearCardSkeleton(int year)
{
    setObjectName(QStringLiteral("yearSkeleton%1").arg(year));
    setRadius(AppTheme::kCardRadius);
    setFill(&ColorScheme::surface);
    setBorder(&ColorScheme::outlineVariant, 1);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(18, 20, 18, 20);
    row->setSpacing(14);
    row->addWidget(block(54, 54, true, this));
    auto *column = new QVBoxLayout;
    column->setSpacing(0);
    column->addWidget(block(120, 16, false, this));
    column->addSpacing(10);
    column->addWidget(block(0, 7, false, this));
    column->addSpacing(7);
    column->addWidget(block(150, 12, false, this));
    row->addLayout(column, 1);

    auto *fade = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(fade);
    // Without animation the skeleton rests at 0.85, the opacity the fade ends on.
    if (ReducedMotion::animationsDisabled()) {
        fade->setOpacity(0.85);
        return;
    }
    auto *animation = new QVariantAnimation(this);
    // Later years fade for longer: 530, 610 and 690 ms for years 1 to 3, so the placeholders
    // settle one after another.
    animation->setDuration(450 + 80 * year);
    animation->setStartValue(0.45);
    animation->setEndValue(0.85);
    QObject::connect(animation, &QVariantAnimation::valueChanged, fade, [fade](const QVariant &v) { fade->setOpacity(v.toDouble()); });
    // Set before the animation starts, so the first paint already uses the starting opacity.
    fade->setOpacity(0.45);
    animation->start();
}

} // namespace

ClassSelectionScreen::ClassSelectionScreen(const QString &subject, const QString &studentName, QWidget *parent)
    : QWidget(parent), m_subject(subject), m_studentName(studentName)
{
    setObjectName(QStringLiteral("classSelectionScreen"));
    const SubjectInfo &info = subjectInfoFor(subject);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new AppBar(QStringLiteral("Choose Your Class"), this);
    m_appBar->setSubtitle(subject);
    QToolButton *glossary = m_appBar->addIconAction(QStringLiteral("open_book"), subject + QStringLiteral(" glossary"));
    // The action reads m_subject when clicked and opens the glossary for this screen's subject.
    connect(glossary, &QToolButton::clicked, this, [this] { openGlossary(this, m_subject); });
    layout->addWidget(m_appBar);

    auto *scroll = new QScrollArea(this);
    keepScrollBarRoom(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    auto *list = new QVBoxLayout(content);
    list->setContentsMargins(20, 20, 20, 20);
    list->setSpacing(0);
    list->addWidget(new FadeSlideIn(new SubjectHero(info), 0, FadeSlideIn::kDurationMs, FadeSlideIn::kStepMs));
    list->addSpacing(20);
    // Each year's slot is registered in m_slots before showSkeleton, because setYearView finds the
    // slot through that map; adding the slots in kYears order keeps the cards in year order.
    for (const int year : kYears) {
        auto *slot = new QVBoxLayout;
        slot->setContentsMargins(0, 0, 0, 0);
        list->addLayout(slot);
        list->addSpacing(14);
        m_slots.insert(year, slot);
        showSkeleton(year);
    }
    list->addSpacing(4);
    list->addStretch(1);
    scroll->setWidget(content);
    m_appBar->followScrolling(scroll);
    layout->addWidget(scroll, 1);

    // Loading runs on without blocking, so the constructor returns with every slot showing its
    // skeleton.
    runWithoutWaiting(loadProgress());
}

QString ClassSelectionScreen::statusLine(const std::optional<SubjectProgress> &progress)
{
    // A year with no progress or no lessons reads "Ready to start" with no count.
    if (!progress || progress->available < 1) return QStringLiteral("Ready to start");
    const int available = progress->available;
    // Mastery is checked before completion, so 8 mastered of 8 reads "Mastered · 8 lessons" and
    // never a percentage.
    if (allMastered(progress)) return QStringLiteral("Mastered · %1 lessons").arg(available);
    if (progress->completed > 0) {
        const qint64 percent = LessonProgress::percent(progress->completed, available);
        return QStringLiteral("%1% · %2/%3 lessons").arg(percent).arg(progress->completed).arg(available);
    }
    // Reached only with lessons available and none completed, e.g. "8 lessons · Ready to start".
    return QStringLiteral("%1 lessons · Ready to start").arg(available);
}

bool ClassSelectionScreen::allMastered(const std::optional<SubjectProgress> &progress)
{
    // Requiring at least one lesson keeps an empty year, where 0 >= 0, from counting as mastered.
    return progress && progress->available >= 1 && progress->mastered >= progress->available;
}

QCoro::Task<ClassSelectionScreen::YearResult> ClassSelectionScreen::loadYear(int year)
{
    YearResult result;
    try {
        // Only the await can throw, so a filled progress and an error are never both set by this
        // method.
        SubjectProgress progress = co_await SubjectProgressLoader::load(m_subject, m_studentName, yearText(year));
        result.progress = progress;
    } catch (const ContentError &e) {
        result.error = e.message();
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
    }
    co_return result;
}

QCoro::Task<> ClassSelectionScreen::loadProgress()
{
    // The screen may be destroyed while a load is pending; the QPointer becomes null then and the
    // loop returns without touching any member.
    QPointer<ClassSelectionScreen> self(this);
    // Results gather in a local map and replace m_results only after every year was tried, so one
    // failed year does not stop the others.
    QMap<int, YearResult> results;
    for (const int year : kYears) {
        YearResult result = co_await loadYear(year);
        if (!self) co_return;
        results.insert(year, result);
    }
    m_results = results;
    m_loading = false;
    // Every year is swapped from skeleton to card or error card at once, then loaded is emitted.
    for (const int year : kYears) showYear(year, true);
    emit loaded();
}

QCoro::Task<> ClassSelectionScreen::retryYear(int year)
{
    QPointer<ClassSelectionScreen> self(this);
    // Only this year's slot goes back to a skeleton; m_loading stays false and loaded is not
    // emitted again.
    showSkeleton(year);
    YearResult result = co_await loadYear(year);
    if (!self) co_return;
    m_results.insert(year, result);
    showYear(year, true);
}

void ClassSelectionScreen::showYear(int year, bool animate)
{
    const SubjectInfo &info = subjectInfoFor(m_subject);
    // A year missing from m_results yields an empty YearResult, which is shown as a card reading
    // "Ready to start".
    const YearResult &result = m_results.value(year);
    QWidget *view = nullptr;
    // An error takes priority over progress; the retry reloads only this year.
    if (result.error) view = yearError(year, info, [this, year] { runWithoutWaiting(retryYear(year)); });
    else view = new YearCard(year, info, result.progress, [this, year] { openYear(year); });
    if (animate) view = new FadeSlideIn(view, year, FadeSlideIn::kDurationMs, FadeSlideIn::kStepMs);
    setYearView(year, view);
    emit yearShown(year);
}

void ClassSelectionScreen::showSkeleton(int year)
{
    setYearView(year, new YearCardSkeleton(year));
}

void ClassSelectionScreen::setYearView(int year, QWidget *view)
{
    // m_views holds QPointers, so a view already destroyed reads as null and nothing is removed.
    if (QWidget *old = m_views.value(year)) {
        // Later: the retry button that led here is still handling its click.
        old->hide();
        // Removing the old view from the slot at once lets the new one take its place now, while
        // the deletion waits for the event loop.
        m_slots[year]->removeWidget(old);
        old->deleteLater();
    }
    m_slots[year]->addWidget(view);
    m_views.insert(year, view);
}

void ClassSelectionScreen::openYear(int year)
{
    Haptics::selectionClick();
    Navigator *navigator = Navigator::of(this);
    // Outside a navigator nothing is pushed, though the haptic click has already fired.
    if (!navigator) return;
    runWithoutWaiting(navigator->push(new StrandSelectionScreen(m_subject, yearText(year), m_studentName)));
}
