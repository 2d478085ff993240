/*
 * Builds the learning preferences page from tiles. Each tile's click writes its setting through
 * the matching service, and most then call refresh(), so the tiles read back what is stored rather
 * than keeping their own state. build() is handed to buildFollowingLook with the content layout,
 * and it ends by calling refresh(). The constructor also connects two notifiers to refresh(), so a
 * font scale or off-screen narration change made from anywhere updates the tiles here.
 */
#include "screens/settings_screen.h"

#include "screens/notification_settings_screen.h"
#include "services/narration_service.h"
#include "services/sound_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/theme_preferences.h"
#include "theme/typography.h"
#include "ui/async.h"
#include "ui/navigator.h"
#include "widgets/settings_tiles.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace {
QLabel *textSizeHeading(const QString &text, QWidget *parent)
{
    // Plain text format keeps a translated heading from being read as rich text; its ink comes
    // from the look's onSurfaceVariant role with bold weight added.
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(16, 12, 16, 4);
    Typography::setStyle(label, TextStyle::LabelLarge);
    inkFromLook(label, &ColorScheme::onSurfaceVariant, QStringLiteral("font-weight: 700;"));
    return label;
}
} // namespace

const QList<std::pair<QString, double>> &SettingsScreen::textSizes()
{
    // The order here is the order of the radio rows. textSizeFor compares scales exactly, so a
    // scale selects a row only when it is one of these four values.
    static const QList<std::pair<QString, double>> sizes = {
        {QStringLiteral("Small"), 0.9}, {QStringLiteral("Default"), 1.0}, {QStringLiteral("Large"), 1.15}, {QStringLiteral("Extra large"), 1.3}};
    return sizes;
}

QString SettingsScreen::textSizeFor(double scale)
{
    // The size rows in build() set exactly these values, so an exact double match finds them: 1.15
    // gives "Large", while an unlisted scale such as 1.2 matches none and falls to "Default".
    for (const auto &[label, value] : textSizes())
        if (value == scale) return label;
    return QStringLiteral("Default");
}

SettingsScreen::SettingsScreen(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsScreen"));
    QVBoxLayout *column = settingsPage(this, tr("Learning preferences"));
    buildFollowingLook(this, column, [this](QVBoxLayout *content) { build(content); });
    // The stretch after the sections keeps them packed at the top when the page is taller than its
    // content.
    column->addStretch(1);
    // These keep the tiles current when the text size or off-screen narration changes elsewhere,
    // not only through this page's own clicks.
    connect(&fontScaleNotifier(), &FontScaleNotifier::changed, this, &SettingsScreen::refresh);
    connect(&NarrationService::continueOffscreenNotifier(), &NarrationNotifierBase::changed, this, &SettingsScreen::refresh);
}

void SettingsScreen::build(QVBoxLayout *content)
{
    using Trailing = SettingsTile::Trailing;
    m_dark = new SettingsTile(QString(), tr("Dark mode"), tr("Use darker surfaces in low light"), Trailing::Switch);
    connect(m_dark, &QAbstractButton::clicked, this, [] { toggleThemeMode(); });
    QList<QWidget *> appearance{m_dark};
    auto *sizeHeading = textSizeHeading(tr("App text size"), this);
    appearance.append(sizeHeading);
    // Emptied first, so a second run of build() keeps no rows from an earlier one.
    m_sizes.clear();
    for (const auto &[label, scale] : textSizes()) {
        auto *row = new SettingsTile(QString(), label, QString(), Trailing::Radio);
        // Each row captures its own scale by value: a click on the "Large" row sets 1.15.
        connect(row, &QAbstractButton::clicked, this, [scale] { setFontScale(scale); });
        m_sizes.append({row, scale});
        appearance.append(row);
    }
    content->addWidget(settingsSection(tr("Appearance and reading"), tr("Make the app comfortable to see and read."), appearance, false, this));
    content->addSpacing(22);

    m_sound = new SettingsTile(QStringLiteral(":/icons/volume.svg"), tr("Sound effects"), tr("Answer, reward and achievement sounds"),
                               Trailing::Switch);
    // The new value is the opposite of what the switch shows, which refresh() keeps equal to the
    // stored setting. The save runs without waiting, so the click returns at once.
    connect(m_sound, &QAbstractButton::clicked, this, [this] { runWithoutWaiting(setSoundEffects(!m_sound->value())); });
    m_dovrel = new SettingsTile(QStringLiteral(":/icons/man.svg"), QStringLiteral("Dovrel"), tr("Male narrator"), Trailing::Radio);
    connect(m_dovrel, &QAbstractButton::clicked, this, [this] { setVoice(NarratorVoice::Dovrel); });
    m_mireb = new SettingsTile(QStringLiteral(":/icons/woman.svg"), QStringLiteral("Mireb"), tr("Female narrator"), Trailing::Radio);
    connect(m_mireb, &QAbstractButton::clicked, this, [this] { setVoice(NarratorVoice::Mireb); });
    m_continue = new SettingsTile(QStringLiteral(":/icons/headphones.svg"), tr("Continue narration off-screen"),
                                  tr("Keep reading aloud when you leave a lesson or minimise the app"), Trailing::Switch);
    connect(m_continue, &QAbstractButton::clicked, this, [this] { NarrationService::setContinueOffscreen(!m_continue->value()); });
    content->addWidget(settingsSection(tr("Sound and narration"), tr("Choose how lessons sound and respond."),
                                       {m_sound, m_dovrel, m_mireb, m_continue}, false, this));
    content->addSpacing(22);

    auto *reminders = new SettingsTile(QStringLiteral(":/icons/bell.svg"), tr("Study reminders"), tr("Choose your daily reminder times"),
                                       Trailing::Chevron);
    connect(reminders, &QAbstractButton::clicked, this, [this] {
        // With no navigator above this page, the click does nothing.
        if (Navigator *navigator = Navigator::of(this)) runWithoutWaiting(navigator->push(new NotificationSettingsScreen));
    });
    content->addWidget(settingsSection(tr("Study routine"), tr("Build a consistent learning habit."), {reminders}, false, this));
    refresh();
}

void SettingsScreen::refresh()
{
    const bool dark = themeModeNotifier().value() == ThemeMode::Dark;
    m_dark->setValue(dark);
    m_dark->setLeadingIcon(dark ? QStringLiteral(":/icons/moon.svg") : QStringLiteral(":/icons/sun.svg"));
    const QString size = textSizeFor(fontScaleNotifier().value());
    // Rows are matched by their text against the label that textSizeFor returns, so an unlisted
    // scale leaves the "Default" row checked.
    for (const auto &[row, scale] : std::as_const(m_sizes)) row->setValue(row->text() == size);
    m_sound->setValue(SoundService::enabled());
    const NarratorVoice voice = NarrationService::voice();
    m_dovrel->setValue(voice == NarratorVoice::Dovrel);
    m_mireb->setValue(voice == NarratorVoice::Mireb);
    m_continue->setValue(NarrationService::continueOffscreenNotifier().value());
}

QCoro::Task<> SettingsScreen::setSoundEffects(bool on)
{
    // The result is read before refresh(), and the tiles then show what the service holds, whether
    // or not the write succeeded.
    const bool saved = SoundService::setEnabled(on).ok;
    refresh();
    // A sample of what was just switched on.
    if (saved && on) runWithoutWaiting(SoundService::play(AppSound::correct));
    co_return;
}

void SettingsScreen::setVoice(NarratorVoice voice)
{
    // Both voice tiles are then set from the voice read back, so at most one of them shows as
    // chosen.
    NarrationService::setVoice(voice);
    refresh();
}
