#pragma once
// What the exam host serves of its package, made once per start: the session a student's machine joins
// (subject, title, roster) and the exam it sits, with the answers and the exit code left out.

#include "models/lan_models.h"
#include "store/value.h"

#include <QCoroTask>

namespace lanhostviews {

ValueMap sessionView(const LanPackage &package);
// The exam for the students' machines; the exit code goes only as `exitCodeHash`.
ValueMap examView(const LanPackage &package, const Value &exitCodeHash);
// The exit code keeps students in the exam, so it never leaves the host in clear: the student's screen gets
// a salted slow hash of it to check a typed code against, worked out on a worker thread. Null when there is
// no exit code.
QCoro::Task<Value> exitCodeHash(QString exitCode);

} // namespace lanhostviews
