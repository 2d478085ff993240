#pragma once
// Asks once whether the app is used by a student or a teacher, then replaces itself with that role's page.

#include <QWidget>

class AuthSplitCard;

class RoleChoiceScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWideMinHeight = 600;
    static constexpr double kNarrowBrandMinHeight = 200;

    explicit RoleChoiceScreen(QWidget *parent = nullptr);
    AuthSplitCard *card() const { return m_card; }

private:
    void chooseStudent();
    void chooseTeacher();
    void sayNotStored();
    void replaceWith(QWidget *page);
    AuthSplitCard *m_card = nullptr;
};
