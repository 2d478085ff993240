/*
 * Walks the user through three pushed pages: the catalog's subjects, three year cards for the
 * chosen subject, then the lessons of that year read from the subject's outline asset. All three
 * pages build their cards with the same tile helper on a scrolling column under an app bar. A tap
 * starts a coroutine without waiting for it, and that coroutine pushes the next page through the
 * navigator found from the widget. The topic page shows a spinner until its outline is loaded. Its
 * coroutines hold a QPointer to the screen and stop if it was deleted during an await. Opening a
 * lesson is guarded by a flag, so taps made while one is loading are ignored.
 */
#include "screens/guided_learning_picker_screen.h"

#include "helpers/asset_bundle.h"
#include "models/json_fields.h"
#include "models/lesson_models.h"
#include "screens/guided_learning_screen.h"
#include "services/guided_learning_api.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/scrolling_column.h"
#include "ui/tinted_icon.h"
#include "widgets/guided_tutor_look.h"
#include "widgets/lesson_sections.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>


namespace {

// Shared by the subject and year pages and by the topic page's scrolling column, so all three get
// the same margins, 10px spacing and 720px width cap.
const ColumnFrame kColumn{.margins = QMargins(16, 16, 16, 24), .spacing = 10, .maxWidth = 720};

// A page of an app bar over one scrolling column.
QVBoxLayout *scrollingPage(QWidget *page, const QString &title)
{
    // appBarPage fills bar with the app bar it creates, and bar is used straight after.
    AppBar *bar = nullptr;
    QVBoxLayout *column = appBarPage(page, title, kColumn, &bar);
    bar->setTitleElided(true);
    return column;
}

// A tappable card: a leading mark, a title and an arrow.
QPushButton *tile(QWidget *leading, const QString &title, const QString &name, QWidget *parent)
{
    // name is both the object name and the stylesheet selector, so every tile of one kind, for
    // example "subjectTile", shares one rule.
    auto *button = new QPushButton(parent);
    button->setObjectName(name);
    button->setAccessibleName(title);
    button->setCursor(Qt::PointingHandCursor);
    // The sheet holds the tile's least height: polished again in a new look, it would undo one set apart.
    styleFromLook(button, [name] {
        return QStringLiteral("QPushButton#%1 { background: %2; border: 1px solid %3; border-radius: 14px; padding: 0;"
                              " min-height: 64px; text-align: left; }"
                              " QPushButton#%1:hover { border-color: %4; }")
            .arg(name, viewTheme().cardColour().name(QColor::HexArgb), viewTheme().borderColour().name(QColor::HexArgb),
                 guided::accent().name());
    });
    auto *row = new QHBoxLayout(button);
    row->setContentsMargins(14, 12, 12, 12);
    row->setSpacing(14);
    // leading may arrive without a parent (the topic page passes nullptr); reparenting it here
    // makes the button own it.
    leading->setParent(button);
    row->addWidget(leading);
    QLabel *label = wrapped(styledText(title, 15, 600, &ColorScheme::onSurface, button));
    label->setObjectName(QStringLiteral("tileTitle"));
    row->addWidget(label, 1);
    row->addWidget(iconLabel(guided::tutorIconName(QStringLiteral("chevron_right")), 22, [] { return viewScheme().onSurfaceVariant; }, button));
    // Every child ignores the mouse, so a press on the mark, the title or the arrow reaches the
    // button and fires clicked.
    for (QWidget *child : button->findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return button;
}

// A fixed square label showing a pixmap that is already drawn; side should match the pixmap's
// logical size so the image is neither cropped nor padded.
QLabel *disc(const QPixmap &pixmap, int side)
{
    auto *label = new QLabel;
    label->setFixedSize(side, side);
    label->setPixmap(pixmap);
    return label;
}

// The year badge: a radius of 22 is half the 44px side, which makes the square a circle drawn in
// the subject's two colours.
QLabel *numberDisc(int number, const SubjectInfo &subject)
{
    auto *label = new QLabel(QString::number(number));
    label->setFixedSize(44, 44);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Typography::font(18, 800));
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 22px;").arg(subject.color.name(), subject.lightColor.name()));
    return label;
}

} // namespace

// ---- Subjects

