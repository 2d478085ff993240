/*
 * Shows one certificate full size above Download and Share actions. A white capture area holds the
 * card. ExportActions is given callbacks that render that area to a PNG at kExportRatio, name the
 * file and compose the share text, so download() and share() just hand over to it. The card is
 * built in the constructor and again on every show, but it is replaced only when the student's
 * active style differs from the one it already shows.
 */
#include "screens/certificate_view_screen.h"

#include "platform/picture_export.h"
#include "services/certificate_service.h"
#include "ui/app_bar.h"
#include "ui/centred_column.h"
#include "widgets/basic_track_kit.h"
#include "widgets/certificate_card.h"
#include "widgets/export_actions.h"
#include "theme/palette.h"
#include "theme/style_text.h"

#include <QScrollArea>
#include <QVBoxLayout>

namespace {

constexpr int kCertificateViewWidth = 640;

} // namespace

CertificateViewScreen::CertificateViewScreen(const QString &studentName, const QString &subject, const QDateTime &earnedAt,
                                             const QString &certificateId, const QString &kind, QWidget *parent)
    : QWidget(parent)
    , m_student(studentName)
    , m_subject(subject)
    , m_earnedAt(earnedAt)
    , m_id(certificateId)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("certificateViewScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("Your certificate"), this);
    layout->addWidget(bar);
    QVBoxLayout *list = nullptr;
    QScrollArea *scroll = basictrack::scrollingList(QMargins(20, 20, 20, 28), &list);
    scroll->setParent(this);
    bar->followScrolling(scroll);
    layout->addWidget(scroll, 1);

    auto *column = new QWidget;
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(20);
    m_capture = new QWidget(column);
    m_capture->setObjectName(QStringLiteral("certificateCapture"));
    // Without WA_StyledBackground a plain QWidget does not paint its style sheet background, and
    // the white margin would be missing from the exported picture.
    m_capture->setAttribute(Qt::WA_StyledBackground);
    m_capture->setStyleSheet(QStringLiteral("#certificateCapture { background: %1; }").arg(palette::css(palette::kWhite)));
    m_captureLayout = new QVBoxLayout(m_capture);
    m_captureLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    columnLayout->addWidget(m_capture);
    ExportActions::Picture picture;
    // These callbacks read m_capture, m_subject and m_id when invoked, so the picture shows
    // whatever card sits in the capture area at that moment.
    picture.capture = [this] { return PictureExport::renderPng(m_capture, kExportRatio); };
    picture.downloadName = [this] { return fileName(m_subject, m_id); };
    picture.shareName = picture.downloadName;
    picture.shareText = [this] { return shareText(m_kind, m_subject, m_id); };
    picture.replaceShared = true;
    // The three message prefixes, in order: a finished download, a failed download and a failed
    // share.
    m_actions = new ExportActions({QStringLiteral("Certificate downloaded to "), QStringLiteral("Could not download certificate: "),
                                   QStringLiteral("Could not share certificate: ")},
                                  std::move(picture), column);
    columnLayout->addWidget(m_actions);
    list->addWidget(centredColumn(column, kCertificateViewWidth));
    list->addStretch(1);
    rebuildCard();
}

// For subject "ICT" and id "AB-12" this gives "Korvani_ICT_AB-12.png"; only the id keeps hyphens,
// because only its call passes "-".
QString CertificateViewScreen::fileName(const QString &subject, const QString &certificateId)
{
    // The identifier may come from a restored backup: it never brings a folder part or "..".
    return QStringLiteral("Korvani_") + PictureExport::fileNamePart(subject) + QLatin1Char('_')
        + PictureExport::fileNamePart(certificateId, QStringLiteral("-")) + QStringLiteral(".png");
}

QString CertificateViewScreen::shareText(const QString &kind, const QString &subject, const QString &certificateId)
{
    const QString verb = kind == QLatin1String("mastery") ? QStringLiteral("mastered") : QStringLiteral("completed");
    return QStringLiteral("I ") + verb + QStringLiteral(" the full ") + subject + QStringLiteral(" curriculum on Korvani Learn. Certificate ID: ")
        + certificateId;
}

void CertificateViewScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming back to this screen picks up a style that was equipped elsewhere in the meantime.
    rebuildCard();
}

void CertificateViewScreen::rebuildCard()
{
    const CertificateCosmetic style = CertificateService::cosmeticFor(CertificateService::activeCosmetic(m_student));
    // The same style id means there is nothing to do, so repeated shows keep the existing card.
    if (m_card && m_card->style().id == style.id) return;
    if (m_card) {
        // The old card is hidden first so it leaves the view at once; deleteLater removes it
        // afterwards, and m_card is reassigned just below.
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = new CertificateCard(m_student, m_subject, m_earnedAt, m_id, style, m_kind, false, m_capture);
    m_captureLayout->addWidget(m_card);
}

QCoro::Task<> CertificateViewScreen::download()
{
    return m_actions->download();
}

QCoro::Task<> CertificateViewScreen::share()
{
    return m_actions->share();
}

bool CertificateViewScreen::isSaving() const
{
    return m_actions->busy() == ExportActions::Busy::Saving;
}

bool CertificateViewScreen::isSharing() const
{
    return m_actions->busy() == ExportActions::Busy::Sharing;
}
