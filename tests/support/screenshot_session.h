#pragma once
// What every screenshot helper sets up before its first page: the application, the output folder named by
// its one argument, animations off, an in-memory credential store and text at its platform size; and each
// start of the app in one look on a store of its own.

#include "main.h"
#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "support/temp_store.h"

#include <QApplication>
#include <QDir>
#include <QList>
#include <QSize>

class ScreenshotSession {
public:
    // Prints the usage line and is not ready when the folder is missing.
    ScreenshotSession(int &argc, char **argv, const char *helper);
    bool ready() const { return m_ready; }
    const QDir &out() const { return m_out; }

private:
    QApplication m_application;
    QDir m_out;
    MotionSetting m_still{true};
    FakeSecureStorage m_credentials;   // pictures never touch the user's own sign-in
    bool m_ready = false;
};

// A look to picture pages in, chosen before start-up as the user's stored choice would be.
struct ScreenshotLook {
    bool dark = false;
    double fontScale = 1.0;
    // Ends every picture's name: "light", "dark", "light_xl", "dark_xl".
    QString suffix() const;
    // Light, then dark, each at the given text sizes in turn.
    static QList<ScreenshotLook> each(const QList<double> &fontScales = {1.0});
};

// The app started afresh in a look, on a store of its own in a temporary folder, its window shown at
// `size` (at its own size when none is given).
class ScreenshotRun {
public:
    explicit ScreenshotRun(const ScreenshotLook &look, QSize size = {});
    // Null when the start-up failed; it says why on the console.
    KorvaniApp *app() const { return m_startup.window.get(); }
    // A fresh root view on the same store, in place of the first.
    KorvaniApp *startAgain(QSize size = {});

private:
    KorvaniApp *start(QSize size);

    TempStore m_store;
    Startup m_startup;
};
