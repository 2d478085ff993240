// Renders the app's screens into PNG files for review: helper_screenshot <output folder>.
// Each picture comes from the real start-up on a fresh temporary store, in light and in dark.

#include "main.h"
#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "support/temp_store.h"
#include "theme/text_scale.h"
#include "theme/theme_preferences.h"
#include "ui/buttons.h"
#include "ui/card.h"
#include "ui/dialog_content.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/text_field.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

namespace {

bool save(QWidget &window, const QString &path)
{
    QApplication::processEvents();
    const bool ok = window.grab().save(path);
    std::fprintf(ok ? stdout : stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
    return ok;
}

// The kit's pieces over the first page: a card with buttons and a field, a snack bar, then a dialog.
void showKit(KorvaniApp &app)
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(32, 32, 32, 32);
    auto *card = new Card;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 20, 20, 20);
    cardLayout->addWidget(new TextField(QStringLiteral("Your name")));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(new FilledButton(QStringLiteral("Continue")));
    buttons->addWidget(new OutlinedButton(QStringLiteral("Sign in")));
    buttons->addWidget(new TextButton(QStringLiteral("Skip")));
    cardLayout->addLayout(buttons);
    layout->addWidget(card);
    layout->addStretch(1);
    app.navigator()->push(page);
    app.navigator()->snackBars()->show(QStringLiteral("Address filled in. Enter the session code, then Connect."));
    auto *dialog = new DialogContent(QStringLiteral("Signed out"), QStringLiteral("Sign in again to reconnect here."));
    dialog->addAction(QStringLiteral("OK"), DialogContent::ButtonKind::Filled, true);
    app.navigator()->showDialog(dialog);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: helper_screenshot <output folder>\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    MotionSetting still(true);
    FakeSecureStorage credentials;   // pictures never touch the user's own sign-in
    TextScale::setPlatformScaleForTesting(1.0);

    bool ok = true;
    for (const bool dark : {false, true}) {
        const QString look = dark ? QStringLiteral("dark") : QStringLiteral("light");
        TempStore store;
        resetThemePreferencesForTesting();
        if (dark) toggleThemeMode();
        Startup startup = QCoro::waitFor(startApplication());
        if (!startup.window) {
            std::fprintf(stderr, "%s\n", qPrintable(startup.error));
            return 1;
        }
        startup.window->resize(1280, 720);
        startup.window->show();
        ok &= save(*startup.window, out.filePath(QStringLiteral("root_%1.png").arg(look)));
        showKit(*startup.window);
        ok &= save(*startup.window, out.filePath(QStringLiteral("ui_kit_%1.png").arg(look)));
    }
    return ok ? 0 : 1;
}
