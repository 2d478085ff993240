/*
 * Builds a dialog body from top to bottom: a hidden icon slot, a title and a text as plain
 * wrapping labels, a free body layout, then a row of buttons. Buttons from addAction close the
 * surrounding route with their own result through closeRouteOf. Buttons from addButton leave the
 * click to their owner.
 */
#include "ui/dialog_content.h"

#include "theme/typography.h"
#include "ui/navigator.h"
#include "ui/tinted_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

DialogContent::DialogContent(const QString &title, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    // Hidden until setIcon gives it a pixmap.
    m_icon->hide();
    layout->addWidget(m_icon);
    m_title = new QLabel(title, this);
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    Typography::setStyle(m_title, TextStyle::HeadlineSmall);
    // An empty title or text is hidden and takes no room.
    m_title->setVisible(!title.isEmpty());
    layout->addWidget(m_title);
    m_text = new QLabel(text, this);
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setObjectName(QStringLiteral("dialogText"));
    Typography::setStyle(m_text, TextStyle::BodyMedium);
    m_text->setVisible(!text.isEmpty());
    layout->addWidget(m_text);
    m_body = new QVBoxLayout;
    layout->addLayout(m_body);
    m_actions = new QHBoxLayout;
    // The leading stretch pushes every added button to the right end.
    m_actions->addStretch(1);
    m_actions->setSpacing(8);
    layout->addLayout(m_actions);
}

void DialogContent::setIcon(const QIcon &icon, const QColor &colour)
{
    // Tinted at 24 px for this widget's device pixel ratio, so it stays sharp on dense screens.
    m_icon->setPixmap(tintedIcon(icon, 24, colour, devicePixelRatioF()));
    m_icon->show();
    m_title->setAlignment(Qt::AlignHCenter);
}

QPushButton *DialogContent::addAction(const QString &label, ButtonKind kind, const QVariant &result)
{
    QPushButton *button = addButton(label, kind);
    // The result is captured by value, so each button closes with its own.
    connect(button, &QPushButton::clicked, this, [this, result] { closeRouteOf(this, result); });
    return button;
}

QPushButton *DialogContent::addButton(const QString &label, ButtonKind kind)
{
    QPushButton *button = nullptr;
    switch (kind) {
    case ButtonKind::Filled: button = new FilledButton(label, this); break;
    case ButtonKind::Outlined: button = new OutlinedButton(label, this); break;
    case ButtonKind::Text: button = new TextButton(label, this); break;
    }
    m_actions->addWidget(button);
    return button;
}
