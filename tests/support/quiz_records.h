#pragma once
// Quiz state as the app keeps it: stored lesson records, the option buttons of a quiz step, and review
// questions due.

#include "store/value.h"

#include <QString>

class QAbstractButton;
class QuizStep;

// Stores the quiz record of `student`'s lesson: its lessonId first, then `fields` in their order.
void putQuizRecord(const QString &student, const QString &lessonId, const ValueMap &fields);
// The option button of the step's card that reads exactly `text`; null when none.
QAbstractButton *optionButton(const QuizStep *quiz, const QString &text);
// Schedules two sample questions of the devices lesson as missed, due today for `student`'s daily review:
// RAM versus storage (with an explanation), and what CPU stands for.
void scheduleSampleReview(const QString &student);
