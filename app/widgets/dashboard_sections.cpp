/*
 * Builds the dashboard's section widgets with free functions. Each function takes figures already
 * worked out by its caller and returns a new widget with no parent, mostly a rounded Surface card.
 * Shared helpers give the cards their margins, columns, headings and right-hand figures. Colours
 * are taken from the current look when the card is built. Accent hues are made darker or lighter
 * until they read on their fill, and in the dark look the indigo sections use the scheme's primary
 * container colours. Tap and button actions are callbacks handed in by the caller and copied into
 * each widget's handlers.
 */
#include "widgets/dashboard_sections.h"
#include "theme/palette.h"

#include "widgets/card_kit.h"
#include "models/json_fields.h"
#include "services/dashboard_figures.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/clock.h"
#include "ui/flow_layout.h"
#include "ui/progress_spinner.h"
#include "widgets/auth_kit.h"
#include "ui/labels.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

using cardkit::ProgressLine;
using cardkit::Surface;

namespace dashboard {

namespace {

// A line whose head gives way, cut with "…", so that its tail (a score) always shows in full.
class TailKeptLine : public QLabel {
public:
    // Head and tail are kept apart so that refit can cut only the head. The accessible name always
    // holds the whole text.
    TailKeptLine(QString head, QString tail) : m_head(std::move(head)), m_tail(std::move(tail))
    {
        setTextFormat(Qt::PlainText);
        setAccessibleName(m_head + m_tail);
        setText(m_head + m_tail);
        // The Ignored horizontal policy lets the layout give the label less than its text's width,
        // which is what makes the cut happen.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        QLabel::resizeEvent(event);
        refit();
    }
    void changeEvent(QEvent *event) override
    {
        QLabel::changeEvent(event);
        // A new font or style changes the text's width, so the cut is worked out again.
        if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) refit();
    }

private:
    void refit()
    {
        const QFontMetrics metrics(font());
        // The room left for the head once the tail fits, never below 0. For example, with contents
        // 200 wide and a tail 60 wide, the head gets 140 and is cut with "…" to fit.
        const int room = std::max(0, contentsRect().width() - metrics.horizontalAdvance(m_tail));
        const QString shown = metrics.elidedText(m_head, Qt::ElideRight, room) + m_tail;
        if (shown != text()) setText(shown);
        // Keeps at least one line of the current font's height.
        setMinimumHeight(metrics.height());
    }

