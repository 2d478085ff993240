#include "widgets/glossary_term_sheet.h"

#include "theme/typography.h"
#include "ui/navigator.h"
#include "widgets/lesson_sections.h"
#include "widgets/narrated_text.h"

#include <QVBoxLayout>

using namespace lessonkit;

QWidget *glossaryTermSheetContent(const GlossaryTerm &term)
{
    QWidget *content = nullptr;
    QVBoxLayout *layout = sheetColumn(content, QStringLiteral("glossaryTermSheet"), 24, 8);
    layout->addWidget(styledText(term.term, Typography::spec(TextStyle::HeadlineSmall).size, 900, {}, content));
    layout->addWidget(plainText(term.category, content));
    layout->addWidget(new NarratedText(QStringLiteral("glossary_") + term.term, term.definition, {}, content));
    return content;
}

QCoro::Task<> showGlossaryTermSheet(QWidget *context, GlossaryTerm term)
{
    Navigator *navigator = Navigator::of(context);
    if (!navigator) co_return;
    SheetOptions options;
    options.showDragHandle = true;
    options.isScrollControlled = true;
    options.name = QStringLiteral("glossaryTerm");
    co_await navigator->showBottomSheet(glossaryTermSheetContent(term), options);
}
