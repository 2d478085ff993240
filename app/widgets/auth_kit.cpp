/*
 * Shared pieces for the first-run and sign-in pages: tinted icons, buttons filled in a brand
 * colour, headings, the brand row and a margin-free column helper. AuthFormField stacks a text
 * field over an error line that shows only while it holds text.
 */
#include "widgets/auth_kit.h"

#include "theme/current_look.h"
#include "theme/app_theme.h"
#include "theme/palette.h"
#include "theme/style_text.h"
#include "theme/typography.h"
#include "ui/text_field.h"
#include "ui/tinted_icon.h"
#include "widgets/circular_logo.h"
#include "ui/labels.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace authkit {


QIcon icon(const QString &name, const QColor &colour, int size)
{
    return tintedIconSet(name, colour, size);
}

void setFill(QPushButton *button, QRgb colour)
{
    const QColor fill = palette::colour(colour);
    // Hover lightens the fill by 12%, pressed darkens it by 10% and disabled lightens it by 35%,
    // while the label stays white in every state, including disabled.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %5; }"
                                         "QPushButton:hover { background: %2; }"
                                         "QPushButton:pressed { background: %3; }"
                                         "QPushButton:disabled { background: %4; color: %5; }")
                              .arg(fill.name(), fill.lighter(112).name(), fill.darker(110).name(),
                                   fill.lighter(135).name(), palette::css(palette::kWhite)));
}

QLabel *heading(const QString &text, QWidget *parent)
{
    QLabel *label = named(plainLabel(text, parent, TextStyle::HeadlineSmall), QStringLiteral("heading"));
    label->setStyleSheet(QStringLiteral("font-weight: 800;"));
    return label;
}

QWidget *compactBrandRow(QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(new CircularLogo(40, row));
    auto *name = plainLabel(QStringLiteral("Korvani Learn"), row);
    // The name stays on one line and takes the row's spare width beside the 40-pixel logo.
    name->setWordWrap(false);
    Typography::setStyle(name, TextStyle::TitleLarge);
    name->setStyleSheet(QStringLiteral("color: %1; font-weight: 800;").arg(palette::css(palette::kWhite)));
    layout->addWidget(name, 1);
    return row;
}

QVBoxLayout *column(QWidget *widget, int spacing)
{
    auto *layout = new QVBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}


} // namespace authkit

AuthFormField::AuthFormField(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    // The field and its error line sit 4 pixels apart with no outer margins.
    auto *layout = authkit::column(this, 4);
    m_edit = new TextField(label, this);
    m_edit->setAccessibleName(label);
    layout->addWidget(m_edit);
    m_error = plainLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("fieldError"));
    Typography::setStyle(m_error, TextStyle::BodySmall);
    inkFromLook(m_error, &ColorScheme::error, QStringLiteral("padding-left: 16px;"));
    m_error->hide();
    layout->addWidget(m_error);
}

QString AuthFormField::text() const { return m_edit->text(); }

void AuthFormField::setLeadingIcon(const QString &iconName)
{
    // The icon takes the placeholder text colour as it is at this call, so it matches the field's
    // placeholder.
    const QColor colour = palette().color(QPalette::PlaceholderText);
    m_edit->setLeadingIcon(authkit::icon(iconName, colour));
}

void AuthFormField::setError(const QString &error)
{
    m_error->setText(error);
    // An empty error hides the line again, so passing an empty string clears a shown error.
    m_error->setVisible(!error.isEmpty());
}

QString AuthFormField::error() const { return m_error->text(); }
