#pragma once
// Quiz state as the app keeps it: stored lesson records, and the option buttons of a quiz step.

#include "store/value.h"

#include <QString>

class QAbstractButton;
class QuizStep;

// Stores the quiz record of `student`'s lesson: its lessonId first, then `fields` in their order.
void putQuizRecord(const QString &student, const QString &lessonId, const ValueMap &fields);
// The option button of the step's card that reads exactly `text`; null when none.
QAbstractButton *optionButton(const QuizStep *quiz, const QString &text);