    QString m_head, m_tail;
};

// Figures in an accent colour on the theme's cards, made as much darker or lighter as they need to read (on the
// dark look's cards indigo the most).
QColor onCard(QRgb accent)
{
    // In the dark look, indigo is replaced by soft indigo. Any other accent is made readable
    // against the low surface container, the fill that box() gives a card by default.
    if (viewIsDark() && accent == kIndigo) return palette::colour(palette::kSoftIndigo);
    return readableOn(palette::colour(accent), viewScheme().surfaceContainerLow);
}

// A section's pale fill of a colour (light blue for indigo, light amber for amber...), following the look: as
// given in the light look; in the dark look the indigo sections take the look's own indigo container, the
// others a dim tint of their colour. The page is built again on a change of look.
QColor paleFill(QRgb pale, QRgb hue)
{
    // Indigo in the dark look takes the scheme's primary container; any other pair is a soft fill
    // of the pale colour toward the hue.
    if (viewIsDark() && hue == kIndigo) return viewScheme().primaryContainer;
    return softFill(palette::colour(pale), palette::colour(hue));
}

// A colour's ink on such a fill (at 3:1 for an icon).
QColor inkFor(QRgb hue, const QColor &fill, double ratio = 4.5)
{
    // Pairs with paleFill's dark indigo case: text on the primary container takes that container's
    // own on-colour.
    if (viewIsDark() && hue == kIndigo) return viewScheme().onPrimaryContainer;
    // The contrast ratio defaults to 4.5 for text; the cards pass 3.0 for icons.
    return inkOn(fill, palette::colour(hue), ratio);
}

// A section's box: the theme's card colours unless a fill is given.
Surface *box(const QString &name, std::optional<QColor> fill = std::nullopt)
{
    auto *surface = new Surface;
    surface->setObjectName(name);
    surface->setRadius(16);
    // A given fill is a fixed colour with no border. Without one, the card takes the scheme's low
    // surface container and a 1-pixel outline-variant border, both given as scheme roles rather
    // than colours.
    if (fill) {
        surface->setFill(*fill);
    } else {
        surface->setFill(&ColorScheme::surfaceContainerLow);
        surface->setBorder(&ColorScheme::outlineVariant, 1);
    }
    return surface;
}

QHBoxLayout *rowIn(QWidget *parent, int spacing = 14)
{
    auto *row = new QHBoxLayout(parent);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(spacing);
    return row;
}

// A card's content stacked top to bottom, with the same margins as rowIn().
QVBoxLayout *columnIn(QWidget *parent, int spacing = 10)
{
    auto *col = new QVBoxLayout(parent);
    col->setContentsMargins(16, 14, 16, 14);
    col->setSpacing(spacing);
    return col;
}

// A progress card's heading: icon, title taking the room, and a figure at the right.
QHBoxLayout *progressHead(QWidget *icon, QWidget *title, QWidget *figure)
{
    auto *head = new QHBoxLayout;
    head->setSpacing(10);
    head->addWidget(icon);
    head->addWidget(title, 1);
    head->addWidget(figure);
    return head;
}

QVBoxLayout *column(int spacing = 3)
{
    auto *col = new QVBoxLayout;
    col->setSpacing(spacing);
    col->setContentsMargins(0, 0, 0, 0);
    return col;
}

// A large figure over a small word, at a card's right.
QWidget *figure(const QString &value, const QString &word, const QColor &colour, const QColor &wordColour, const QString &name)
{
    auto *w = new QWidget;
    w->setObjectName(name);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    QLabel *number = styledText(value, 28, 800, colour, w);
    number->setAlignment(Qt::AlignHCenter);
    col->addWidget(number);
    QLabel *caption = styledText(word, 12, 500, wordColour, w);
    caption->setAlignment(Qt::AlignHCenter);
    col->addWidget(caption);
    return w;
}

QString plural(qint64 count, const QString &one, const QString &many)
{
    // Singular only for exactly one: 1 gives "1 lesson", while 0 and 3 give "0 lessons" and "3
    // lessons".
    return QString::number(count) + QLatin1Char(' ') + (count == 1 ? one : many);
}

} // namespace

QWidget *headerCard(const QString &studentName, int attempted)
{
    const ColorScheme &s = viewScheme();
    Surface *card = box(QStringLiteral("headerCard"));
    QHBoxLayout *row = rowIn(card);
    // An empty name shows "?"; otherwise the first character, upper-cased.
    const QString initial = studentName.isEmpty() ? QStringLiteral("?") : studentName.left(1).toUpper();
    QLabel *letter = styledText(initial, 22, 800, Qt::white);
    letter->setObjectName(QStringLiteral("avatarLetter"));
    letter->setAlignment(Qt::AlignCenter);
    auto *avatar = new cardkit::FilledShape(palette::colour(kIndigo), -1, letter);
    avatar->setFixedSize(52, 52);
    row->addWidget(avatar);
    QVBoxLayout *texts = column();
    texts->addWidget(wrapped(styledText(studentName, 20, 800, &ColorScheme::onSurface)));
    texts->addWidget(named(styledText(plural(attempted, QStringLiteral("lesson"), QStringLiteral("lessons")) + QStringLiteral(" attempted"), 14, 400, &ColorScheme::onSurfaceVariant),
                           QStringLiteral("attemptedLine")));
    row->addLayout(texts, 1);
    return card;
}

