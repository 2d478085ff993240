/*
 * Shows a passage that can be read aloud, tapped paragraph by paragraph, marked up and restyled
 * for easier reading. NarratedText keeps the plain text in a ReadAlongTextView and repaints all
 * formatting in refresh, in layers: base font and ink, study-highlighted paragraphs, bold key
 * terms, then the range the narration service reports as spoken. Listening goes through one
 * ListenPlayback, so play, pause, restart and single-paragraph reading share one state. refresh
 * runs on that state's changes and on the service's progress. ReadingToolsPanel edits a copy of
 * ReadingSettings and writes it back through setReadingSettings, whose readingSettingsChanged
 * keeps the sheet in step. In study mode, highlights and the note are loaded from and saved to the
 * Store under this text's id.
 */
#include "widgets/narrated_text.h"

#include "theme/current_look.h"

#include "theme/color_scheme.h"

#include "theme/palette.h"
#include "theme/typography.h"

#include "widgets/lesson_sections.h"

#include "ui/switch_tile.h"

#include "helpers/student_identity.h"
#include "store/store.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/navigator.h"
#include "ui/labels.h"

#include <QTimer>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Paragraphs are separated by one blank line, and every offset helper below searches for exactly
// this two-character break.
const QString kParagraphBreak = QStringLiteral("\n\n");
constexpr QRgb kStudyBackground = palette::kHighlightYellow;
constexpr QRgb kSpokenBackground = palette::kSpokenYellow;
// Pixel size assumed when the font reports neither a point size nor a pixel size, before the
// text-size factor is applied.
constexpr double kBaseSizeWithoutStyle = 14;

// ECMAScript's \b: a change between [A-Za-z0-9_] and anything else.
const QString kWordBoundary = QStringLiteral("(?:(?<=[A-Za-z0-9_])(?![A-Za-z0-9_])|(?<![A-Za-z0-9_])(?=[A-Za-z0-9_]))");

// Searches backwards from offset - 1, so a break ending exactly at offset still counts, then steps
// past the two break characters. For example, in "ab\n\ncd", offset 4 searches from 3, finds the
// break at 2 and answers 4. Offset 0 finds no break and answers 0.
int paragraphStartAt(const QString &text, int offset)
{
    const qsizetype found = text.lastIndexOf(kParagraphBreak, std::max(offset - 1, 0));
    return found < 0 ? 0 : int(found) + 2;
}

// Answers the index of the next break at or after offset, or the text's length for the last
// paragraph, as an exclusive end. In "ab\n\ncd", offset 0 gives 2 and offset 4 gives 6.
int paragraphEndFrom(const QString &text, int offset)
{
    const qsizetype found = text.indexOf(kParagraphBreak, offset);
    return found < 0 ? int(text.size()) : int(found);
}

// The palette's Highlight role serves as this widget's primary colour for its icons and its key
// terms.
QColor primaryOf(const QWidget *widget)
{
    return widget->palette().color(QPalette::Highlight);
}

// Draws with a thick round black pen on a transparent 48 by 48 pixmap. Callers pass the result
// through tintedIcon, so only the shape matters.
QIcon drawnIcon(const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(48, 48);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter);
    return QIcon(pixmap);
}

// A letter A over a line: text formatting.
QIcon textFormatIcon()
{
    return drawnIcon([](QPainter &p) {
        p.drawPolyline(QPolygonF({QPointF(13, 33), QPointF(24, 7), QPointF(35, 33)}));
        p.drawLine(QPointF(17, 24), QPointF(31, 24));
        p.drawLine(QPointF(9, 41), QPointF(39, 41));
    });
}

// A page with a pencil across it: an editable note.
QIcon editNoteIcon()
{
    return drawnIcon([](QPainter &p) {
        p.drawLine(QPointF(6, 10), QPointF(30, 10));
        p.drawLine(QPointF(6, 19), QPointF(30, 19));
        p.drawLine(QPointF(6, 28), QPointF(18, 28));
        p.drawPolygon(QPolygonF({QPointF(38, 18), QPointF(44, 24), QPointF(28, 40), QPointF(22, 40), QPointF(22, 34)}));
    });
}

