#pragma once
// Whether this copy of the app is used by a student or a teacher ("app_role"); absent until chosen.

#include "store/store_engine.h"

#include <QString>

class AppRole {
public:
    static constexpr char kStudent[] = "student";
    static constexpr char kTeacher[] = "teacher";

    // The stored role, or a null text when none is stored.
    static QString value();
    static bool isStudent();
    static bool isTeacher();
    static store::WriteResult setStudent();
    static store::WriteResult setTeacher();
    static store::WriteResult clear();
};