GuidedLearningPickerScreen::GuidedLearningPickerScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("guidedLearningPicker"));
    QVBoxLayout *col = scrollingPage(this, tr("Guided Learning"));
    const ColorScheme &c = viewScheme();
    col->addSpacing(8);
    col->addWidget(iconLabel(guided::tutorIconName(QStringLiteral("sparkle")), 48, guided::accent, this), 0, Qt::AlignHCenter);
    QLabel *heading = wrapped(styledText(tr("Choose a subject to start"), 20, 700, &ColorScheme::onSurface, this));
    heading->setAlignment(Qt::AlignHCenter);
    col->addWidget(heading);
    QLabel *line = wrapped(styledText(tr("Pick a topic and I'll teach it, then check your understanding."), 14, 400, &ColorScheme::onSurfaceVariant, this));
    line->setAlignment(Qt::AlignHCenter);
    col->addWidget(line);
    col->addSpacing(8);
    // One card per catalog subject, in catalog order. The 24px icon is drawn on a 44px disc at the
    // screen's pixel ratio, so it stays sharp on high-density displays.
    for (const SubjectInfo &subject : subjectCatalog()) {
        QPushButton *card = tile(disc(iconOnDisc(QIcon(subject.icon), 44, 24, subject.lightColor, subject.color, devicePixelRatioF()), 44),
                                 subject.name, QStringLiteral("subjectTile"), this);
        // subject is captured by value, so each lambda keeps its own copy after the loop variable
        // is gone.
        connect(card, &QPushButton::clicked, this, [this, subject] { runWithoutWaiting(openSubject(subject)); });
        col->addWidget(card);
    }
    col->addStretch(1);
}

QCoro::Task<> GuidedLearningPickerScreen::openSubject(SubjectInfo subject)
{
    // If no navigator sits above this widget, the tap does nothing.
    if (Navigator *navigator = Navigator::of(this)) co_await navigator->push(new GuidedLearningYearScreen(subject));
}

// ---- Years

GuidedLearningYearScreen::GuidedLearningYearScreen(SubjectInfo subject, QWidget *parent) : QWidget(parent), m_subject(std::move(subject))
{
    setObjectName(QStringLiteral("guidedLearningYears"));
    QVBoxLayout *col = scrollingPage(this, m_subject.name + tr(" — choose a year"));
    // Years are fixed at 1 to 3. The card reads "SHS n", but the next page is given "Year n", the
    // name the outline uses and the one yearNamed looks up.
    for (int year = 1; year <= 3; ++year) {
        QPushButton *card = tile(numberDisc(year, m_subject), QStringLiteral("SHS %1").arg(year), QStringLiteral("yearTile"), this);
        connect(card, &QPushButton::clicked, this, [this, year] { runWithoutWaiting(openYear(year)); });
        col->addWidget(card);
    }
    col->addStretch(1);
}

QCoro::Task<> GuidedLearningYearScreen::openYear(int year)
{
    if (Navigator *navigator = Navigator::of(this))
        co_await navigator->push(new GuidedLearningTopicScreen(m_subject, QStringLiteral("Year %1").arg(year)));
}

// ---- Lessons of a year

