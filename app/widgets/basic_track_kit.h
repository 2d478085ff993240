#pragma once
// What the basic-school computing pages share: their fixed colours, the accent of a level, and the body of
// a page that loads its content (a spinner, then the content, or what went wrong with a way back).

#include "theme/palette.h"

#include <QColor>
#include <QStackedWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace basictrack {

using palette::kIndigo;
using palette::kGreen;
inline constexpr QRgb kPaleBlue = palette::kPaleIndigo;
inline constexpr QRgb kAmberBrown = palette::kBrown;

// Indigo for the level labelled exactly "JHS", green for any other.
QColor accentFor(const QString &levelLabel);

// The track's pale blue cards and chips and their indigo text, in the light look; in the dark look the look's
// own indigo container and its light ink, so they sit on the dark page as its cards do.
QColor paleBlueFill();
QColor indigoInk();

// A vertical list that scrolls (never sideways), inset by `margins`; its layout comes back in `list`.
QScrollArea *scrollingList(const QMargins &margins, QVBoxLayout **list);

class LoadingBody : public QStackedWidget {
    Q_OBJECT
public:
    explicit LoadingBody(QWidget *parent = nullptr);
    void showContent(QWidget *content);
    // The reason and a "Go back" button that closes the page.
    void showFailure(const QString &text);
    bool isLoading() const;
    // Empty unless the failure shows.
    QString failureText() const;

private:
    QWidget *m_spinner;
    QWidget *m_failure;
    QLabel *m_failureText;
};

} // namespace basictrack
