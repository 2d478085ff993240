/*
 * Builds the gate a locked exam shows before it starts, as one column capped at 440 px and centred
 * both ways by stretches: lock icon, heading, explanation, start-code field and "Start exam"
 * button. The field and the button both run the same `begin` callback, which gets no arguments, so
 * the code is read back through `codeField()`. Nothing here checks or clears the code.
 */
#include "widgets/exam_start_gate.h"

#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/buttons.h"
#include "ui/labels.h"
#include "widgets/assessment_cards.h"
#include "widgets/exam_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

ExamStartGate::ExamStartGate(std::function<void()> begin, QWidget *parent) : QWidget(parent)
{
    setObjectName(u"startGate"_s);
    auto *outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto *inner = new QWidget;
    // The column never grows past 440 px, however wide the page gets.
    inner->setMaximumWidth(440);
    auto *column = new QVBoxLayout(inner);
    column->setSpacing(14);
    // Its indigo on the light page; a lighter shade of it where the dark page would swallow it.
    column->addWidget(givenIcon(u"lock_clock"_s, 64, QColor(assessment::kMarkIndigo), nullptr,
                                [] { return viewTheme().pageBackground(); }),
                      0, Qt::AlignHCenter);
    auto *heading = styledText(u"This exam is locked"_s, 22, QFont::Bold, &ColorScheme::onSurface);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    auto *text = wrapped(styledText(u"Your teacher will give you a code to start. Once you begin, the screen stays locked to this app until you submit."_s,
                         14, QFont::Normal, &ColorScheme::onSurfaceVariant));
    text->setAlignment(Qt::AlignHCenter);
    column->addWidget(text);
    m_code = new QLineEdit;
    m_code->setObjectName(u"startCode"_s);
    m_code->setPlaceholderText(u"START CODE"_s);
    m_code->setAlignment(Qt::AlignCenter);
    // This is only a hint to the input method; typed lower-case letters are kept as they are.
    m_code->setInputMethodHints(Qt::ImhUppercaseOnly);
    m_code->setMaxLength(64);
    // The code is drawn 1.6 times the field's normal size, so a 14 px font becomes qRound(22.4) =
    // 22 px, bold and spaced 4 px apart.
    QFont big = m_code->font();
    // The theme sizes fonts in pixels, where the point size reads as -1.
    if (big.pixelSize() > 0)
        big.setPixelSize(qRound(big.pixelSize() * 1.6));
    else
        big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setBold(true);
    big.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    m_code->setFont(big);
    // Return in the field does the same as clicking the button.
    connect(m_code, &QLineEdit::returnPressed, this, begin);
    column->addWidget(m_code);
    auto *start = examkit::iconButton<FilledButton>(u"Start exam"_s, u"play_arrow"_s, u"startExam"_s);
    connect(start, &QPushButton::clicked, this, begin);
    column->addWidget(start);
    // The side stretches are 1:4:1, so the column takes about two thirds of narrow widths until
    // its 440 px cap.
    auto *centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(inner, 4);
    centre->addStretch(1);
    outer->addLayout(centre);
    outer->addStretch(1);
}
