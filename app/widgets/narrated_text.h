#pragma once
// The read-along panel: learning text that is read aloud with the spoken word highlighted, with
// optional tappable key terms, paragraph taps, reading tools and a study mode (paragraph highlights and
// a note, stored per narration identifier).

#include "widgets/listen_controls.h"

#include <QFont>
#include <QSet>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTextDocument;

// The text itself, laid out at the widget's width; paints the warm background and the reading ruler.
class ReadAlongTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRulerHeight = 38;

    explicit ReadAlongTextView(QWidget *parent = nullptr);
    QTextDocument *document() const { return m_document; }

    void setWarmBackground(bool on);
    bool warmBackground() const { return m_warm; }
    void setRulerVisible(bool on);
    bool rulerVisible() const { return m_ruler; }
    double rulerTop() const { return m_rulerTop; }
    // Clamped to the text's height.
    void setRulerTop(double top);
    // Lets a drag or a double click select the text, for copying (Ctrl+C or the context menu).
    void setSelectable(bool on);
    QString selectedText() const;
    // The pointer becomes a hand over these ranges.
    void setClickableRanges(const QList<std::pair<int, int>> &ranges) { m_clickable = ranges; }

    // The character under a point, or -1 when there is none.
    int offsetAt(QPoint point) const;
    // The character nearest to a point anywhere on the text: past a line's end, that line's last one; on
    // the blank line between paragraphs, the blank line's own position. -1 only for an empty text.
    int nearestOffsetAt(QPoint point) const;
    // The middle of the character at offset, in widget coordinates.
    QPoint pointOf(int offset) const;
    // The top of the line holding offset, in widget coordinates.
    double lineTopOf(int offset) const;
    void relayout();

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // onText: the point lies on a character itself (key terms take only those taps).
    void tapped(int offset, bool onText);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    int cursorAt(QPointF point) const;
    void select(int anchor, int position);
    void copySelection() const;
    int padding() const { return m_warm ? 14 : 0; }
    QRectF rulerRect() const;

    QTextDocument *m_document;
    bool m_warm = false;
    bool m_ruler = false;
    double m_rulerTop = 0;
    std::optional<double> m_dragFrom;
    bool m_pressedOnText = false;
    QList<std::pair<int, int>> m_clickable;
    bool m_selectable = false;
    bool m_selecting = false;
    QPoint m_pressPoint;
    int m_anchor = 0;
    int m_position = 0;   // the selection runs between anchor and position
};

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