QWidget *streakCard(const StreakInfo &streak)
{
    QString title, message;
    bool running = true;
    // There are three cases: learned today, a streak still to keep today, or no streak. Only the
    // last sets running to false, which turns the accent from amber to indigo and the fill from
    // light amber to light blue.
    if (streak.activeToday) {
        title = QString::number(streak.current) + QStringLiteral("-day streak!");
        message = QStringLiteral("You've learned today — come back tomorrow to keep it going.");
    } else if (streak.current >= 1) {
        title = QString::number(streak.current) + QStringLiteral("-day streak");
        message = QStringLiteral("Do one lesson today to keep your streak alive!");
    } else {
        title = QStringLiteral("Start a streak");
        message = QStringLiteral("Learn a little every day. Open a lesson to begin.");
        running = false;
    }
    const QRgb accent = running ? kAmber : kIndigo;
    const QColor fill = paleFill(running ? kLightAmber : kLightBlue, accent);
    Surface *card = box(QStringLiteral("streakCard"), fill);
    QHBoxLayout *row = rowIn(card);
    // A flame without fill (faded) until there is a streak to keep.
    const bool filled = running && streak.current >= 1;
    // Icon ink at 3:1 against the fill.
    QColor flame = inkFor(accent, fill, 3.0);
    // The flame is also faded when the student learned today but current is 0.
    if (!filled) flame = withAlpha(flame, 0.45);
    row->addWidget(iconLabel(QStringLiteral("flame"), 30, flame));
    QVBoxLayout *texts = column();
    const QColor ink = inkFor(accent, fill);
    const QColor grey = inkOn(fill, palette::colour(kDarkGrey));
    texts->addWidget(named(styledText(title, 17, 800, ink), QStringLiteral("streakTitle")));
    texts->addWidget(named(wrapped(styledText(message, 13, 400, grey)), QStringLiteral("streakMessage")));
    row->addLayout(texts, 1);
    // The best figure shows only once there is a best streak above 0.
    if (streak.best > 0) row->addWidget(figure(QString::number(streak.best), QStringLiteral("best"), ink, grey, QStringLiteral("bestFigure")));
    return card;
}

QWidget *gameProgressCard(const GameProgressSnapshot &snapshot)
{
    const ColorScheme &s = viewScheme();
    Surface *card = box(QStringLiteral("gameProgressCard"));
    QHBoxLayout *row = rowIn(card);
    row->addWidget(iconLabel(QStringLiteral("gamepad"), 30, s.primary));
    QVBoxLayout *texts = column();
    texts->addWidget(styledText(QStringLiteral("Game points"), 16, 800, &ColorScheme::onSurface));
    texts->addWidget(named(styledText(QString::number(snapshot.totalEarned) + QStringLiteral(" earned − ") + QString::number(snapshot.totalLost)
                                         + QStringLiteral(" penalties"), 13, 400, &ColorScheme::onSurfaceVariant),
                           QStringLiteral("gameEarnedLine")));
    // The concept line appears only when there are concepts. Its "to strengthen" part appears only
    // when at least one concept is developing, as in "4 mastered · 2 to strengthen".
    if (!snapshot.concepts.isEmpty()) {
        QString line = QString::number(snapshot.masteredConcepts()) + QStringLiteral(" mastered");
        if (snapshot.developingConcepts() >= 1) line += QStringLiteral(" · ") + QString::number(snapshot.developingConcepts()) + QStringLiteral(" to strengthen");
        texts->addWidget(named(styledText(line, 13, 400, &ColorScheme::onSurfaceVariant), QStringLiteral("gameConceptLine")));
    }
    row->addLayout(texts, 1);
    row->addWidget(figure(QString::number(snapshot.pointsBalance), QStringLiteral("balance"), s.primary, s.onSurfaceVariant, QStringLiteral("balanceFigure")));
    return card;
}

QString dateLabel(const QDate &date)
{
    static const char *const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // An invalid date gives an empty label. A valid date's month is 1..12, so the index stays in
    // the table.
    if (!date.isValid()) return {};
    // Day, then the short month name: 5 March gives "5 Mar".
    return QString::number(date.day()) + QLatin1Char(' ') + QLatin1String(months[date.month() - 1]);
}

