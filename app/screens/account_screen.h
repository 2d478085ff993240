#pragma once
// The student's account page: who uses this device, whether an account is signed in, signing out,
// deleting the account, and switching role. The home shell's fourth tab, and a page of its own.

#include "models/class_exam_models.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class QVBoxLayout;

class AccountScreen : public QWidget {
    Q_OBJECT
public:
    explicit AccountScreen(QWidget *parent = nullptr);

    // Builds the list again from the current sign-in state.
    void rebuild();
    QCoro::Task<> deleteAccount();
    QCoro::Task<> signIn();
    // After a sign-in that kept this computer's progress: the student's choice to back it up over the
    // account's saved progress.
    QCoro::Task<> replaceSavedProgress();
    void switchRole();
    // Fetches the signed-in student's classes again and shows them.
    QCoro::Task<> refreshClasses();
    QCoro::Task<> joinClass();
    bool isLoadingClasses() const { return m_classesLoading; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *identityCard();
    QWidget *dangerZone();
    QWidget *heldBackupCard();
    QWidget *switchRoleCard();
    QWidget *classesSection();
    void showClasses();
    QCoro::Task<std::optional<QString>> askPassword();

    QVBoxLayout *m_list = nullptr;
    QWidget *m_content = nullptr;
    QString m_builtFor;
    bool m_built = false;
    QList<JoinedClass> m_classes;
    bool m_classesLoading = true;
    QPointer<QWidget> m_classesSection;
};
