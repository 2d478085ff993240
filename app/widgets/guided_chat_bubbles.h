#pragma once
// The tutor chat's thread: message bubbles that read themselves aloud, the typing bubble and the row of
// suggested replies.

#include "services/guided_learning_api.h"
#include "widgets/guided_tutor_look.h"

#include <QCoroTask>
#include <QFrame>

class QPushButton;

namespace guided {

// One message. A tutor message can be read aloud under its narration id.
class ChatBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;
    static constexpr double kLineHeight = 1.35;
    static constexpr double kMaxWidthShare = 0.78;
    static constexpr int kRowGap = 4;

    ChatBubble(GuidedLearningMessage message, QString narrationId, QWidget *parent = nullptr);
    // The height of a bubble's row at a width (the chat's width, of which a bubble takes at most 78 %).
    static int heightFor(const GuidedLearningMessage &message, int width);

    bool isUser() const { return m_message.role == u"user"; }
    QString text() const { return m_message.content; }
    QString narrationId() const { return m_narrationId; }
    bool isSpeaking() const { return m_speaking; }
    // Null for a user message.
    QPushButton *listenButton() const { return m_listen; }
    // Listen, or Stop while this bubble is being read.
    QCoro::Task<> toggleSpeak();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect bubbleRect() const;
    void setSpeaking(bool speaking);

    GuidedLearningMessage m_message;
    QString m_narrationId;
    bool m_speaking = false;
    QPushButton *m_listen = nullptr;
};

// The tutor's bubble with a turning ring while a reply is on its way.
class TypingBubble : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 52;
    explicit TypingBubble(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The suggested replies in one row that scrolls sideways.
class SuggestionChips : public QFrame {
    Q_OBJECT
public:
    SuggestionChips(const QStringList &suggestions, SendAction send, QWidget *parent = nullptr);
    QStringList texts() const;
};

} // namespace guided
