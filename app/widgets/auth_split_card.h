#pragma once
// The two-panel card of the first-run and sign-in pages: a brand panel cut by a wave beside (wide) or
// above (narrow) a form panel, centred on a dark-blue page that scrolls when the card is taller than it.

#include "theme/palette.h"
#include <QMargins>
#include <QPainterPath>
#include <QPointer>
#include <QWidget>
#include <functional>

class QPainter;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SplitCardFrame;

// The brand side: the brand gradient inside the card's wave. The wave inset is kept free of content on
// the wave's edge (right when wide, bottom when compact).
class AuthBrandPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb kGradientStart = palette::kIndigo;
    static constexpr QRgb kGradientEnd = palette::kIndigoLight;

    AuthBrandPanel(bool compact, double waveInset, QWidget *parent = nullptr);
    bool isCompact() const { return m_compact; }
    double waveInset() const { return m_waveInset; }
    void setWaveInset(double inset);
    // The content's own spacing; the wave inset is added on the wave's edge.
    void setContentSpacing(const QMargins &spacing);
    QVBoxLayout *contentLayout() const { return m_content; }

    // The waves' outlines in a panel of this size.
    static QPainterPath rightEdgeWave(const QSizeF &size);
    static QPainterPath bottomEdgeWave(const QSizeF &size);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void applyMargins();
    bool m_compact;
    double m_waveInset;
    QMargins m_spacing;
    QVBoxLayout *m_content = nullptr;
};

class AuthSplitCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideMinWidth = 640;
    static constexpr int kMaxCardWidth = 980;
    static constexpr int kPageSpacing = 20;
    static constexpr int kCornerRadius = 28;
    static constexpr double kBrandShare = 0.42;
    static constexpr double kWaveShare = 0.2;
    static constexpr QMargins kWideFormInsets{44, 48, 44, 32};
    static constexpr QMargins kNarrowFormInsets{20, 28, 20, 24};
    static constexpr QRgb kPageGradient[3] = {palette::kMidnightIndigo, palette::kDeepIndigo, palette::kDuskIndigo};

    using BrandBuilder = std::function<AuthBrandPanel *(bool compact, double waveInset)>;
    // Made once: the form keeps its state when the card switches between its layouts.
    using FormBuilder = std::function<QWidget *()>;

    struct Options {
        BrandBuilder brandBuilder;
        FormBuilder formBuilder;
        std::function<void()> onBack;   // a back button shows only when set
        double wideMinHeight = 0;
        double narrowBrandMinHeight = 0;
    };

    explicit AuthSplitCard(Options options, QWidget *parent = nullptr);
    // Makes the card the whole of a page.
    static AuthSplitCard *fillPage(QWidget *page, Options options);

    bool isWide() const;
    QWidget *card() const;
    // The panels of the layout in use.
    AuthBrandPanel *brandPanel() const;
    QWidget *formPanel() const;
    QWidget *form() const { return m_form; }
    QToolButton *backButton() const { return m_back; }

    static bool isWideAt(double cardWidth) { return cardWidth >= kWideMinWidth; }
    static double waveInsetFor(double cardWidth, double narrowBrandMinHeight);
    // The card's shadow, for a card at `card` whose inside (all but its outermost pixels) is opaque: faint
    // black rings spreading around it, dropped below it.
    static void paintShadow(QPainter &painter, const QRect &card);
    static constexpr int kShadowRings = 24;
    static constexpr int kShadowDrop = 12;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend class SplitCardFrame;
    void arrange();
    Options m_options;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_host = nullptr;
    SplitCardFrame *m_frame = nullptr;
    QWidget *m_form = nullptr;
    QToolButton *m_back = nullptr;
};