// The sheet of reading tools; every change goes straight to the panel, and the sheet follows the panel.
class ReadingToolsPanel : public QWidget {
public:
    // Keeps no settings of its own. Every control writes to the panel, and sync repaints the
    // controls when the panel announces a change, including changes made elsewhere.
    explicit ReadingToolsPanel(NarratedText *panel)
        : m_panel(panel)
    {
        setObjectName(QStringLiteral("readingTools"));
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(20, 0, 20, 16);

        auto *titleRow = new QHBoxLayout;
        auto *title = new QLabel(QStringLiteral("Reading tools"));
        Typography::setStyle(title, TextStyle::TitleLarge);
        titleRow->addWidget(title, 1);
        auto *close = new IconButton(QStringLiteral(":/icons/close.svg"), QStringLiteral("Close"));
        connect(close, &QToolButton::clicked, this, [this] { closeRouteOf(this); });
        titleRow->addWidget(close);
        layout->addLayout(titleRow);
        auto *intro = new QLabel(QStringLiteral("Adjust this explanation without changing the rest of the app."));
        intro->setWordWrap(true);
        layout->addWidget(intro);

        auto *sizeRow = new QHBoxLayout;
        sizeRow->addWidget(new QLabel(QStringLiteral("Text size")), 1);
        m_decrease = sizeButton(lessonkit::glyph::textDecrease, QStringLiteral("Decrease text size"));
        m_size = new QLabel;
        m_size->setObjectName(QStringLiteral("textSizeLabel"));
        m_size->setAlignment(Qt::AlignCenter);
        // Sized to fit a "180%" label plus a margin, so the row keeps its width as the percentage
        // changes.
        m_size->setMinimumWidth(m_size->fontMetrics().horizontalAdvance(QStringLiteral("180%")) + 8);
        m_increase = sizeButton(lessonkit::glyph::textIncrease, QStringLiteral("Increase text size"));
        // Both buttons clamp the level to 0..kMaxTextSizeLevel before writing, and
        // setReadingSettings clamps it again.
        connect(m_decrease, &QToolButton::clicked, this, [this] { change([](auto &s) { s.textSizeLevel = std::max(0, s.textSizeLevel - 1); }); });
        connect(m_increase, &QToolButton::clicked, this, [this] {
            change([](auto &s) { s.textSizeLevel = std::min(NarratedText::kMaxTextSizeLevel, s.textSizeLevel + 1); });
        });
        sizeRow->addWidget(m_decrease);
        sizeRow->addWidget(m_size);
        sizeRow->addWidget(m_increase);
        layout->addLayout(sizeRow);

        addSwitch(layout, QStringLiteral("Relaxed line spacing"), &NarratedText::ReadingSettings::relaxedSpacing);
        addSwitch(layout, QStringLiteral("Wider word spacing"), &NarratedText::ReadingSettings::widerSpacing);
        addSwitch(layout, QStringLiteral("Warm reading background"), &NarratedText::ReadingSettings::warmBackground);
        addSwitch(layout, QStringLiteral("Reading ruler"), &NarratedText::ReadingSettings::readingRuler);
        // The highlight and note switches are offered only in study mode.
        if (panel->studyMode()) {
            addSwitch(layout, QStringLiteral("Highlight paragraphs"), &NarratedText::ReadingSettings::highlightMode,
                      QStringLiteral("Then tap a paragraph to mark it"));
            addSwitch(layout, QStringLiteral("Show my lesson note"), &NarratedText::ReadingSettings::noteShown);
        }

        auto *speedRow = new QHBoxLayout;
        speedRow->addWidget(new QLabel(QStringLiteral("Voice speed")), 1);
        speedRow->addWidget(new NarrationSpeedButton);
        layout->addLayout(speedRow);

        auto *done = new FilledButton(QStringLiteral("Done"));
        connect(done, &QPushButton::clicked, this, [this] { closeRouteOf(this); });
        layout->addWidget(done);

        // sync is driven by the panel's signal rather than by the clicks, so the sheet also
        // follows changes it did not make.
        connect(panel, &NarratedText::readingSettingsChanged, this, &ReadingToolsPanel::sync);
        sync();
    }

private:
    using Flag = bool NarratedText::ReadingSettings::*;

