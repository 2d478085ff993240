#pragma once
// Where the backend lives, and the test that a base address is a real one.

#include <QString>
#include <QUrl>

class ApiConfig {
public:
    // The built-in base address is a placeholder until a deployment sets its own.
    static constexpr char kDefaultBaseUrl[] = "https://YOUR-LARAVEL-APP.example.com";
    static constexpr char kPlaceholder[] = "YOUR-LARAVEL-APP";
    // Environment setting that overrides the built-in address (deployments and tests).
    static constexpr char kBaseUrlSetting[] = "KORVANI_API_BASE_URL";

    static QString baseUrl();
    static QUrl endpoint(const QString &path);
    static bool isConfigured();

    static void setBaseUrlForTesting(const QString &baseUrl);
    static void resetForTesting();
};
