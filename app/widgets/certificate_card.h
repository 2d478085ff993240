#pragma once
// A certificate as it is printed: landscape paper in a certificate style's colour and seal, the student,
// the subject, the date and the identifier with its verify address (only when a backend is configured).
// A locked card is the faded preview of one still to earn. Drawn, not laid out, so a picture of it is
// sharp at any pixel ratio.

#include "theme/palette.h"
#include "services/certificate_service.h"

#include <QDateTime>
#include <QFont>
#include <QWidget>

// A font for drawn pictures at a fixed pixel size, apart from the user's text scale: a picture's layout
// never moves.
QFont pictureFont(double size, int weight, double letterSpacing = 0);

class CertificateCard : public QWidget {
    Q_OBJECT
public:
    static constexpr double kAspect = 1.4;        // width to height
    static constexpr QRgb kPaper = palette::kPaper;
    static constexpr QRgb kNameColour = palette::kIndigo;

    CertificateCard(const QString &studentName, const QString &subject, const QDateTime &earnedAt, const QString &certificateId,
                    const CertificateCosmetic &style, const QString &kind, bool locked, QWidget *parent = nullptr);

    // What the card prints, top to bottom (the locked pill last when locked; no verify line without a backend).
    QStringList lines() const;
    const CertificateCosmetic &style() const { return m_style; }
    bool isLocked() const { return m_locked; }

    // "5 March 2026".
    static QString dateLine(const QDate &date);
    // "Verify at <backend host and path>/verify/<id>"; empty while no backend is configured.
    static QString verifyLine(const QString &certificateId);
    static QString iconName(CertificateIcon icon);
    static QString lockedText() { return QStringLiteral("Locked — keep going!"); }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_student;
    QString m_subject;
    QDateTime m_earnedAt;
    QString m_id;
    CertificateCosmetic m_style;
    QString m_kind;
    bool m_locked;
};
