/*
 * Shows the years of one basic-school level as tappable cards, each telling how many strands its
 * outline holds. The constructor puts up a loading body and starts load() without waiting for it.
 * load reads the level's outline asset, parses it into a CurriculumOutline, then either fills the
 * body with year cards or shows the failure reason, and emits loadFinished in both cases.
 * m_outline is set only on a successful load, and openYear does nothing without it; a tap pushes a
 * strand screen for the chosen year.
 */
#include "screens/basic_computing_year_screen.h"

#include "helpers/asset_bundle.h"
#include "models/content_error.h"
#include "models/json_fields.h"
#include "screens/basic_computing_strand_screen.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "widgets/basic_track_kit.h"
#include "widgets/card_kit.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace cardkit;

namespace {

// The object name "year_<name>" is what yearCard looks up. With 3 strands the card gets the faint
// indigo border and reads "3 strand(s) available"; with 0 it gets a grey border and "Content
// coming soon".
QWidget *yearCardView(const QString &yearName, int strands, std::function<void()> onTap)
{
    auto *card = new Surface;
    card->setObjectName(QStringLiteral("year_") + yearName);
    card->setRadius(14);
    card->setFill(&ColorScheme::surfaceContainerLow);
    card->setBorder(strands > 0 ? withAlpha(palette::colour(basictrack::kIndigo), 0.25) : palette::colour(grey::k300), 1);
    card->setTapAction(std::move(onTap));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(styledText(yearName, 16, 800, &ColorScheme::onSurface, card));
    const QString line = strands > 0 ? QString::number(strands) + QStringLiteral(" strand(s) available") : QStringLiteral("Content coming soon");
    auto *status = styledText(line, 13, 400, &ColorScheme::onSurfaceVariant, card);
    status->setObjectName(QStringLiteral("yearStatus"));
    texts->addWidget(status);
    row->addLayout(texts, 1);
    row->addWidget(iconLabel(QStringLiteral("arrow"), 15, viewScheme().onSurfaceVariant, card));
    return card;
}

} // namespace

BasicComputingYearScreen::BasicComputingYearScreen(BasicLevel level, QWidget *parent) : QWidget(parent), m_level(std::move(level))
{
    setObjectName(QStringLiteral("basicComputingYearScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AppBar(QStringLiteral("Computing — ") + m_level.label, this));
    m_body = new basictrack::LoadingBody(this);
    layout->addWidget(m_body, 1);
    runWithoutWaiting(load());
}

// A year that exists but has no strands also counts 0, so its card looks the same as the card for
// a year absent from the outline.
int BasicComputingYearScreen::strandCount(const CurriculumOutline &outline, const QString &yearName)
{
    const std::optional<CurriculumYear> year = outline.yearNamed(yearName);
    return year ? int(year->strands.size()) : 0;
}

QWidget *BasicComputingYearScreen::yearCard(const QString &yearName) const
{
    // Searches the whole body, so it returns null before the cards are built and after a failed
    // load.
    return m_body->findChild<QWidget *>(QStringLiteral("year_") + yearName);
}

QCoro::Task<> BasicComputingYearScreen::load()
{
    // The screen may be destroyed while the asset read is suspended; the guard is checked before
    // any member is touched, and in that case no loadFinished is emitted.
    QPointer<BasicComputingYearScreen> self(this);
    std::optional<CurriculumOutline> outline;
    QString error;
    try {
        // A read or parse failure lands in one of the catches below, leaving outline empty and
        // error holding the reason: a ContentError gives its own message, any other std::exception
        // its what() text.
        const QString text = co_await loadJsonAssetString(m_level.outlineAsset);
        outline = CurriculumOutline::fromJson(fields::parseJsonObject(text, m_level.outlineAsset));
    } catch (const ContentError &e) {
        error = e.message();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (outline) {
        m_outline = std::move(outline);
        showYears();
    } else {
        // Never an endless spinner: the reason shows, with a way back.
        m_body->showFailure(tr("Could not load the lessons: ") + error);
    }
    emit loadFinished();
}

void BasicComputingYearScreen::showYears()
{
    QVBoxLayout *list = nullptr;
    QScrollArea *scroll = basictrack::scrollingList(QMargins(20, 20, 20, 20), &list);
    list->setSpacing(12);
    for (const QString &yearName : m_level.years)
        list->addWidget(yearCardView(yearName, strandCount(*m_outline, yearName), [this, yearName] { openYear(yearName); }));
    list->addStretch(1);
    m_body->showContent(scroll);
}

void BasicComputingYearScreen::openYear(const QString &yearName)
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator || !m_outline) return;
    // A listed year that the outline lacks still opens, as a CurriculumYear built from just that
    // name.
    const CurriculumYear year = m_outline->yearNamed(yearName).value_or(CurriculumYear{yearName, {}});
    runWithoutWaiting(navigator->push(new BasicComputingStrandScreen(m_level.label, year)));
}
