/*
 * Shared pieces of the basic track. Colour helpers swap fixed palette colours for scheme colours
 * in the dark look, and one helper builds a vertically scrolling list. LoadingBody is a stack that
 * starts on a spinner and then switches to either a failure page with a way back or content handed
 * in later.
 */
#include "widgets/basic_track_kit.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "theme/typography.h"
#include "ui/buttons.h"
#include "ui/navigator.h"
#include "ui/progress_spinner.h"
#include "ui/scroll_bar_room.h"

#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace basictrack {

QColor accentFor(const QString &levelLabel)
{
    // Only the exact label "JHS" maps to indigo; every other label, the empty one included, gets
    // green.
    return palette::colour(levelLabel == QStringLiteral("JHS") ? kIndigo : kGreen);
}

QColor paleBlueFill()
{
    return viewIsDark() ? viewScheme().primaryContainer : palette::colour(kPaleBlue);
}

QColor indigoInk()
{
    return viewIsDark() ? viewScheme().onPrimaryContainer : palette::colour(kIndigo);
}

// Returns the scroll area and writes the inner column into *list, which must point to writable
// storage. The content resizes with the viewport width, while horizontal scrolling stays off.
QScrollArea *scrollingList(const QMargins &margins, QVBoxLayout **list)
{
    auto *scroll = new QScrollArea;
    keepScrollBarRoom(scroll);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    *list = new QVBoxLayout(content);
    (*list)->setContentsMargins(margins);
    (*list)->setSpacing(0);
    scroll->setWidget(content);
    return scroll;
}

LoadingBody::LoadingBody(QWidget *parent) : QStackedWidget(parent)
{
    m_spinner = new QWidget(this);
    auto *spinnerLayout = new QVBoxLayout(m_spinner);
    auto *spinner = new ProgressSpinner(m_spinner);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    spinnerLayout->addWidget(spinner, 0, Qt::AlignCenter);
    addWidget(m_spinner);

    m_failure = new QWidget(this);
    m_failure->setObjectName(QStringLiteral("loadFailure"));
    auto *failureLayout = new QVBoxLayout(m_failure);
    failureLayout->setContentsMargins(24, 24, 24, 24);
    failureLayout->setSpacing(16);
    failureLayout->addStretch(1);
    m_failureText = new QLabel(m_failure);
    m_failureText->setObjectName(QStringLiteral("loadFailureText"));
    m_failureText->setTextFormat(Qt::PlainText);
    m_failureText->setWordWrap(true);
    m_failureText->setAlignment(Qt::AlignCenter);
    Typography::setStyle(m_failureText, TextStyle::BodyLarge);
    failureLayout->addWidget(m_failureText);
    auto *back = new OutlinedButton(tr("Go back"), m_failure);
    back->setObjectName(QStringLiteral("loadFailureBack"));
    // If no Navigator is found for this widget, the button does nothing.
    connect(back, &QPushButton::clicked, this, [this] {
        if (Navigator *navigator = Navigator::of(this)) navigator->maybePop();
    });
    failureLayout->addWidget(back, 0, Qt::AlignHCenter);
    failureLayout->addStretch(1);
    addWidget(m_failure);
    setCurrentWidget(m_spinner);
}

void LoadingBody::showContent(QWidget *content)
{
    // Walks backwards because removing a page shifts the later indices. Every page except the
    // spinner, the failure page and the new content is removed and deleted later, after the
    // current event.
    for (int i = count() - 1; i >= 0; --i) {
        QWidget *old = widget(i);
        if (old == m_spinner || old == m_failure || old == content) continue;
        removeWidget(old);
        old->deleteLater();
    }
    // Content already in the stack is not added twice.
    if (indexOf(content) < 0) addWidget(content);
    setCurrentWidget(content);
}

void LoadingBody::showFailure(const QString &text)
{
    m_failureText->setText(text);
    setCurrentWidget(m_failure);
}

bool LoadingBody::isLoading() const
{
    // True from construction until showContent or showFailure switches the page.
    return currentWidget() == m_spinner;
}

QString LoadingBody::failureText() const
{
    // Empty unless the failure page is the one showing, even if a message was set earlier.
    return currentWidget() == m_failure ? m_failureText->text() : QString();
}

} // namespace basictrack
