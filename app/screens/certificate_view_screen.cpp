#include "screens/certificate_view_screen.h"

#include "platform/picture_export.h"
#include "platform/share_service.h"
#include "services/certificate_service.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/snack_bar.h"
#include "widgets/basic_track_kit.h"
#include "widgets/certificate_card.h"
#include "widgets/export_actions.h"

#include <QCoroTimer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <chrono>

namespace {

constexpr int kMaxWidth = 760;

void tell(QWidget *page, const QString &text)
{
    if (SnackBarHost *snacks = SnackBarHost::of(page)) snacks->show(text);
}

QString reason(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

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

    auto *column = new QWidget(scroll->widget());
    column->setMaximumWidth(kMaxWidth);
    column->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(20);
    m_capture = new QWidget(column);
    m_capture->setObjectName(QStringLiteral("certificateCapture"));
    m_capture->setAttribute(Qt::WA_StyledBackground);
    m_capture->setStyleSheet(QStringLiteral("#certificateCapture { background: white; }"));
    m_captureLayout = new QVBoxLayout(m_capture);
    m_captureLayout->setContentsMargins(kMargin, kMargin, kMargin, kMargin);
    columnLayout->addWidget(m_capture);
    m_actions = new ExportActions(column);
    columnLayout->addWidget(m_actions);
    list->addWidget(column, 0, Qt::AlignHCenter);
    list->addStretch(1);
    connect(m_actions, &ExportActions::downloadRequested, this, [this] { runWithoutWaiting(download()); });
    connect(m_actions, &ExportActions::shareRequested, this, [this] { runWithoutWaiting(share()); });
    rebuildCard();
}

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
    rebuildCard();
}

void CertificateViewScreen::rebuildCard()
{
    const CertificateCosmetic style = CertificateService::cosmeticFor(CertificateService::activeCosmetic(m_student));
    if (m_card && m_card->style().id == style.id) return;
    if (m_card) {
        m_card->hide();
        m_card->deleteLater();
    }
    m_card = new CertificateCard(m_student, m_subject, m_earnedAt, m_id, style, m_kind, false, m_capture);
    m_captureLayout->addWidget(m_card);
}

void CertificateViewScreen::refreshActions()
{
    m_actions->setBusy(m_saving ? ExportActions::Busy::Saving : m_sharing ? ExportActions::Busy::Sharing : ExportActions::Busy::None);
}

QCoro::Task<QByteArray> CertificateViewScreen::capture()
{
    QPointer<CertificateViewScreen> self(this);
    // The frame being drawn is finished first, so the picture shows what the screen shows.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (!self || !m_capture) co_return QByteArray();
    co_return PictureExport::renderPng(m_capture, kExportRatio);
}

QCoro::Task<> CertificateViewScreen::download()
{
    if (m_saving || m_sharing) co_return;
    m_saving = true;
    refreshActions();
    QPointer<CertificateViewScreen> self(this);
    try {
        const QByteArray png = co_await capture();
        if (self && !png.isEmpty()) {
            const QString path = PictureExport::saveDownload(fileName(m_subject, m_id), png);
            tell(this, QStringLiteral("Certificate downloaded to ") + path);
        }
    } catch (const std::exception &e) {
        if (self) tell(this, QStringLiteral("Could not download certificate: ") + reason(e));
    }
    if (!self) co_return;
    m_saving = false;
    refreshActions();
}

QCoro::Task<> CertificateViewScreen::share()
{
    if (m_saving || m_sharing) co_return;
    m_sharing = true;
    refreshActions();
    QPointer<CertificateViewScreen> self(this);
    try {
        const QByteArray png = co_await capture();
        if (self && !png.isEmpty()) {
            QStringList files{ShareService::writePicture(fileName(m_subject, m_id), png, true)};
            QString text = shareText(m_kind, m_subject, m_id);
            co_await ShareService::share(this, std::move(text), std::move(files));
        }
    } catch (const std::exception &e) {
        if (self) tell(this, QStringLiteral("Could not share certificate: ") + reason(e));
    }
    if (!self) co_return;
    m_sharing = false;
    refreshActions();
}
