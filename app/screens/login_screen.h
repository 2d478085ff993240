#pragma once
// Signing in to an account or creating one, with a password-reset sheet. A sign-in also stores the
// student's name, registers the device, restores the student's progress and re-sends pending results
// before the page closes with true; Back closes it with nothing.

#include <QCoroTask>
#include <QWidget>

class AuthFormField;
class AuthSplitCard;
class QAction;
class QLabel;
class QPushButton;

class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWideMinHeight = 560;
    static constexpr double kNarrowBrandMinHeight = 170;
    static constexpr int kMinPasswordLength = 6;
    // Deployment setting: the address the service's reset mails come from.
    static constexpr char kResetSenderSetting[] = "KORVANI_AUTH_RESET_SENDER";

    explicit LoginScreen(const QString &message, QWidget *parent = nullptr);

    bool isRegisterMode() const { return m_register; }
    bool isBusy() const { return m_busy; }
    QString error() const;
    AuthSplitCard *card() const { return m_card; }
    static QString resetSenderAddress();

private:
    QWidget *buildForm(const QString &message);
    void addRevealToggle(AuthFormField *field);
    void applyMode();
    bool validate();
    QCoro::Task<> submit();
    void toggleRegister();
    QCoro::Task<> forgotPassword();
    QCoro::Task<bool> askToRestoreInto(QString student);
    void setBusy(bool busy);
    void setError(const QString &error);

    AuthSplitCard *m_card = nullptr;
    QLabel *m_title = nullptr;
    AuthFormField *m_name = nullptr;
    AuthFormField *m_email = nullptr;
    AuthFormField *m_password = nullptr;
    AuthFormField *m_confirm = nullptr;
    QPushButton *m_forgot = nullptr;
    QLabel *m_errorBox = nullptr;
    QPushButton *m_submit = nullptr;
    QWidget *m_submitRing = nullptr;
    QPushButton *m_toggle = nullptr;
    bool m_register = false;
    bool m_busy = false;
};
