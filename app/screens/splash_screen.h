#pragma once
// The student's welcome page: greets a returning student, or lets a new one type a name or sign in, then
// stores the name as the current student and enters the app.

#include <QCoroTask>
#include <QWidget>

class AuthFormField;
class AuthSplitCard;
class QLabel;
class QPushButton;

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWideMinHeight = 560;
    static constexpr double kNarrowBrandMinHeight = 150;
    static constexpr char kFallbackName[] = "Student";

    enum class Mode { Choosing, EnteringName, Returning };

    explicit SplashScreen(QWidget *parent = nullptr);
    Mode mode() const { return m_mode; }
    AuthSplitCard *card() const { return m_card; }
    AuthFormField *nameField() const { return m_name; }

private:
    QWidget *buildForm();
    QWidget *buildChoosing();
    QWidget *buildEnteringName();
    QWidget *buildReturning();
    void setMode(Mode mode);
    void continueWithName();
    void switchStudent();
    QCoro::Task<> signIn();
    void enterApp(const QString &name);

    Mode m_mode = Mode::Choosing;
    AuthSplitCard *m_card = nullptr;
    AuthFormField *m_name = nullptr;
    QWidget *m_columns[3] = {nullptr, nullptr, nullptr};
    QLabel *m_returningHeading = nullptr;
    QPushButton *m_saveProgress = nullptr;
    QString m_returningName;
};
