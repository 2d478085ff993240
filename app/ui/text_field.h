#pragma once
// A text field whose label sits inside it while it is empty and unfocused, and floats small above the
// text otherwise.

#include <QLineEdit>

class QAction;

class TextField : public QLineEdit {
    Q_OBJECT
public:
    explicit TextField(const QString &label = {}, QWidget *parent = nullptr);
    void setLabelText(const QString &label);
    QString labelText() const { return m_label; }
    // An example shown in the field only while it has the focus, so it never lies over the label.
    void setHintText(const QString &hint);
    QString hintText() const { return m_hint; }
    bool isLabelFloating() const;
    // A symbol in front of the text; the label then starts where the text does.
    void setLeadingIcon(const QIcon &icon);
    // The field keeps its focused border while it is where its window's typing will go, also while the window
    // does not have the keyboard (the lock screen's one field).
    void setFocusMarkedWhileInactive(bool on);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void updateMargins();
    // Where the label starts: where the text does.
    int labelLeft() const;
    QString m_label;
    QString m_hint;
    QAction *m_leadingIcon = nullptr;
    bool m_markedWhileInactive = false;
};
