#pragma once
// Whether the first-run tours were seen; each runs once until it is reset. Not per student.

#include "store/store_engine.h"

class TourService {
public:
    static bool hasSeenWelcomeTour();
    static store::WriteResult markWelcomeTourSeen();
    static store::WriteResult resetWelcomeTour();
    static bool hasSeenTeacherTour();
    static store::WriteResult markTeacherTourSeen();
    static store::WriteResult resetTeacherTour();
};
