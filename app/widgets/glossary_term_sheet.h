#pragma once
// One glossary term in a bottom sheet: the term, its category and its definition, readable aloud.

#include "services/glossary_service.h"

#include <QCoroTask>

class QWidget;

// The sheet's content, for the caller's own sheet or for tests.
QWidget *glossaryTermSheetContent(const GlossaryTerm &term);
// Completes once the sheet has closed; nothing happens without a navigator around `context`.
QCoro::Task<> showGlossaryTermSheet(QWidget *context, GlossaryTerm term);
