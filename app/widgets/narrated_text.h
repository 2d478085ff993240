#pragma once
// The read-along panel: learning text that is read aloud with the spoken word highlighted, with
// optional tappable key terms, paragraph taps, reading tools and a study mode (paragraph highlights and
// a note, stored per narration identifier).

#include "widgets/listen_controls.h"
#include "widgets/read_along_text_view.h"

#include <QFont>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

struct NarratedTextOptions {
    std::optional<QFont> style;   // none: the surrounding font
    QStringList keyTerms;
    std::function<void(const QString &term)> onTermTap;   // none: terms are emphasised, not tappable
    std::function<void()> onFullyListened;
    bool showTools = false;
    bool studyMode = false;
};

class NarratedText : public QWidget {
    Q_OBJECT
public:
    using Options = NarratedTextOptions;

    // The reading tools' settings; they live only as long as the panel.
    struct ReadingSettings {
        int textSizeLevel = 0;   // 0 to 4
        bool relaxedSpacing = false;
        bool widerSpacing = false;
        bool warmBackground = false;
        bool readingRuler = false;
        bool highlightMode = false;
        bool noteShown = false;
        bool operator==(const ReadingSettings &) const = default;
    };
    static constexpr int kMaxTextSizeLevel = 4;

    NarratedText(QString id, QString text, Options options = {}, QWidget *parent = nullptr);

    QString id() const { return m_id; }
    bool studyMode() const { return m_options.studyMode; }
    ListenPlayback::State playState() const { return m_playback->state(); }
    ReadAlongTextView *textView() const { return m_view; }
    ReadingSettings readingSettings() const { return m_settings; }
    void setReadingSettings(const ReadingSettings &settings);
    QList<int> studyHighlights() const;
    // The spoken range in the whole text, when one is shown.
    std::optional<std::pair<int, int>> spokenRange() const;
    QFont effectiveFont() const;
    // Opens the reading tools in a bottom sheet of the panel's navigator.
    void showReadingTools();

Q_SIGNALS:
    void readingSettingsChanged();

private:
    QCoro::Task<> listen();
    QCoro::Task<> resume();
    QCoro::Task<> restart();
    QCoro::Task<> playParagraphAt(int offset);
    void toggleHighlightAt(int offset);
    void handle(std::optional<NarrationEndReason> reason);
    void tap(int offset, bool onText);
    void showPlayState();
    void refresh();
    void followWithRuler(int offset);
    void findTerms();

    QString m_id;
    QString m_text;
    Options m_options;
    ReadingSettings m_settings;
    ListenPlayback *m_playback;
    int m_paragraphOffset = 0;
    bool m_wholeText = true;
    QSet<int> m_highlights;
    QList<std::pair<int, int>> m_terms;

    QPushButton *m_toolsButton = nullptr;
    QPushButton *m_listenButton = nullptr;
    QToolButton *m_restartButton = nullptr;
    QLabel *m_hint = nullptr;
    ReadAlongTextView *m_view = nullptr;
    QWidget *m_noteBox = nullptr;
    QPlainTextEdit *m_note = nullptr;
};
