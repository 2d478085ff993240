/*
 * Builds the entry screen of the basic-school computing track: an app bar over a scrolling list
 * that holds an intro line and one tappable card for each level that basicLevels returns. Each
 * card is a LevelCard wrapped in a BouncyTap named "level_" plus the level's label, and that name
 * is how levelCard finds it again. A tap pushes a BasicComputingYearScreen for that level onto the
 * nearest Navigator without waiting for it. Each level's accent comes from basictrack::accentFor,
 * keyed by the level's label, so the label alone decides the card's colours.
 */
#include "screens/basic_computing_home_screen.h"

#include "screens/basic_computing_year_screen.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "widgets/basic_track_kit.h"
#include "widgets/bouncy_tap.h"
#include "widgets/card_kit.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace cardkit;

namespace {

// A level: its icon on a soft disc of the accent, "COMPUTING — <level>" above the years it covers.
class LevelCard : public Surface {
public:
    // The card draws the accent at three strengths: the border at 25% alpha, the icon disc's fill
    // at 12%, and the icon and arrow at full strength through the mark.
    LevelCard(const BasicLevel &level, QWidget *parent = nullptr) : Surface(parent)
    {
        const QColor accent = level.accent();
        setObjectName(QStringLiteral("levelCard"));
        setRadius(16);
        setFill(&ColorScheme::surfaceContainerLow);
        setBorder(withAlpha(accent, 0.25), 1);
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 16, 16, 16);
        row->setSpacing(14);
        // The accent exactly in the light look; in the dark one as it stands out from its disc (the tint over the
        // card, the darker of the two, as drawn: in whole bytes): JHS navy would vanish there, and Primary's
        // green falls just short.
        const QColor tint = withAlpha(accent, 0.12);
        // The mark is a function rather than a fixed colour, so it is worked out against the look
        // in use. The same mark colours both the disc's icon and the trailing arrow.
        const LookColour mark = [accent, tint] {
            return givenInk(accent, landedOn(QColor::fromRgba(tint.rgba()), QColor(viewScheme().surfaceContainerLow.rgb())), 3.0);
        };
        auto *disc = new FilledShape(tint, -1, iconLabel(level.icon, 26, mark), this);
        disc->setFixedSize(52, 52);
        row->addWidget(disc);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *title = styledText(QStringLiteral("COMPUTING — ") + level.label, 16, 800, &ColorScheme::onSurface, this);
        title->setWordWrap(true);
        texts->addWidget(title);
        texts->addWidget(styledText(level.subtitle, 13, 400, &ColorScheme::onSurfaceVariant, this));
        row->addLayout(texts, 1);
        row->addWidget(iconLabel(QStringLiteral("arrow"), 15, mark, this));
    }
};

} // namespace

QColor BasicLevel::accent() const
{
    // The accent is looked up from the label, so two levels with the same label would share one
    // accent.
    return basictrack::accentFor(label);
}

const QList<BasicLevel> &basicLevels()
{
    // Built once, on the first call, and shared afterwards. Each entry's values follow
    // BasicLevel's field order: label, subtitle, icon, outline asset, then years.
    static const QList<BasicLevel> levels{
        {QStringLiteral("Primary"), QStringLiteral("Basic 4, 5 and 6"), QStringLiteral("child_figure"),
         QStringLiteral("assets/curriculum/primary_computing_curriculum.json"),
         {QStringLiteral("Basic 4"), QStringLiteral("Basic 5"), QStringLiteral("Basic 6")}},
        {QStringLiteral("JHS"), QStringLiteral("Basic 7, 8 and 9"), QStringLiteral("school_building"),
         QStringLiteral("assets/curriculum/jhs_computing_curriculum.json"),
         {QStringLiteral("Basic 7"), QStringLiteral("Basic 8"), QStringLiteral("Basic 9")}},
    };
    return levels;
}

BasicComputingHomeScreen::BasicComputingHomeScreen(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("basicComputingHomeScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *appBar = new AppBar(tr("Basic School Computing"), this);
    layout->addWidget(appBar);

    QVBoxLayout *list = nullptr;
    // The list layout is handed back through the pointer and lives inside the scroll area's
    // widget, which is why every child below is parented to content.
    QScrollArea *scroll = basictrack::scrollingList(QMargins(20, 20, 20, 20), &list);
    QWidget *content = scroll->widget();
    auto *intro = styledText(tr("Free Computing lessons for basic schools — built for teachers to read from or present in class."), 13.5, 400, &ColorScheme::onSurfaceVariant, content);
    intro->setWordWrap(true);
    list->addWidget(intro);
    list->addSpacing(20);
    for (const BasicLevel &level : basicLevels()) {
        // Adds a gap before every card except the first. The first card is recognised by its
        // label, so a later level that repeated the first level's label would get no gap.
        if (level.label != basicLevels().first().label) list->addSpacing(14);
        auto *card = new LevelCard(level);
        // The level is captured by value, so each card's tap still has its own copy after the loop
        // ends.
        auto *tap = new BouncyTap(card, [this, level] { openLevel(level); }, 16, content);
        tap->setObjectName(QStringLiteral("level_") + level.label);
        list->addWidget(tap);
    }
    list->addStretch(1);
    appBar->followScrolling(scroll);
    layout->addWidget(scroll, 1);
}

QWidget *BasicComputingHomeScreen::levelCard(const QString &label) const
{
    // findChild searches all descendants. It returns null for a label that no card has.
    return findChild<QWidget *>(QStringLiteral("level_") + label);
}

void BasicComputingHomeScreen::openLevel(const BasicLevel &level)
{
    // With no Navigator above this screen the tap does nothing. The push is started and not
    // awaited.
    if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->push(new BasicComputingYearScreen(level)));
}
