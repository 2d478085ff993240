#pragma once
// The student's certificates, newest first (or a locked preview of one to earn), and the shop of
// certificate styles bought with game points. Everything is read from the store each time it shows.

#include <QCoroTask>
#include <QWidget>

class CertificateCard;
class QVBoxLayout;
struct CertificateCosmetic;

class CertificatesScreen : public QWidget {
    Q_OBJECT
public:
    explicit CertificatesScreen(const QString &studentName, QWidget *parent = nullptr);

    QString studentName() const { return m_student; }
    // Builds the list again from the store.
    void rebuild();
    QList<CertificateCard *> cards() const;
    // The style's tile, found by the style id.
    QWidget *styleTile(const QString &id) const;

    QCoro::Task<> equip(QString id);
    QCoro::Task<> unlock(QString id);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *styleTileFor(const CertificateCosmetic &style, bool equipped, bool owned);

    QString m_student;
    QVBoxLayout *m_list = nullptr;
};
