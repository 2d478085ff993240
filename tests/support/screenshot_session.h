#pragma once
// What every screenshot helper sets up before its first page: the output folder named by its one
// argument, animations off, an in-memory credential store and text at its platform size.

#include "support/fake_secure_storage.h"
#include "support/motion.h"
#include "theme/text_scale.h"

#include <QDir>
#include <cstdio>

class ScreenshotSession {
public:
    // Prints the usage line and is not ready when the folder is missing. Needs the application first.
    ScreenshotSession(int argc, char **argv, const char *helper)
    {
        if (argc < 2) {
            std::fprintf(stderr, "usage: %s <output folder>\n", helper);
            return;
        }
        out = QDir(QString::fromLocal8Bit(argv[1]));
        QDir().mkpath(out.path());
        TextScale::setPlatformScaleForTesting(1.0);
        m_ready = true;
    }
    bool ready() const { return m_ready; }

    QDir out;

private:
    MotionSetting m_still{true};
    FakeSecureStorage m_credentials;   // pictures never touch the user's own sign-in
    bool m_ready = false;
};
