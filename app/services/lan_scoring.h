#pragma once
// Marks a student's hand-in to an offline exam against the exam's package: the choice questions scored,
// each with what was chosen and what was right, the theory answers kept for the teacher.

#include "models/lan_models.h"
#include "store/value.h"

#include <QDateTime>

namespace lanscoring {

// Scores a "/submit" body against the package; throws ContentError for a value of the wrong kind.
LanSubmission score(const LanPackage &package, const ValueMap &body, const QDateTime &receivedAt);

} // namespace lanscoring
