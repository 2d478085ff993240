/*
 * Runs the Download and Share buttons. Each button has a `Slot` holding its label, icon, icon
 * colour and an overlaid busy row. `setBusy` is the one place that redraws both slots from
 * `m_busy`, and a look change re-runs it so icon colours follow the theme. `download()` and
 * `share()` each return at once unless idle, capture the picture after one turn of the event loop,
 * save or share it, report failures in a snack bar and then go back to idle.
 */
#include "widgets/export_actions.h"
#include "theme/palette.h"

#include "theme/current_look.h"
#include "theme/color_scheme.h"
#include "theme/typography.h"
#include "platform/picture_export.h"
#include "platform/share_service.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/snack_bar.h"
#include "ui/progress_spinner.h"
#include "widgets/auth_kit.h"

#include <QHBoxLayout>
#include <QCoroTimer>
#include <QLabel>
#include <QPointer>

#include <chrono>

namespace {

constexpr QRgb kShareIndigo = palette::kIndigo;

QWidget *exportBusyRow(QPushButton *button, const QString &text)
{
    // The busy row is a child of the button, centred over it by a layout set on the button itself,
    // and stays hidden until that button is busy.
    auto *row = new QWidget(button);
    row->setObjectName(QStringLiteral("exportBusyRow"));
    // Mouse events pass through the row to the button beneath.
    row->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(row, 0, Qt::AlignCenter);
    auto *inner = new QHBoxLayout(row);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(8);
    QColor muted = viewScheme().onSurface;
    // The ring and label use the surface text colour at 60% opacity.
    muted = withAlpha(muted, 0.6);
    auto *ring = new ProgressSpinner(row);
    ring->setLook(16, 2, muted);
    inner->addWidget(ring);
    auto *label = new QLabel(text, row);
    label->setTextFormat(Qt::PlainText);
    Typography::setStyle(label, TextStyle::LabelLarge);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(muted.name(QColor::HexArgb)));
    inner->addWidget(label);
    row->hide();
    return row;
}

} // namespace

ExportActions::ExportActions(Texts texts, Picture picture, QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("exportActions"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_download = new OutlinedButton(QStringLiteral("Download"), this);
    m_download->setObjectName(QStringLiteral("downloadButton"));
    m_share = new FilledButton(QStringLiteral("Share"), this);
    m_share->setObjectName(QStringLiteral("shareButton"));
    // Share is filled indigo, which is why its slot draws a white icon.
    authkit::setFill(m_share, kShareIndigo);
    // The slot fields are, in order: button, busy row, label, icon name and a colour function read
    // on every redraw.
    m_downloadSlot = {m_download, exportBusyRow(m_download, QStringLiteral("Saving…")), QStringLiteral("Download"), QStringLiteral("download"),
                      [] { return viewScheme().primary; }};
    m_shareSlot = {m_share, exportBusyRow(m_share, QStringLiteral("Preparing…")), QStringLiteral("Share"), QStringLiteral("share"),
                   [] { return QColor(Qt::white); }};
    for (QPushButton *button : {m_download, m_share}) {
        button->setMinimumHeight(44);
        layout->addWidget(button, 1);
    }
    connect(m_download, &QPushButton::clicked, this, [this] { runWithoutWaiting(download()); });
    connect(m_share, &QPushButton::clicked, this, [this] { runWithoutWaiting(share()); });
    // On a look change, the current state is drawn again so the icons pick up the new colours.
    followLook(this, [this] { setBusy(m_busy); });
}

void ExportActions::setBusy(Busy busy)
{
    m_busy = busy;
    // For example, while saving, Download shows its ring, and both buttons are disabled because
    // they are enabled only while idle.
    show(m_downloadSlot, busy == Busy::Saving, busy == Busy::None);
    show(m_shareSlot, busy == Busy::Sharing, busy == Busy::None);
}

void ExportActions::show(const Slot &slot, bool busy, bool enabled)
{
    slot.button->setEnabled(enabled);
    // Text and icon are cleared while busy, so only the busy row shows on the button.
    slot.button->setText(busy ? QString() : slot.label);
    slot.button->setIcon(busy ? QIcon() : authkit::icon(slot.icon, slot.iconColour(), 18));
    slot.busyRow->setVisible(busy);
}

void ExportActions::tell(const QString &text)
{
    // Without a snack bar host, the message is dropped.
    if (SnackBarHost *snacks = SnackBarHost::of(this)) snacks->show(text);
}

QCoro::Task<QByteArray> ExportActions::capture()
{
    QPointer<ExportActions> self(this);
    // The frame being drawn is finished first, so the picture shows what the screen shows.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // If the widget was destroyed meanwhile, empty bytes are returned and the callers then do
    // nothing.
    if (!self) co_return QByteArray();
    co_return m_picture.capture();
}

QCoro::Task<> ExportActions::download()
{
    // Any running export, either download or share, makes this return without doing anything.
    if (m_busy != Busy::None) co_return;
    setBusy(Busy::Saving);
    QPointer<ExportActions> self(this);
    try {
        const QByteArray png = co_await capture();
        // An empty picture is neither saved nor reported.
        if (self && !png.isEmpty()) {
            const QString path = PictureExport::saveDownload(m_picture.downloadName(), png);
            tell(m_texts.downloadedTo + path);
        }
    } catch (const std::exception &e) {
        if (self) tell(m_texts.downloadFailed + QString::fromUtf8(e.what()));
    }
    // The buttons go back to idle after success, failure or an empty picture, unless the widget is
    // gone.
    if (self) setBusy(Busy::None);
}

QCoro::Task<> ExportActions::share()
{
    if (m_busy != Busy::None) co_return;
    setBusy(Busy::Sharing);
    QPointer<ExportActions> self(this);
    try {
        const QByteArray png = co_await capture();
        if (self && !png.isEmpty()) {
            // Exactly one file, the written picture, is handed to the share.
            QStringList files{ShareService::writePicture(m_picture.shareName(), png, m_picture.replaceShared)};
            QString text = m_picture.shareText();
            // A finished share shows no message; only failures are told.
            co_await ShareService::share(this, std::move(text), std::move(files));
        }
    } catch (const std::exception &e) {
        if (self) tell(m_texts.shareFailed + QString::fromUtf8(e.what()));
    }
    if (self) setBusy(Busy::None);
}