GuidedLearningTopicScreen::GuidedLearningTopicScreen(SubjectInfo subject, QString yearName, QWidget *parent)
    : QWidget(parent), m_subject(std::move(subject)), m_yearName(std::move(yearName))
{
    setObjectName(QStringLiteral("guidedLearningTopics"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Unlike the other pages, this one builds its own bar, because its body is a stack that swaps
    // the spinner for the loaded list or for a message.
    m_bar = new AppBar(m_subject.name + QLatin1Char(' ') + m_yearName + tr(" — topics"), this);
    m_bar->setTitleElided(true);
    layout->addWidget(m_bar);
    m_body = new QStackedWidget(this);
    layout->addWidget(m_body, 1);
    // Page 0 of the stack stays in front until showOutline adds and selects the result page.
    auto *loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new ProgressSpinner(loading);
    spinner->setObjectName(QStringLiteral("topicsLoading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    runWithoutWaiting(loadOutline());
}

QCoro::Task<> GuidedLearningTopicScreen::loadOutline()
{
    // The screen can be closed while the asset loads; self then becomes null, and the coroutine
    // stops before touching members.
    QPointer<GuidedLearningTopicScreen> self(this);
    std::optional<CurriculumOutline> outline;
    try {
        const QString asset = m_subject.outlineAsset;
        const QString text = co_await loadJsonAssetString(asset);
        // Any exception from reading, parsing or converting leaves outline empty, which
        // showOutline turns into an error message.
        outline = CurriculumOutline::fromJson(fields::parseJsonObject(text, asset));
    } catch (...) {
        // Missing, not JSON, or not an outline: the page says it could not load topics.
    }
    if (!self) co_return;
    showOutline(outline);
    // Set and emitted on failure too, because a missing outline still ends with a message page.
    m_loaded = true;
    emit loadFinished();
}

QWidget *GuidedLearningTopicScreen::message(const QString &text)
{
    QLabel *label = wrapped(styledText(text, 15, 500, &ColorScheme::onSurfaceVariant, m_body));
    label->setObjectName(QStringLiteral("topicsMessage"));
    label->setAlignment(Qt::AlignCenter);
    label->setContentsMargins(24, 24, 24, 24);
    return label;
}

void GuidedLearningTopicScreen::showOutline(const std::optional<CurriculumOutline> &outline)
{
    if (!outline) {
        // addWidget returns the new page's index, which is selected at once; the spinner page
        // stays behind it in the stack.
        m_body->setCurrentIndex(m_body->addWidget(message(tr("Could not load topics."))));
        return;
    }
    const std::optional<CurriculumYear> year = outline->yearNamed(m_yearName);
    // A year that is absent or has no strands gets a message instead of an empty list.
    if (!year || year->strands.isEmpty()) {
        m_body->setCurrentIndex(m_body->addWidget(message(tr("No topics yet for this year."))));
        return;
    }
    auto *page = new QWidget(m_body);
    auto *pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    QVBoxLayout *col = nullptr;
    pageLayout->addWidget(scrollingColumn(kColumn, &col, m_bar, page), 1);
    for (const OutlineStrand &strand : year->strands) {
        QLabel *title = wrapped(styledText(strand.title, 16, 700, m_subject.color, page));
        title->setObjectName(QStringLiteral("strandTitle"));
        col->addSpacing(6);
        col->addWidget(title);
        for (const OutlineSubStrand &sub : strand.subStrands) {
            for (const OutlineLearningIndicator &indicator : sub.indicators()) {
                // Indicators without a lesson asset get no tile, so a strand title can appear with
                // no cards under it.
                if (!indicator.asset || indicator.asset->isEmpty()) continue;
                QPushButton *card = tile(iconLabel(guided::tutorIconName(QStringLiteral("sparkle")), 22, guided::accent, nullptr), indicator.title,
                                         QStringLiteral("topicTile"), page);
                // indicator is copied into the lambda so openTopic gets its own value.
                connect(card, &QPushButton::clicked, this, [this, indicator] { runWithoutWaiting(openTopic(indicator)); });
                col->addWidget(card);
            }
        }
    }
    col->addStretch(1);
    m_body->setCurrentIndex(m_body->addWidget(page));
}

QCoro::Task<> GuidedLearningTopicScreen::openTopic(OutlineLearningIndicator indicator)
{
    // m_opening drops further taps while a lesson loads and while its tutor page is pushed, since
    // that push is awaited.
    if (!indicator.asset || indicator.asset->isEmpty() || m_opening) co_return;
    m_opening = true;
    QPointer<GuidedLearningTopicScreen> self(this);
    std::optional<LessonContent> lesson;
    try {
        const QString asset = *indicator.asset;
        const QString text = co_await loadJsonAssetString(asset);
        lesson = LessonContent::fromJson(fields::parseJsonObject(text, asset));
    } catch (...) {
        // A lesson that cannot be read opens nothing; the tiles take taps again.
    }
    if (!self) co_return;
    Navigator *navigator = Navigator::of(this);
    // If the lesson failed to load or no navigator is found, nothing opens and the flag is simply
    // cleared below.
    if (lesson && navigator) {
        co_await navigator->push(new GuidedLearningScreen(lesson->id, guidedLearningContextFrom(*lesson), guided::kGuidedSession,
                                                          lesson->title, {}, lesson->topicObjectives));
    }
    // self is checked again because the screen can be destroyed while the tutor page is up. The
    // flag is cleared whether or not the lesson loaded.
    if (self) m_opening = false;
}
