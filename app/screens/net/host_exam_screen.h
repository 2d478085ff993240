#pragma once
// The teacher's offline exam in three steps: download the package with a host code while there is
// internet, run the exam on the local network while the page shows the address, the session code and the
// submissions as they arrive, then upload the results. Leaving the page stops the host; while a hand-in
// waits to be stored it asks first.

#include "models/lan_models.h"
#include "services/lan_hand_ins.h"

#include <QCoroTask>
#include <QWidget>

#include <optional>

class HandInList;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

class HostExamScreen : public QWidget {
    Q_OBJECT
public:
    explicit HostExamScreen(QWidget *parent = nullptr);
    ~HostExamScreen() override;

    const std::optional<LanPackage> &package() const { return m_package; }
    QString hostCode() const { return m_hostCode; }

    QCoro::Task<> download();
    QCoro::Task<> startSession();
    QCoro::Task<> stopSession();
    QCoro::Task<> upload();
    // Asks, then makes the hand-in kept apart count for its student in place of the one that counted.
    QCoro::Task<> countInstead(LanHandIn handIn);

signals:
    // One of the steps above ran to its end.
    void stepFinished();

private:
    void buildDownloadStep();
    void buildSessionStep();
    void refreshSession();
    void refreshSubmissions();
    void refreshBusy();
    QCoro::Task<> askBeforeLeaving();
    void showSnack(const QString &text);

    QLineEdit *m_codeField = nullptr;
    bool m_downloading = false;
    bool m_uploading = false;
    bool m_starting = false;
    std::optional<LanPackage> m_package;
    QString m_hostCode;
    QStringList m_addresses;

    QVBoxLayout *m_column = nullptr;
    QPushButton *m_downloadButton = nullptr;
    QWidget *m_downloadSpinner = nullptr;
    QPushButton *m_startButton = nullptr;
    // After a stop: the hand-ins still waiting to be stored.
    QWidget *m_waitingAfterStop = nullptr;
    QLabel *m_waitingNotice = nullptr;
    HandInList *m_waitingLines = nullptr;
    QWidget *m_running = nullptr;
    QVBoxLayout *m_addressLines = nullptr;
    QLabel *m_codeLabel = nullptr;
    QLabel *m_submittedLine = nullptr;
    QLabel *m_notStoredNotice = nullptr;
    HandInList *m_submissionLines = nullptr;
    QPushButton *m_uploadButton = nullptr;
    QWidget *m_uploadSpinner = nullptr;
};