QWidget *dailyReviewCard(const ReviewState &state)
{
    // A missing snapshot counts as nothing due, nothing scheduled and no points.
    const qsizetype due = state.snapshot ? state.snapshot->due.size() : 0;
    const qsizetype all = state.snapshot ? state.snapshot->all.size() : 0;
    const qint64 points = state.snapshot ? state.snapshot->stats.points : 0;
    QString title, message;
    QRgb titleColour = kIndigo;
    // The checks run in order: loading, then failure, then questions due. Only with nothing due
    // does the card look at the whole schedule: an empty schedule asks for a lesson first, and a
    // non-empty one reports the review done.
    if (state.loading) {
        title = QStringLiteral("Preparing daily review");
        message = QStringLiteral("Checking which concepts are due...");
    } else if (state.failed) {
        title = QStringLiteral("Daily review");
        message = QStringLiteral("The daily review could not be prepared.");
    } else if (due >= 1) {
        title = QStringLiteral("5-minute review");
        message = QString::number(due) + QStringLiteral(" concept question") + (due == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" due today");
    } else if (all < 1) {
        title = QStringLiteral("Daily review");
        message = QStringLiteral("Complete a review-ready lesson to begin spaced practice.");
    } else {
        title = QStringLiteral("Daily review complete");
        titleColour = kGreen;
        // Reaching this branch needs all >= 1, which only a snapshot gives, so the snapshot is
        // always present here.
        message = state.snapshot->nextDueDate
            ? QStringLiteral("Next concepts return ") + dateLabel(*state.snapshot->nextDueDate) + QLatin1Char('.')
            : QStringLiteral("You are caught up for now.");
    }
    const QColor fill = paleFill(kLightBlue, kIndigo);
    Surface *card = box(QStringLiteral("dailyReviewCard"), fill);
    QHBoxLayout *row = rowIn(card);
    // A replay icon when nothing is due, a thinking head when questions wait.
    row->addWidget(iconLabel(due < 1 ? QStringLiteral("replay") : QStringLiteral("thinking_head"), 30, inkFor(kIndigo, fill, 3.0)));
    QVBoxLayout *texts = column();
    texts->addWidget(named(styledText(title, 16, 800, inkFor(titleColour, fill)), QStringLiteral("reviewTitle")));
    texts->addWidget(named(wrapped(styledText(message, 13, 400, inkOn(fill, palette::colour(kDarkGrey)))), QStringLiteral("reviewMessage")));
    if (points > 0)
        texts->addWidget(named(styledText(QString::number(points) + QStringLiteral(" review points earned"), 13, 600, inkFor(kIndigo, fill)),
                               QStringLiteral("reviewPoints")));
    row->addLayout(texts, 1);
    // The right side follows the same order: a spinner, then a retry button, then a Review button
    // when a start action is given, else a check mark.
    if (state.loading) {
        auto *spinner = new ProgressSpinner;
        spinner->setObjectName(QStringLiteral("reviewSpinner"));
        spinner->setLook(24, 3, inkFor(kIndigo, fill, 3.0));
        row->addWidget(spinner);
    } else if (state.failed) {
        auto *retry = new OutlinedButton(QStringLiteral("Try again"));
        retry->setObjectName(QStringLiteral("reviewRetry"));
        // The retry action is copied into the handler and checked before it is called. The start
        // action below is called without a check, because its branch is only taken when it is set.
        QObject::connect(retry, &QPushButton::clicked, retry, [action = state.retry] { if (action) action(); });
        row->addWidget(retry);
    } else if (state.start) {
        auto *review = new FilledButton(QStringLiteral("Review"));
        review->setObjectName(QStringLiteral("reviewButton"));
        authkit::setFill(review, kIndigo);
        QObject::connect(review, &QPushButton::clicked, review, [action = state.start] { action(); });
        row->addWidget(review);
    } else {
        row->addWidget(iconLabel(QStringLiteral("tutor/check_circle"), 26, inkFor(titleColour, fill, 3.0)));
    }
    return card;
}

QWidget *banner(QRgb background, const QString &icon, QRgb accent, const QString &title, const QString &message)
{
    const QColor fill = paleFill(background, accent);
    Surface *card = box(QStringLiteral("banner"), fill);
    QHBoxLayout *row = rowIn(card);
    // Top-aligned so the icon stays level with the title when the message wraps onto more lines.
    row->addWidget(iconLabel(icon, 30, inkFor(accent, fill, 3.0)), 0, Qt::AlignTop);
    QVBoxLayout *texts = column();
    texts->addWidget(named(styledText(title, 16, 700, inkFor(accent, fill)), QStringLiteral("bannerTitle")));
    texts->addWidget(named(wrapped(styledText(message, 13, 400, inkOn(fill, palette::colour(kDarkGrey)))), QStringLiteral("bannerMessage")));
    row->addLayout(texts, 1);
    return card;
}

