#pragma once
// "Help & Support": points to the questions and answers and opens an e-mail to the support team in the
// system's mail program. Needs no backend.

#include <QCoroTask>
#include <QUrl>
#include <QWidget>

class HelpSupportScreen : public QWidget {
    Q_OBJECT
public:
    // The support team's mailbox, a setting of the build.
    static constexpr char kSupportEmail[] = "support@korvani-learn.example";

    explicit HelpSupportScreen(QWidget *parent = nullptr);

    // mailto:<address>?subject=<the subject, percent-encoded>
    static QUrl supportMailUrl();
    QCoro::Task<> emailSupport();
};