    // "A−" and "A+", as the quiz's own text-size buttons read.
    QToolButton *sizeButton(const QString &glyph, const QString &name)
    {
        auto *button = new QToolButton;
        button->setObjectName(QStringLiteral("textSizeButton"));
        button->setText(glyph);
        button->setToolTip(name);
        button->setAccessibleName(name);
        button->setAutoRaise(true);
        button->setCursor(Qt::PointingHandCursor);
        styleFromLook(button, [] {
            const ColorScheme &c = viewScheme();
            QColor disabled = c.onSurface;
            disabled = withAlpha(disabled, 0.38);
            return QStringLiteral("QToolButton { color: %1; font-weight: 800; border: 1px solid %2; border-radius: 18px;"
                                  " min-width: 36px; min-height: 36px; background: transparent; }"
                                  "QToolButton:disabled { color: %3; border-color: %3; }")
                .arg(c.primary.name(), c.outline.name(), disabled.name(QColor::HexArgb));
        });
        return button;
    }

    // Flag is a pointer to a bool member of ReadingSettings, so one helper serves every switch.
    // The box and its member are kept as a pair so sync can set each box from the same member.
    void addSwitch(QVBoxLayout *layout, const QString &label, Flag flag, const QString &subtitle = {})
    {
        auto *box = new SwitchTile(label, subtitle);
        connect(box, &QAbstractButton::toggled, this, [this, flag](bool on) { change([&](auto &s) { s.*flag = on; }); });
        layout->addWidget(box);
        m_switches.append({box, flag});
    }

    // Reads the panel's current settings, edits a copy and writes the copy back whole. If the
    // panel is gone, the edit is dropped.
    template<typename Edit>
    void change(Edit edit)
    {
        if (!m_panel) return;
        NarratedText::ReadingSettings settings = m_panel->readingSettings();
        edit(settings);
        m_panel->setReadingSettings(settings);
    }

    // Level 0 shows 100% and each level adds 20, so level 2 shows 140%. The switches are set under
    // a QSignalBlocker, so writing their state does not fire toggled and call change again.
    void sync()
    {
        if (!m_panel) return;
        const NarratedText::ReadingSettings s = m_panel->readingSettings();
        m_size->setText(QString::number(100 + 20 * s.textSizeLevel) + QLatin1Char('%'));
        m_decrease->setEnabled(s.textSizeLevel > 0);
        m_increase->setEnabled(s.textSizeLevel < NarratedText::kMaxTextSizeLevel);
        for (const auto &[box, flag] : m_switches) {
            const QSignalBlocker blocker(box);
            box->setChecked(s.*flag);
        }
    }

    // Guarded, so a deleted panel reads as null in change and sync.
    QPointer<NarratedText> m_panel;
    QToolButton *m_decrease = nullptr;
    QToolButton *m_increase = nullptr;
    QLabel *m_size = nullptr;
    QList<std::pair<SwitchTile *, Flag>> m_switches;
};

} // namespace