QWidget *continueCard(const std::optional<OutlineLearningIndicator> &next, bool allDone, bool hasLessons, Action start)
{
    // All done takes first place. Next, a year with no lessons or no next lesson gets the "Keep
    // learning" banner. Only with a next lesson is the indigo card with a start button built.
    if (allDone)
        return banner(kLightGreen, QStringLiteral("sparkle"), kGreen, QStringLiteral("All lessons complete!"),
                      QStringLiteral("You have finished every lesson in this year. Great work."));
    if (!hasLessons || !next)
        return banner(kLightBlue, QStringLiteral("open_book"), kIndigo, QStringLiteral("Keep learning"),
                      QStringLiteral("Open a topic to begin the next lesson."));
    Surface *card = box(QStringLiteral("continueCard"), palette::colour(kIndigo));
    auto *col = new QVBoxLayout(card);
    col->setContentsMargins(18, 16, 18, 16);
    col->setSpacing(10);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    // White at 217/255, about 85% opacity, for the icon and heading above the lesson line.
    head->addWidget(iconLabel(QStringLiteral("play"), 20, withAlpha(palette::colour(palette::kWhite), 217 / 255.0)));
    head->addWidget(styledText(QStringLiteral("Continue learning"), 13, 600, withAlpha(palette::colour(palette::kWhite), 217 / 255.0)), 1);
    col->addLayout(head);
    col->addWidget(named(wrapped(styledText(next->id + QStringLiteral(": ") + next->title, 17, 800, Qt::white)), QStringLiteral("nextLessonLine")));
    auto *button = new FilledButton(QStringLiteral("Start lesson"));
    button->setObjectName(QStringLiteral("startLesson"));
    authkit::setFill(button, kGreen);
    button->setIcon(authkit::icon(QStringLiteral("arrow_forward"), Qt::white, 18));
    button->setMinimumHeight(44);
    // The start action is checked before the call, so an empty one makes the button do nothing.
    QObject::connect(button, &QPushButton::clicked, button, [start] { if (start) start(); });
    col->addWidget(button);
    return card;
}

QWidget *statTile(const QString &icon, const QString &value, const QString &caption, QRgb accent)
{
    const ColorScheme &s = viewScheme();
    auto *tile = new Surface;
    tile->setObjectName(QStringLiteral("statTile"));
    tile->setRadius(14);
    tile->setFill(s.surfaceContainerLowest);
    tile->setBorder(s.outlineVariant, 1);
    auto *col = new QVBoxLayout(tile);
    col->setContentsMargins(10, 12, 10, 12);
    col->setSpacing(2);
    col->addWidget(iconLabel(icon, 24, onCard(accent)), 0, Qt::AlignHCenter);
    QLabel *number = named(styledText(value, 22, 800, onCard(accent)), QStringLiteral("statValue"));
    number->setAlignment(Qt::AlignHCenter);
    col->addWidget(number);
    QLabel *label = named(styledText(caption, 12, 500, &ColorScheme::onSurfaceVariant), QStringLiteral("statCaption"));
    label->setAlignment(Qt::AlignHCenter);
    col->addWidget(label);
    return tile;
}

QWidget *masteryCard(int completed, int total)
{
    const ColorScheme &s = viewScheme();
    // No lessons gives 0 rather than a division by zero. For example, 3 of 8 gives 0.375, and
    // roundedPercent receives 37.5.
    const double fraction = total < 1 ? 0.0 : double(completed) / double(total);
    Surface *card = box(QStringLiteral("masteryCard"));
    QVBoxLayout *col = columnIn(card);
    col->addLayout(progressHead(iconLabel(QStringLiteral("medal"), 24, palette::colour(kGreen)),
                                styledText(QStringLiteral("Course mastery"), 16, 800, &ColorScheme::onSurface),
                                named(styledText(QString::number(DashboardFigures::roundedPercent(fraction * 100)) + QLatin1Char('%'), 16,
                                                800, onCard(kGreen)),
                                      QStringLiteral("masteryPercent"))));
    auto *bar = new ProgressLine(fraction, palette::colour(kGreen), s.surfaceContainerHighest, 10, 5);
    bar->setObjectName(QStringLiteral("masteryBar"));
    col->addWidget(bar);
    col->addWidget(named(styledText(QStringLiteral("%1 of %2 lessons completed").arg(completed).arg(total), 13, 400, &ColorScheme::onSurfaceVariant),
                         QStringLiteral("masteryLine")));
    return card;
}

