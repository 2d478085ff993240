#pragma once
// One class the student joined or asked to join, with its approval state in the state's colour.

#include "models/class_exam_models.h"

#include <QWidget>

// "Approved", "Not accepted" or "Pending approval".
QString joinedClassStatusLabel(const QString &status);
QWidget *joinedClassTile(const JoinedClass &joined, QWidget *parent = nullptr);