NarratedText::NarratedText(QString id, QString text, Options options, QWidget *parent)
    : QWidget(parent)
    , m_id(std::move(id))
    , m_text(std::move(text))
    , m_options(std::move(options))
    , m_playback(new ListenPlayback(this))
{
    QString note;
    // Stored highlights are read only in study mode. Entries that are not numbers are skipped, and
    // m_highlights keeps each start only once.
    if (m_options.studyMode) {
        const Value stored = Store::get(StoreKeys::studyHighlights(m_id));
        if (stored.isList())
            for (const Value &item : stored.toList())
                if (item.isNumber()) m_highlights.insert(int(item.toNumber()));
        note = Store::get(StoreKeys::studyNote(m_id)).toText();
        // The note box starts open only when a non-blank note was saved.
        m_settings.noteShown = !ecma::trimmed(note).isEmpty();
    }

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    if (m_options.showTools) {
        m_toolsButton = new OutlinedButton(QStringLiteral("Reading tools"));
        m_toolsButton->setObjectName(QStringLiteral("readingToolsButton"));
        followLook(m_toolsButton, [this] { m_toolsButton->setIcon(QIcon(tintedIcon(textFormatIcon(), 18, primaryOf(this), devicePixelRatioF()))); });
        connect(m_toolsButton, &QPushButton::clicked, this, &NarratedText::showReadingTools);
        row->addWidget(m_toolsButton);
    }
    row->addStretch(1);
    m_listenButton = new TextButton(QString());
    m_listenButton->setObjectName(QStringLiteral("listenButton"));
    m_listenButton->setIconSize({20, 20});
    // Uses the same cycle as the inline icon, but listen and resume are this widget's own methods,
    // so the end reason reaches handle.
    connect(m_listenButton, &QPushButton::clicked, this, [this] {
        switch (m_playback->state()) {
        case ListenPlayback::State::Idle: ListenPlayback::detach(listen()); break;
        case ListenPlayback::State::Playing: m_playback->pause(m_id); break;
        case ListenPlayback::State::Paused: ListenPlayback::detach(resume()); break;
        }
    });
    row->addWidget(m_listenButton);
    m_restartButton = new IconButton(QStringLiteral(":/icons/replay.svg"), QStringLiteral("Restart"));
    m_restartButton->setObjectName(QStringLiteral("restartButton"));
    connect(m_restartButton, &QToolButton::clicked, this, [this] { ListenPlayback::detach(restart()); });
    row->addWidget(m_restartButton);
    layout->addLayout(row);

    if (m_options.showTools) {
        m_hint = new QLabel;
        m_hint->setObjectName(QStringLiteral("readingHint"));
        m_hint->setTextFormat(Qt::PlainText);
        m_hint->setWordWrap(true);
        layout->addWidget(m_hint);
    }

    // The view holds plain text only and all styling is laid on later as character formats, so
    // offsets in the document and in m_text stay the same.
    m_view = new ReadAlongTextView;
    m_view->document()->setPlainText(m_text);
    connect(m_view, &ReadAlongTextView::tapped, this, &NarratedText::tap);
    layout->addWidget(m_view);

    if (m_options.studyMode) {
        m_noteBox = new QWidget;
        auto *noteLayout = new QVBoxLayout(m_noteBox);
        noteLayout->setContentsMargins(0, 8, 0, 0);
        auto *labelRow = new QHBoxLayout;
        auto *icon = new QLabel;
        const int iconSize = fontMetrics().height();
        icon->setPixmap(tintedIcon(editNoteIcon(), iconSize, palette().color(QPalette::WindowText), devicePixelRatioF()));
        labelRow->addWidget(icon);
        auto *label = new QLabel(QStringLiteral("My lesson note"));
        labelRow->addWidget(label, 1);
        noteLayout->addLayout(labelRow);
        m_note = new QPlainTextEdit;
        m_note->setObjectName(QStringLiteral("lessonNote"));
        m_note->setPlaceholderText(QStringLiteral("Write a reminder, question, or idea in your own words…"));
        m_note->setPlainText(note);
        const int line = m_note->fontMetrics().lineSpacing();
        const int frame = 2 * (m_note->frameWidth() + int(m_note->document()->documentMargin()));
        m_note->setMinimumHeight(2 * line + frame);
        m_note->setMaximumHeight(5 * line + frame);
        label->setBuddy(m_note);
        // Every edit writes the whole note to the Store under this text's id.
        connect(m_note, &QPlainTextEdit::textChanged, this, [this] { Store::put(StoreKeys::studyNote(m_id), m_note->toPlainText()); });
        noteLayout->addWidget(m_note);
        layout->addWidget(m_noteBox);
    }

    // A state change both relabels the buttons and repaints, because the spoken range is shown
    // only while the state is not Idle.
    connect(m_playback, &ListenPlayback::stateChanged, this, [this] {
        showPlayState();
        refresh();
    });
    connect(&NarrationService::progress(), &NarrationNotifierBase::changed, this, &NarratedText::refresh);
    findTerms();
    followLook(this, [this] {
        showPlayState();
        // The text's colours are kept in its document: set again once the new look has reached this widget.
        QTimer::singleShot(0, this, &NarratedText::refresh);
    });
    setReadingSettings(m_settings);
    refresh();
}

