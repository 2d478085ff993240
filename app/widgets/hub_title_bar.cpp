/*
 * Paints the pinned title bar holding the app title and the profile button. paintEvent first draws
 * the greeting card's gradient at the position the card occupies relative to the bar, then lays
 * indigo over it with the opacity last given to setSolidity. The bar therefore matches the
 * greeting while the page is at the top and turns solid as callers raise the solidity.
 */
#include "widgets/hub_title_bar.h"

#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/labels.h"
#include "ui/widget_key.h"
#include "widgets/hub_greeting_card.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

HubTitleBar::HubTitleBar(const QString &student, ProfileMenuRoutes routes, WidgetKey *profileKey, const QWidget *greeting, QWidget *parent)
    : QWidget(parent), m_greeting(greeting)
{
    setObjectName(QStringLiteral("hubTitleBar"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(20, 0, 12, 0);
    auto *title = plainLabel(QStringLiteral("Korvani Learn"), this, TextStyle::TitleLarge, false);
    title->setObjectName(QStringLiteral("hubTitle"));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(palette::css(palette::kWhite)));
    row->addWidget(title);
    row->addStretch(1);
    auto *profile = new StudentProfileButton(student, std::move(routes), this);
    attachKey(profileKey, profile);
    row->addWidget(profile);
}

void HubTitleBar::setSolidity(double solidity)
{
    m_solidity = solidity;
    update();
}

void HubTitleBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    if (m_greeting) {
        // The offset between the two widgets in window coordinates: once the greeting has scrolled
        // up 100 pixels past the bar's top, it lies at y = -100, and the bar paints the matching
        // slice of the gradient.
        const QPoint at = m_greeting->mapTo(window(), QPoint()) - mapTo(window(), QPoint());
        GreetingCard::paintBackground(p, QRectF(at, m_greeting->size()));
    }
    QColor fill = palette::colour(palette::kIndigo);
    // m_greeting is a QPointer, so it is null once the card is destroyed. With no greeting, the
    // indigo is fully opaque whatever the solidity.
    fill = withAlpha(fill, m_greeting ? m_solidity : 1.0);
    p.fillRect(rect(), fill);
}
