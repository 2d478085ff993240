#pragma once
// The app's handlers for activity pages (speech, sounds, lab completion, closing, game results) and the
// calls back into the page for read-along marks and the end of speech.

#include "models/game_activity_config.h"
#include "store/value.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class WebBridge;
class WebView;

// What the speech handlers need of their host; each callback is only called while the host is mounted.
struct SpeechHostCallbacks {
    std::function<bool()> isMounted;
    std::function<void(const QString &caption)> showCaption;
    std::function<void()> ownVoice;
};

class PageBridge {
public:
    static constexpr int kLabXp = 8;
    // A page's sentence or paragraph; a longer text is refused rather than keeping the narrator busy for minutes.
    static constexpr qsizetype kMaxSpeechLength = 4000;

    // KorvaniSpeak, KorvaniSpeakCancel, KorvaniOwnVoiceSystem and KorvaniPlaySound.
    static void registerSpeechBridge(WebView *view, SpeechHostCallbacks host);
    // KorvaniLabComplete: stores the lab's completion once and grants its XP once.
    static void registerLabCompletionBridge(WebBridge *bridge, QWidget *host, const QString &file, const QString &lessonId,
                                            const QString &subject);
    // KorvaniCloseSimulation: pops the host page.
    static void registerSimulationCloseBridge(WebBridge *bridge, QWidget *host);
    // KorvaniGameResult: records a play in the game progress and rewards it.
    static void registerGameResultBridge(WebBridge *bridge, QWidget *host, const GameActivityConfig &game,
                                         const QString &student, const QString &subject);

    // Runs in the page, without waiting; failures are ignored.
    static QString speechMarkScript(qint64 id, int start, int end, int msPerChar);
    static QString speechEndedScript(qint64 id);
    static QString cancelPageSpeechScript();

    // The text of a handler argument as the page meant it ("" for null).
    static QString argumentText(const Value &value);
    static std::optional<qint64> utteranceId(const Value &value);
    static QString gameSnackText(qint64 delta, qint64 balance, std::optional<int> questXp);
    static int gameXp(qint64 correct, qint64 total);
};
