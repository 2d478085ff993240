/*
 * Lists glossary terms for one subject or for all subjects, with a search box. A stack shows a
 * spinner while load() fetches the terms, an error message if that fails, and the list page once
 * they arrive. The chip and the search field each store their part of the filter and call
 * showMatches. showMatches recomputes the indices of matching terms, takes every tile out of the
 * list and shows the first batch again. showMore adds further batches as the list is scrolled near
 * its end, and tileAt makes tiles lazily, one per term index, reused by later searches.
 */
#include "screens/glossary_screen.h"

#include "helpers/student_identity.h"
#include "models/content_error.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/card.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/scroll_bar_room.h"
#include "widgets/auth_kit.h"
#include "widgets/glossary_term_sheet.h"
#include "widgets/lesson_sections.h"
#include "widgets/narrated_text.h"
#include "ui/labels.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace lessonkit;

namespace {

// One term: the term in bold, its category and its definition with the listen control. A tap anywhere
// but the listen control opens the term sheet.
class GlossaryTile : public Card {
public:
    GlossaryTile(GlossaryTerm term, QWidget *parent)
        : Card(parent), m_term(std::move(term))
    {
        setObjectName(QStringLiteral("glossaryTile"));
        setCursor(Qt::PointingHandCursor);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(16, 14, 16, 14);
        layout->setSpacing(6);
        QLabel *title = wrapped(styledText(m_term.term, Typography::spec(TextStyle::TitleMedium).size, 700, QColor(), this));
        title->setObjectName(QStringLiteral("glossaryTermTitle"));
        layout->addWidget(title);
        layout->addWidget(glossaryCategoryLabel(m_term.category, this), 0, Qt::AlignLeft);
        NarratedText *definition = glossaryDefinition(m_term, this);
        // The text view keeps its own clicks; a tap on it still opens the sheet.
        definition->textView()->installEventFilter(this);
        layout->addWidget(definition);
    }

protected:
    // A left press on the tile itself is remembered; any other button clears the mark.
    void mousePressEvent(QMouseEvent *event) override { m_pressed = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The sheet opens only when a remembered left press is released inside the tile, so
        // dragging off before release cancels. exchange clears the mark either way.
        if (std::exchange(m_pressed, false) && rect().contains(event->position().toPoint())) open();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // watched is only ever the definition's text view, the single object this filter is
        // installed on.
        auto *view = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::MouseButtonPress)
            m_pressedOnText = static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease && std::exchange(m_pressedOnText, false)
            && view->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
            open();
        // Returning false lets the text view handle every event as usual, so its own click
        // handling still runs alongside opening the sheet.
        return false;
    }

private:
    void open() { runWithoutWaiting(showGlossaryTermSheet(this, m_term)); }

    GlossaryTerm m_term;
    bool m_pressed = false;
    bool m_pressedOnText = false;
};

// Rethrows the stored exception to tell its type: a ContentError gives its message, a standard
// exception its what() text, and anything else a fixed phrase.
QString errorText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ContentError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromStdString(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

} // namespace

void openGlossary(QWidget *from, const QString &subject)
{
    // Without a navigator above from, nothing is opened.
    if (Navigator *navigator = Navigator::of(from)) runWithoutWaiting(navigator->push(new GlossaryScreen(subject)));
}

