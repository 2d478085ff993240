/*
 * Builds the help page from a heading, a short intro and two tiles: one pushes the FAQ page onto
 * the enclosing navigator, the other hands the supportMailUrl link to the system's mail program.
 * If that link cannot be opened, the screen shows a snack bar with the address so it can still be
 * copied.
 */
#include "screens/help_support_screen.h"

#include "platform/external_url.h"
#include "screens/faq_screen.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "widgets/settings_tiles.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
// Wraps one tile in a settings section whose two text arguments are empty, so each tile stands in
// a group of its own.
QWidget *singleRowCard(SettingsTile *tile, QWidget *parent)
{
    return settingsSection(QString(), QString(), {tile}, false, parent);
}
} // namespace

HelpSupportScreen::HelpSupportScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("helpSupportScreen"));
    const ColorScheme &scheme = viewScheme();
    QVBoxLayout *column = settingsPage(this, tr("Help & Support"));
    column->setSpacing(12);
    QLabel *heading = plainLabel(tr("Need a hand?"), this, TextStyle::HeadlineSmall);
    inkFromLook(heading, &ColorScheme::onSurface, QStringLiteral("font-weight: 800;"));
    column->addWidget(heading);
    column->addWidget(plainLabel(tr("Check the FAQ first — most questions about offline use and joining a class are answered there instantly."), this, TextStyle::BodyLarge));
    column->addSpacing(4);

    auto *faq = new SettingsTile(QStringLiteral(":/icons/forum.svg"), tr("Frequently asked questions"), tr("Common questions, answered"),
                                 SettingsTile::Trailing::Chevron);
    connect(faq, &QAbstractButton::clicked, this, [this] {
        // Navigator::of can come back null when the screen is not under a navigator; the tap then
        // does nothing.
        if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->push(new FaqScreen));
    });
    column->addWidget(singleRowCard(faq, this));
    auto *mail = new SettingsTile(QStringLiteral(":/icons/mail.svg"), tr("Email support"), QString::fromLatin1(kSupportEmail),
                                  SettingsTile::Trailing::Chevron);
    connect(mail, &QAbstractButton::clicked, this, [this] { runWithoutWaiting(emailSupport()); });
    column->addWidget(singleRowCard(mail, this));
    column->addSpacing(4);
    QLabel *note = plainLabel(tr("Response times may vary — this is a small team, but every message is read."), this, TextStyle::BodySmall);
    inkFromLook(note, &ColorScheme::onSurfaceVariant);
    column->addWidget(note);
    column->addStretch(1);
}

QUrl HelpSupportScreen::supportMailUrl()
{
    // The subject is percent-encoded before it goes into the query, so its spaces and dash survive
    // inside the mailto link; StrictMode makes a malformed result an invalid QUrl instead of a
    // silently repaired one.
    const QString subject = QString::fromUtf8(QUrl::toPercentEncoding(QStringLiteral("Korvani Learn — support request")));
    return QUrl(QStringLiteral("mailto:%1?subject=%2").arg(QString::fromLatin1(kSupportEmail), subject), QUrl::StrictMode);
}

QCoro::Task<> HelpSupportScreen::emailSupport()
{
    QPointer<HelpSupportScreen> self(this);
    const bool opened = openExternalUrl(supportMailUrl());
    // The fallback message appears only when opening failed and the screen still exists.
    if (opened || !self) co_return;
    if (SnackBarHost *snacks = SnackBarHost::of(this))
        snacks->show(tr("Could not open an email app. Email us at ") + QString::fromLatin1(kSupportEmail));
}
