#pragma once
// A full page for one HTML activity: mini-games (game mode), labs opened from a launcher (lab mode), the
// code playground and other pages. It closes when the activity asks it to.

#include "models/game_activity_config.h"

#include <QWidget>

#include <optional>

class AppBar;
class SimulationPane;

class SimulationScreen : public QWidget {
    Q_OBJECT
public:
    // Empty texts stand for "not given": no student of its own, no lesson (no lab), no subject ("General").
    SimulationScreen(QString file, QString title, QString student = {}, std::optional<GameActivityConfig> game = std::nullopt,
                     QString lessonId = {}, QString subject = {}, QWidget *parent = nullptr);
    ~SimulationScreen() override;

    SimulationPane *pane() const { return m_pane; }
    AppBar *appBar() const { return m_appBar; }
    QString file() const { return m_file; }
    QString title() const { return m_title; }

private:
    QString m_file, m_title;
    AppBar *m_appBar = nullptr;
    SimulationPane *m_pane = nullptr;
};