GlossaryScreen::GlossaryScreen(QString subject, QWidget *parent)
    : QWidget(parent), m_subject(std::move(subject))
{
    setObjectName(QStringLiteral("glossaryScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_appBar = new AppBar(m_subject + QStringLiteral(" glossary"), this);
    layout->addWidget(m_appBar);

    // The stack's page order matters. The loading page is index 0 and shows first, the error label
    // is 1 and the loaded list is 2, and load() switches pages by these indices.
    m_body = new QStackedWidget(this);
    auto *loading = new QWidget(m_body);
    auto *loadingLayout = new QVBoxLayout(loading);
    auto *spinner = new ProgressSpinner(loading);
    spinner->setObjectName(QStringLiteral("glossaryLoading"));
    loadingLayout->addWidget(spinner, 0, Qt::AlignCenter);
    m_body->addWidget(loading);
    m_error = plainLabel(QString(), m_body);
    m_error->setObjectName(QStringLiteral("glossaryError"));
    m_error->setAlignment(Qt::AlignCenter);
    m_error->setContentsMargins(24, 24, 24, 24);
    m_body->addWidget(m_error);
    m_body->addWidget(loadedPage());
    layout->addWidget(m_body, 1);

    // The load starts here and is not awaited; the spinner stays until it ends.
    runWithoutWaiting(load());
}

QWidget *GlossaryScreen::loadedPage()
{
    const ColorScheme &c = viewScheme();
    auto *page = new QWidget(m_body);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(10);

    m_chip = new QPushButton(page);
    m_chip->setObjectName(QStringLiteral("subjectChip"));
    m_chip->setCheckable(true);
    m_chip->setCursor(Qt::PointingHandCursor);
    // The chip's stylesheet comes from a lambda that reads viewScheme() each time it runs, not
    // from the scheme captured in c.
    styleFromLook(m_chip, [] { return QStringLiteral("QPushButton#subjectChip { border: 1px solid %1; border-radius: 8px; "
                                         "padding: 6px 14px; background: transparent; color: %2; min-height: 20px; }"
                                         "QPushButton#subjectChip:checked { background: %3; color: %4; border-color: %3; }")
                              .arg(viewScheme().outline.name(), viewScheme().onSurfaceVariant.name(), viewScheme().secondaryContainer.name(),
                                   viewScheme().onSecondaryContainer.name()); });
    // Checked means all subjects; each toggle re-filters through setAllSubjects.
    connect(m_chip, &QPushButton::toggled, this, [this](bool all) { setAllSubjects(all); });
    auto *chipRow = new QHBoxLayout;
    chipRow->setContentsMargins(16, 0, 16, 0);
    chipRow->addWidget(m_chip);
    chipRow->addStretch(1);
    column->addLayout(chipRow);

    m_search = new QLineEdit(page);
    m_search->setObjectName(QStringLiteral("glossarySearch"));
    m_search->setPlaceholderText(QStringLiteral("Search a word, e.g. \"cell reference\""));
    m_search->addAction(authkit::icon(QStringLiteral("search"), c.onSurfaceVariant, 20), QLineEdit::LeadingPosition);
    m_clear = m_search->addAction(authkit::icon(QStringLiteral("close"), c.onSurfaceVariant, 20), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    m_clear->setToolTip(QStringLiteral("Clear search"));
    // The clear action stays hidden until setQuery sees a non-blank query. Triggering it empties
    // the field, which reaches setQuery through textChanged.
    m_clear->setVisible(false);
    connect(m_clear, &QAction::triggered, m_search, &QLineEdit::clear);
    styleFromLook(m_search, [] {
        const ColorScheme &c = viewScheme();
        return QStringLiteral("QLineEdit#glossarySearch { border: 1px solid %1; border-radius: 24px; "
                              "padding: 8px 10px; background: %2; color: %3; min-height: 24px; }")
            .arg(c.outlineVariant.name(), c.surfaceContainerHigh.name(), c.onSurface.name());
    });
    hintFromLook(m_search);
    // textChanged also fires for changes made in code, such as the clear action, so every change
    // to the field re-filters.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) { setQuery(text); });
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 0, 16, 0);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    m_listArea = new QStackedWidget(page);
    m_empty = plainLabel(QString(), m_listArea);
    m_empty->setObjectName(QStringLiteral("glossaryEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(24, 24, 24, 24);
    m_listArea->addWidget(m_empty);
    m_scroll = new QScrollArea(m_listArea);
    keepScrollBarRoom(m_scroll);
    m_scroll->setObjectName(QStringLiteral("glossaryList"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *listContent = new QWidget;
    m_list = new QVBoxLayout(listContent);
    m_list->setContentsMargins(16, 4, 16, 16);
    m_list->setSpacing(8);
    // The stretch goes in first, and tiles are inserted at indices before it, so they stay packed
    // at the top.
    m_list->addStretch(1);
    m_scroll->setWidget(listContent);
    // Tiles are made as the list nears its end: a whole subject's glossary at once would stall the page.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        // More tiles load once the scroll value is within one viewport height of the end. With a
        // maximum of 2000 and a 600-pixel viewport, any value of 1400 or more calls showMore.
        if (value >= m_scroll->verticalScrollBar()->maximum() - m_scroll->viewport()->height()) showMore();
    });
    m_listArea->addWidget(m_scroll);
    m_appBar->followScrolling(m_scroll);
    column->addWidget(m_listArea, 1);
    return page;
}

QCoro::Task<> GlossaryScreen::load()
{
    QPointer<GlossaryScreen> self(this);
    GlossaryTerms terms;
    std::exception_ptr failure;
    try {
        // Any exception from the load is caught and stored, because the message is built only
        // after checking that the screen still exists.
        terms = co_await GlossaryService::loadTerms();
    } catch (...) {
        failure = std::current_exception();
    }
    // If the screen was deleted while waiting, nothing is touched.
    if (!self) co_return;
    m_loading = false;
    // A thrown error and an empty result both lead to the error page; only a thrown error adds its
    // text after the colon.
    if (failure || !terms) {
        m_error->setText(QStringLiteral("Could not load the glossary: ") + (failure ? errorText(failure) : QString()));
        m_body->setCurrentIndex(1);
    } else {
        m_terms = terms;
        // Makes one null tile slot per term, so tileAt can index slots by term position.
        m_tiles = QList<QPointer<QWidget>>(m_terms->size());
        m_body->setCurrentIndex(2);
        // Applies the current chip state, which sets the chip's label and shows the first batch.
        setAllSubjects(m_allSubjects);
    }
}

// Returns term indices in list order. A term passes when its subjects contain subject (or all
// subjects are on) and, for a non-empty query, when its lowercased term, definition or category
// contains the query. query must already be lowercase, as setQuery makes it; an uppercase "Cell"
// could never match.
QList<int> GlossaryScreen::matching(const QList<GlossaryTerm> &terms, const QString &subject, bool allSubjects,
                                    const QString &query)
{
    QList<int> found;
    for (int i = 0; i < terms.size(); ++i) {
        const GlossaryTerm &t = terms[i];
        if (!allSubjects && !t.subjects.contains(subject)) continue;
        if (!query.isEmpty() && !t.term.toLower().contains(query) && !t.definition.toLower().contains(query)
            && !t.category.toLower().contains(query))
            continue;
        found.append(i);
    }
    return found;
}

QList<GlossaryTerm> GlossaryScreen::matchingTerms() const
{
    QList<GlossaryTerm> terms;
    // Copies the matched terms in display order.
    for (int i : m_matches) terms.append(m_terms->at(i));
    return terms;
}

void GlossaryScreen::setQuery(const QString &text)
{
    // Trims and lowercases once, so "  Cell " is stored as "cell" and a blank field counts as no
    // query.
    m_query = ecma::trimmed(text).toLower();
    m_clear->setVisible(!m_query.isEmpty());
    showMatches();
}

void GlossaryScreen::setAllSubjects(bool all)
{
    m_allSubjects = all;
    m_chip->setText(all ? QStringLiteral("Showing all subjects") : QStringLiteral("Showing ") + m_subject);
    showMatches();
}

void GlossaryScreen::showMatches()
{
    // Before the terms load there is nothing to filter; load() later calls setAllSubjects, which
    // runs this again.
    if (!m_terms) return;
    m_matches = matching(*m_terms, m_subject, m_allSubjects, m_query);
    // Old tiles are taken out of the layout and hidden, but kept in m_tiles for reuse.
    for (const QPointer<QWidget> &tile : std::as_const(m_tiles))
        if (tile) {
            m_list->removeWidget(tile);
            tile->hide();
        }
    m_shown = 0;
    if (m_matches.isEmpty()) {
        m_empty->setText(m_allSubjects ? QStringLiteral("No terms match your search.")
                                       : QStringLiteral("No ") + m_subject
                                             + QStringLiteral(" terms match yet. Try showing all subjects."));
        m_listArea->setCurrentWidget(m_empty);
        return;
    }
    m_listArea->setCurrentWidget(m_scroll);
    // A new filter starts the list at the top before the first batch.
    m_scroll->verticalScrollBar()->setValue(0);
    showMore();
}

void GlossaryScreen::showMore()
{
    // Adds at most kBatch tiles per call and never goes past the last match; once every match is
    // shown, the loop does nothing.
    const int until = std::min<int>(m_matches.size(), m_shown + kBatch);
    for (; m_shown < until; ++m_shown) {
        QWidget *tile = tileAt(m_matches[m_shown]);
        // Inserting at m_shown keeps the tiles in match order, ahead of the stretch.
        m_list->insertWidget(m_shown, tile);
        tile->show();
    }
}

QWidget *GlossaryScreen::tileAt(int index)
{
    // index is a term index, not a match position. A tile is built once, parented to the list
    // content, and rebuilt only if its QPointer has gone null.
    if (!m_tiles[index]) m_tiles[index] = new GlossaryTile(m_terms->at(index), m_scroll->widget());
    return m_tiles[index];
}
