/*
 * Builds a glossary term's sheet content, a scroll area holding the term, its category label and
 * its narrated definition, plus the helpers that list tiles reuse. `showGlossaryTermSheet` shows
 * that content as a named bottom sheet with a drag handle, through the navigator found from the
 * given widget. The scroll area reports its content's full height, so the sheet grows with the
 * text before scrolling.
 */
#include "widgets/glossary_term_sheet.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/navigator.h"
#include "widgets/lesson_sections.h"
#include "widgets/narrated_text.h"
#include "ui/labels.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

using namespace lessonkit;

namespace {

// Asks for the whole height of its content, so the sheet grows with the text up to its limit and only
// then scrolls.
class SheetScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // Height-for-width is claimed only once a content widget is set.
    bool hasHeightForWidth() const override { return widget() != nullptr; }
    int heightForWidth(int width) const override
    {
        QWidget *inner = widget();
        if (!inner) return QScrollArea::heightForWidth(width);
        // For example, content 300 px tall at this width gives 300, because the sheet's area has
        // no frame.
        const int h = inner->hasHeightForWidth() ? inner->heightForWidth(width) : inner->sizeHint().height();
        // The frame width is counted on both sides.
        return h + 2 * frameWidth();
    }
};

} // namespace

NarratedText *glossaryDefinition(const GlossaryTerm &term, QWidget *parent)
{
    // The narration id is "glossary_" followed by the term, so each definition gets the same id in
    // the sheet and in a tile.
    auto *text = new NarratedText(QStringLiteral("glossary_") + term.term, term.definition, {}, parent);
    text->setObjectName(QStringLiteral("glossaryDefinition"));
    return text;
}

QLabel *glossaryCategoryLabel(const QString &category, QWidget *parent)
{
    const ColorScheme &c = viewScheme();
    QLabel *label = plainLabel(category, parent, false);
    label->setObjectName(QStringLiteral("glossaryCategory"));
    // The style is rebuilt from the current scheme on each look change, so the label's colours
    // follow the theme.
    styleFromLook(label, [] { return QStringLiteral("QLabel#glossaryCategory { background: %1; color: %2; border-radius: 8px; "
                                        "padding: 2px 8px; }")
                             .arg(viewScheme().secondaryContainer.name(), viewScheme().onSecondaryContainer.name()); });
    Typography::setStyle(label, TextStyle::LabelMedium);
    // The label hugs its text instead of stretching across the sheet.
    label->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return label;
}

QWidget *glossaryTermSheetContent(const GlossaryTerm &term)
{
    auto *scroll = new SheetScroll;
    scroll->setObjectName(QStringLiteral("glossaryTermSheet"));
    // The content follows the viewport's width and never scrolls sideways, so only the height
    // decides scrolling.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport and content draw no background of their own.
    scroll->viewport()->setAutoFillBackground(false);
    auto *inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(20, 0, 20, 24);
    layout->setSpacing(8);
    // The title uses the HeadlineSmall size at weight 900 and wraps.
    QLabel *title = wrapped(styledText(term.term, Typography::spec(TextStyle::HeadlineSmall).size, 900, QColor(), inner));
    title->setObjectName(QStringLiteral("glossaryTermTitle"));
    layout->addWidget(title);
    layout->addWidget(glossaryCategoryLabel(term.category, inner), 0, Qt::AlignLeft);
    layout->addSpacing(4);
    layout->addWidget(glossaryDefinition(term, inner));
    scroll->setWidget(inner);
    return scroll;
}

QCoro::Task<> showGlossaryTermSheet(QWidget *context, GlossaryTerm term)
{
    Navigator *navigator = Navigator::of(context);
    // Without a navigator, nothing is shown and the task ends at once.
    if (!navigator) co_return;
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    options.name = QStringLiteral("glossaryTerm");
    co_await navigator->showBottomSheet(glossaryTermSheetContent(term), options);
}
