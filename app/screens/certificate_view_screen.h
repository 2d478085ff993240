#pragma once
// One certificate full size in the student's chosen style, with Download (a PNG in Downloads) and Share
// (a PNG with a line of text to the system's share).

#include <QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include "widgets/certificate_card.h"
class ExportActions;
class QVBoxLayout;

class CertificateViewScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr double kExportRatio = 3.0;
    static constexpr int kMargin = 4;

    CertificateViewScreen(const QString &studentName, const QString &subject, const QDateTime &earnedAt, const QString &certificateId,
                          const QString &kind, QWidget *parent = nullptr);

    // "Korvani_<subject>_<id>.png", each part reduced to letters, digits (and the id's hyphens).
    static QString fileName(const QString &subject, const QString &certificateId);
    static QString shareText(const QString &kind, const QString &subject, const QString &certificateId);

    QCoro::Task<> download();
    QCoro::Task<> share();
    bool isSaving() const;
    bool isSharing() const;

    // The card and its white margin: what a picture is made of.
    QWidget *captureArea() const { return m_capture; }
    CertificateCard *card() const { return m_card; }
    ExportActions *actions() const { return m_actions; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuildCard();

    QString m_student;
    QString m_subject;
    QDateTime m_earnedAt;
    QString m_id;
    QString m_kind;

    QWidget *m_capture = nullptr;
    QVBoxLayout *m_captureLayout = nullptr;
    QPointer<CertificateCard> m_card;
    ExportActions *m_actions = nullptr;
};