QWidget *certificatesProgressCard(int count, Action onTap)
{
    const ColorScheme &s = viewScheme();
    Surface *card = box(QStringLiteral("certificatesProgressCard"));
    card->setMinimumHeight(72);
    card->setCursor(Qt::PointingHandCursor);
    card->setTapAction(onTap);
    card->setAccessibleName(QStringLiteral("Certificates"));
    QHBoxLayout *row = rowIn(card);
    row->addWidget(iconLabel(QStringLiteral("award"), 28, palette::colour(kAmber)));
    QVBoxLayout *texts = column();
    texts->addWidget(styledText(QStringLiteral("Certificates"), 16, 800, &ColorScheme::onSurface));
    texts->addWidget(named(wrapped(styledText(count != 0 ? QString::number(count) + QStringLiteral(" earned · View, download or share")
                                                        : QStringLiteral("Master lessons and retention reviews to earn one"), 13, 400, &ColorScheme::onSurfaceVariant)),
                           QStringLiteral("certificatesSubtitle")));
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("chevron_right"), 22, s.onSurfaceVariant));
    return card;
}

QWidget *assessmentProgressCard(const QList<OutlineAssessment> &assessments, const QSet<QString> &submittedIds, const QList<ValueMap> &results)
{
    const ColorScheme &s = viewScheme();
    const qsizetype total = assessments.size();
    // Counts only the listed assessments whose key is in submittedIds; submitted ids that match no
    // listed assessment add nothing.
    const qsizetype submitted = std::count_if(assessments.cbegin(), assessments.cend(),
                                              [&](const OutlineAssessment &a) { return submittedIds.contains(a.assessmentKey); });
    // An empty list gives 0, so the bar is empty and orange.
    const double fraction = total >= 1 ? double(submitted) / double(total) : 0.0;
    Surface *card = box(QStringLiteral("assessmentProgressCard"));
    QVBoxLayout *col = columnIn(card);
    col->addLayout(progressHead(iconLabel(QStringLiteral("clipboard"), 24, onCard(kIndigo)),
                                styledText(QStringLiteral("Assessment progress"), 16, 800, &ColorScheme::onSurface),
                                named(styledText(QStringLiteral("%1/%2").arg(submitted).arg(total), 16, 800, &ColorScheme::onSurface),
                                      QStringLiteral("assessmentCount"))));
    // The bar is green only once every listed assessment is submitted.
    const QRgb barColour = fraction >= 1 ? kGreen : kOrange;
    auto *bar = new ProgressLine(fraction, palette::colour(barColour), s.surfaceContainerHighest, 10, 5);
    bar->setObjectName(QStringLiteral("assessmentBar"));
    col->addWidget(bar);
    QLabel *status;
    // Pending, all submitted, or none registered. For example, 3 of 5 submitted reads "2
    // assessments still pending."
    if (total >= 1 && submitted < total) {
        const qsizetype left = total - submitted;
        status = styledText(QString::number(left) + QStringLiteral(" assessment") + (left == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" still pending."), 13, 400, &ColorScheme::onSurfaceVariant);
    } else if (total >= 1) {
        status = styledText(QStringLiteral("All sub-strand assessments submitted for this year."), 13, 600, palette::colour(kGreen));
    } else {
        status = styledText(QStringLiteral("No assessments are registered for this year yet."), 13, 400, &ColorScheme::onSurfaceVariant);
    }
    col->addWidget(named(wrapped(status), QStringLiteral("assessmentStatus")));
    if (!results.isEmpty()) {
        // The first result is shown as the latest; the list's order comes from the caller.
        const ValueMap &latest = results.first();
        const auto text = [&](const char *key) {
            const Value v = latest.value(QLatin1String(key));
            // A missing or null value gives empty text; text stays as it is; any other value goes
            // through fields::textForm.
            return v.isNull() ? QString() : v.isText() ? v.toText() : fields::textForm(v);
        };
        const QColor fill = paleFill(kLightBlue, kIndigo);
        Surface *latestBox = box(QStringLiteral("latestResult"), fill);
        latestBox->setRadius(10);
        auto *inner = new QVBoxLayout(latestBox);
        inner->setContentsMargins(12, 8, 12, 8);
        // The score is the tail, so a long title is cut and the score stays whole, as in "Latest:
        // … - 7 / 10".
        auto *line = new TailKeptLine(QStringLiteral("Latest: ") + text("title"),
                                      QStringLiteral(" - ") + text("score") + QStringLiteral(" / ") + text("autoMarkedTotal"));
        line->setObjectName(QStringLiteral("latestLine"));
        const QColor ink = inkFor(kIndigo, fill);
        // The font and style sheet are applied through the look hook; the ink used inside it is
        // the one worked out when the card was built.
        followLook(line, [line, ink] {
            line->setFont(Typography::font(13, 500));
            line->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(cssRgba(ink)));
        });
        inner->addWidget(line);
        col->addWidget(latestBox);
    }
    return card;
}