// Joins the non-blank key terms, regex-escaped, into one case-insensitive alternation bounded by
// word edges, and records each match's start and end in m_terms. For example, the term "ion"
// matches in "an ion." but not inside "lion", because each edge needs a change between a word
// character and a non-word character or the text's end.
void NarratedText::findTerms()
{
    m_terms.clear();
    QStringList alternatives;
    for (const QString &term : m_options.keyTerms)
        if (!ecma::trimmed(term).isEmpty()) alternatives << QRegularExpression::escape(term);
    if (alternatives.isEmpty() || m_text.isEmpty()) return;
    const QRegularExpression pattern(kWordBoundary + QLatin1Char('(') + alternatives.join(QLatin1Char('|')) + QLatin1Char(')') + kWordBoundary,
                                     QRegularExpression::CaseInsensitiveOption);
    for (auto it = pattern.globalMatch(m_text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (match.capturedLength() > 0) m_terms.append({int(match.capturedStart()), int(match.capturedEnd())});
    }
    // Terms are made clickable in the view only when a tap handler exists.
    if (m_options.onTermTap) m_view->setClickableRanges(m_terms);
}

// Each level above 0 adds 20% to the size, so level 2 scales a 12 pt font by 1.4 to 16.8 pt. A
// pixel-sized font is rounded to whole pixels. A font with no size starts from 14 px, so level 1
// gives 16.8, rounded to 17 px.
QFont NarratedText::effectiveFont() const
{
    QFont font = m_options.style.value_or(this->font());
    if (m_settings.textSizeLevel >= 1) {
        const double factor = 1 + 0.2 * m_settings.textSizeLevel;
        if (font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * factor);
        else
            font.setPixelSize(int(std::round((font.pixelSize() > 0 ? font.pixelSize() : kBaseSizeWithoutStyle) * factor)));
    }
    if (m_settings.widerSpacing) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
        font.setWordSpacing(3.0);
    }
    return font;
}

// Clamps the size level, pushes each setting to its widget and repaints. readingSettingsChanged
// fires only when something differed, so a write that changes nothing does not make the tools
// sheet resync.
void NarratedText::setReadingSettings(const ReadingSettings &settings)
{
    ReadingSettings next = settings;
    next.textSizeLevel = std::clamp(next.textSizeLevel, 0, kMaxTextSizeLevel);
    const bool rulerSwitched = next.readingRuler != m_settings.readingRuler;
    const bool changed = !(next == m_settings);
    m_settings = next;
    if (m_hint)
        m_hint->setText(m_settings.highlightMode ? QStringLiteral("Highlight mode: tap paragraphs to mark or unmark them.")
                                                 : QStringLiteral("Tap any paragraph to hear just that paragraph."));
    // The warm background needs the tools to be shown, even when the setting is on.
    m_view->setWarmBackground(m_options.showTools && m_settings.warmBackground);
    m_view->setRulerVisible(m_settings.readingRuler);
    // Switching the ruler on or off puts it back at the top.
    if (rulerSwitched) m_view->setRulerTop(0);
    if (m_noteBox) m_noteBox->setVisible(m_settings.noteShown);
    refresh();
    if (changed) emit readingSettingsChanged();
}

