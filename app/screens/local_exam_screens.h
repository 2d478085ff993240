#pragma once
// The offline exam's two screens, hosting and joining, live in the network library with the local network's
// services; asking for one loads that library, which sets what makes them as it loads.

class QWidget;

namespace LocalExamScreens {

using Factory = QWidget *(*)();

// A new screen, or null when the network library cannot be loaded (an incomplete installation).
QWidget *newHostScreen();
QWidget *newJoinScreen();

void setFactories(Factory host, Factory join);

} // namespace LocalExamScreens
