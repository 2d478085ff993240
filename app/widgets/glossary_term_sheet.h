#pragma once
// One glossary term in a bottom sheet (the term, its category and its definition, readable aloud), and
// the pieces that the glossary's list tiles share with it, so a definition has one narration id.

#include "services/glossary_service.h"

#include <QCoroTask>

class NarratedText;
class QLabel;
class QWidget;

// The definition read aloud under "glossary_" + the term, with the listen control only.
NarratedText *glossaryDefinition(const GlossaryTerm &term, QWidget *parent = nullptr);
// The category in a small rounded label.
QLabel *glossaryCategoryLabel(const QString &category, QWidget *parent = nullptr);

// The sheet's content, scrolling when the definition is long.
QWidget *glossaryTermSheetContent(const GlossaryTerm &term);
// Completes once the sheet has closed; nothing happens without a navigator around `context`.
QCoro::Task<> showGlossaryTermSheet(QWidget *context, GlossaryTerm term);