// Returns the paragraph starts in ascending order, which is the order written to the Store.
QList<int> NarratedText::studyHighlights() const
{
    QList<int> sorted(m_highlights.begin(), m_highlights.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

// The service's progress is relative to the text it was given, and m_paragraphOffset shifts it
// back into m_text while a single paragraph plays. For example, a paragraph starting at 40 with
// progress 3..8 gives 43..48. Progress for another id is ignored, as is a negative start, an empty
// or reversed range, or an end past m_text's length.
std::optional<std::pair<int, int>> NarratedText::spokenRange() const
{
    const auto &progress = NarrationService::progress().value();
    if (m_playback->state() == ListenPlayback::State::Idle || !progress || progress->id != m_id) return std::nullopt;
    if (progress->start < 0 || progress->start >= progress->end || progress->end > m_text.size()) return std::nullopt;
    return std::pair{progress->start + m_paragraphOffset, progress->end + m_paragraphOffset};
}

// Rebuilds all formatting from scratch inside one edit block: block spacing, then base font and
// ink, study paragraphs, key terms and finally the spoken range. Each later layer is merged over
// the earlier ones.
void NarratedText::refresh()
{
    QTextDocument *document = m_view->document();
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    // A proportional height of 185 gives the relaxed spacing. When the setting is off, the empty
    // block format resets the spacing.
    if (m_settings.relaxedSpacing) block.setLineHeight(185, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    // Inks by what lies behind them: the look's own on the page, and on a fixed fill (the warm box, a marked
    // paragraph, the spoken word) one that reads on that fill in either look.
    const std::optional<QColor> box = m_view->warmBackground() ? std::optional(palette::colour(ReadAlongTextView::kWarmFill)) : std::nullopt;
    const auto textInk = [this](const std::optional<QColor> &fill) { return fill ? inkOn(*fill) : palette().color(QPalette::Text); };
    const auto termInk = [this](const std::optional<QColor> &fill) { return fill ? inkOn(*fill, primaryOnLight()) : primaryOf(this); };
    QTextCharFormat base;
    base.setFont(effectiveFont());
    base.setForeground(textInk(box));
    cursor.setCharFormat(base);

    auto apply = [&](int start, int end, const QTextCharFormat &format) {
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(format);
    };
    QList<std::pair<int, int>> studied;
    const QColor studyFill = palette::colour(kStudyBackground);
    QTextCharFormat study;
    study.setBackground(studyFill);
    study.setForeground(textInk(studyFill));
    // Starts outside the text are skipped, and each marked start covers the text up to the next
    // paragraph break.
    for (int start : m_highlights)
        if (start >= 0 && start < m_text.size()) {
            studied.append({start, paragraphEndFrom(m_text, start)});
            apply(start, studied.last().second, study);
        }
    // A term lies inside one paragraph, so it is marked whole or not at all.
    const auto inStudied = [&studied](int at) {
        return std::any_of(studied.cbegin(), studied.cend(), [at](const auto &range) { return at >= range.first && at < range.second; });
    };
    QTextCharFormat term;
    term.setFontWeight(QFont::ExtraBold);
    // A term inside a studied paragraph gets an ink for the study fill; elsewhere the warm box or
    // the page decides its ink.
    for (const auto &[start, end] : m_terms) {
        term.setForeground(termInk(inStudied(start) ? std::optional(studyFill) : box));
        apply(start, end, term);
    }
    const auto spoken = spokenRange();
    // The spoken range turns bold on its own fill. Only the part of a term that overlaps the range
    // is re-inked, so a half-spoken term keeps its earlier ink outside the range.
    if (spoken) {
        const QColor spokenFill = palette::colour(kSpokenBackground);
        QTextCharFormat format;
        format.setBackground(spokenFill);
        format.setFontWeight(QFont::ExtraBold);
        format.setForeground(textInk(spokenFill));
        apply(spoken->first, spoken->second, format);
        QTextCharFormat spokenTerm;
        spokenTerm.setForeground(termInk(spokenFill));
        for (const auto &[start, end] : m_terms)
            if (start < spoken->second && end > spoken->first) apply(std::max(start, spoken->first), std::min(end, spoken->second), spokenTerm);
    }
    cursor.endEditBlock();
    m_view->update();
    // The ruler follows only while something is being spoken and the ruler is on.
    if (spoken && m_settings.readingRuler) followWithRuler(spoken->first);
}

// Places the ruler at the top of the line holding offset, clamped so the whole ruler stays inside
// the view. Moves of less than one pixel are ignored.
void NarratedText::followWithRuler(int offset)
{
    const double top = std::clamp(m_view->lineTopOf(offset), 0.0, std::max(0.0, double(m_view->height() - ReadAlongTextView::kRulerHeight)));
    if (std::abs(top - m_view->rulerTop()) >= 1) m_view->setRulerTop(top);
}

void NarratedText::showPlayState()
{
    const ListenPlayback::Face face = ListenPlayback::faceOf(m_playback->state());
    m_listenButton->setText(face.label);
    m_listenButton->setIcon(QIcon(tintedIcon(QIcon(face.icon), 20, primaryOf(this), devicePixelRatioF())));
    // Restart is shown only while the text is playing or paused.
    m_restartButton->setVisible(m_playback->state() != ListenPlayback::State::Idle);
}

// Resets the offset and the whole-text flag before playing, so progress maps straight onto m_text
// and a full completion counts as fully listened.
QCoro::Task<> NarratedText::listen()
{
    QPointer<NarratedText> self(this);
    m_paragraphOffset = 0;
    m_wholeText = true;
    const auto reason = co_await m_playback->play(m_id, m_text);
    if (self) handle(reason);
}

QCoro::Task<> NarratedText::resume()
{
    QPointer<NarratedText> self(this);
    const auto reason = co_await m_playback->resume(m_id);
    if (self) handle(reason);
}

// Stops the service before listen starts a fresh call. The fresh call's newer token turns the
// stopped call's late return into nullopt.
QCoro::Task<> NarratedText::restart()
{
    NarrationService::stop();
    co_await listen();
}

// Only a completed reading of the whole text calls onFullyListened; a finished single paragraph
// does not.
void NarratedText::handle(std::optional<NarrationEndReason> reason)
{
    // nullopt: the panel is gone or a later call took over.
    if (reason == NarrationEndReason::Completed && m_wholeText && m_options.onFullyListened) m_options.onFullyListened();
}

// A tap on a key term sends the term's text to onTermTap and stops there. Otherwise, when the
// tools are shown, the tap either toggles the paragraph's highlight or reads that paragraph aloud.
void NarratedText::tap(int offset, bool onText)
{
    for (const auto &[start, end] : m_terms) {
        if (onText && m_options.onTermTap && offset >= start && offset < end) {
            m_options.onTermTap(m_text.mid(start, end - start));
            return;
        }
    }
    if (!m_options.showTools) return;
    if (m_settings.highlightMode)
        toggleHighlightAt(offset);
    else
        ListenPlayback::detach(playParagraphAt(offset));
}

// Highlights are keyed by paragraph start, so any tap inside a paragraph toggles the same entry.
// Outside study mode the marks live only in memory.
void NarratedText::toggleHighlightAt(int offset)
{
    const int start = paragraphStartAt(m_text, offset);
    if (!m_highlights.remove(start)) m_highlights.insert(start);
    refresh();
    if (!m_options.studyMode) return;
    QList<qint64> sorted;
    for (int value : studyHighlights()) sorted << value;
    Store::put(StoreKeys::studyHighlights(m_id), Value(sorted));
}

// Skips leading whitespace so m_paragraphOffset lands on the first spoken character; a blank
// paragraph plays nothing. For example, in "ab\n\n  cd" a tap at 6 finds start 4, steps to 6, and
// speaks "cd" with offset 6.
QCoro::Task<> NarratedText::playParagraphAt(int offset)
{
    const int end = paragraphEndFrom(m_text, offset);
    int first = paragraphStartAt(m_text, offset);
    while (first < end && ecma::isSpace(m_text.at(first))) ++first;
    const QString paragraph = ecma::trimmed(m_text.mid(first, end - first));
    if (paragraph.isEmpty()) co_return;
    QPointer<NarratedText> self(this);
    m_paragraphOffset = first;
    m_wholeText = false;
    const auto reason = co_await m_playback->play(m_id, paragraph);
    if (self) handle(reason);
}

// Does nothing when no navigator is found above this widget. Otherwise the panel is handed to a
// bottom sheet that is not awaited.
void NarratedText::showReadingTools()
{
    Navigator *navigator = Navigator::of(this);
    if (!navigator) return;
    // Taller than the default sheet once study mode adds its switches.
    runWithoutWaiting(navigator->showBottomSheet(new ReadingToolsPanel(this), {.showDragHandle = true, .isScrollControlled = true}));
}
