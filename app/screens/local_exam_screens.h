#pragma once
// The offline exam's two screens, hosting and joining, made by what their own file registers as the
// application library loads.

class QWidget;

namespace LocalExamScreens {

using Factory = QWidget *(*)();

// A new screen, or null when the network library cannot be loaded (an incomplete installation).
QWidget *newHostScreen();
QWidget *newJoinScreen();

void setFactories(Factory host, Factory join);

} // namespace LocalExamScreens