namespace {

QWidget *badgeChip(const Badge &badge, Action onTap)
{
    auto *chip = new Surface;
    chip->setObjectName(QStringLiteral("badgeChip"));
    chip->setRadius(18);
    // Light amber or light grey in the light look, a dim tint of the same in the dark one.
    const QColor fill = badge.unlocked ? softFill(palette::colour(palette::kPaleAmber), palette::colour(palette::kLightOrange)) : softFill(palette::colour(palette::kGrey100), palette::colour(palette::kGrey));
    chip->setFill(fill);
    // An unlocked chip has a light orange border. A locked one has the scheme's outline in the
    // dark look and grey 400 in the light one.
    chip->setBorder(badge.unlocked ? palette::colour(palette::kLightOrange) : viewIsDark() ? viewScheme().outline : palette::colour(palette::kGrey400), 1);
    const QColor ink = inkOn(fill, palette::colour(badge.unlocked ? palette::kBrown : palette::kGrey));
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 7, 12, 7);
    row->setSpacing(6);
    row->addWidget(iconLabel(badge.unlocked ? badge.icon : QStringLiteral("lock"), 18, ink));
    row->addWidget(styledText(badge.label, 13, 700, ink));
    // Only an unlocked chip gets the share icon, the pointing cursor, the tap action and an
    // accessible name; a locked chip drops onTap.
    if (badge.unlocked) {
        row->addWidget(iconLabel(QStringLiteral("share"), 14, ink));
        chip->setCursor(Qt::PointingHandCursor);
        chip->setTapAction(std::move(onTap));
        chip->setAccessibleName(QStringLiteral("Share ") + badge.label);
    }
    return chip;
}

} // namespace

QWidget *achievementsSection(int mastered, int total, int perfect, qint64 best, const QMap<QString, QDateTime> &dates, ShareBadge share)
{
    const ColorScheme &s = viewScheme();
    // The badges in the order the service gives them; both the count and the "Next up" line use
    // this order.
    const QList<Badge> badges = BadgeService::compute(best, mastered, perfect, total);
    const qsizetype unlocked = std::count_if(badges.cbegin(), badges.cend(), [](const Badge &b) { return b.unlocked; });
    auto *section = new QWidget;
    section->setObjectName(QStringLiteral("achievementsSection"));
    auto *col = new QVBoxLayout(section);
    col->setContentsMargins(0, 6, 0, 0);
    col->setSpacing(8);
    auto *head = new QHBoxLayout;
    head->addWidget(styledText(QStringLiteral("Achievements"), 18, 800, &ColorScheme::onSurface), 1);
    head->addWidget(named(styledText(QStringLiteral("%1 of %2 earned").arg(unlocked).arg(badges.size()), 13, 600, &ColorScheme::onSurfaceVariant),
                          QStringLiteral("earnedCount")));
    col->addLayout(head);
    // The first locked badge in that order is named as next up; with every badge unlocked, the
    // line is left out.
    const auto locked = std::find_if(badges.cbegin(), badges.cend(), [](const Badge &b) { return !b.unlocked; });
    if (locked != badges.cend())
        col->addWidget(named(styledText(QStringLiteral("Next up: ") + locked->label, 13, 400, &ColorScheme::onSurfaceVariant), QStringLiteral("nextUp")));
    auto *chips = new QWidget(section);
    chips->setObjectName(QStringLiteral("badgeChips"));
    auto *flow = new FlowLayout(10, 10, chips);
    flow->setContentsMargins(0, 0, 0, 0);
    // Each chip's handler holds its own copies of its badge, the dates map and the share callback,
    // so it still works after this function returns.
    for (const Badge &badge : badges)
        flow->addWidget(badgeChip(badge, [badge, dates, share] {
            // A badge unlocked since the last check has no date yet: it is shared as of now.
            share(badge, dates.contains(badge.label) ? dates.value(badge.label) : Clock::now());
        }));
    col->addWidget(chips);
    return section;
}

} // namespace dashboard
