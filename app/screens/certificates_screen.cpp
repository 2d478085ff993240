/*
 * Lists a student's certificates, all drawn in the active certificate style, followed by a shop of
 * styles bought with game points. Nothing is cached. rebuild reads the certificates, the active
 * and owned styles and the points balance afresh and builds a whole new page body on each show, on
 * each change of look, and after an equip or unlock attempt. m_list holds that body at index 0,
 * ahead of a trailing stretch, and rebuild swaps only that first item. Tapping a card pushes a
 * CertificateViewScreen. Equip and Unlock start coroutines that save through CertificateService
 * and rebuild if the screen still exists.
 */
#include "screens/certificates_screen.h"
#include "theme/palette.h"

#include "screens/certificate_view_screen.h"
#include "services/certificate_service.h"
#include "services/game_progress_service.h"
#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "theme/typography.h"
#include "ui/app_bar.h"
#include "ui/async.h"
#include "ui/buttons.h"
#include "ui/centred_column.h"
#include "ui/clock.h"
#include "ui/dialog_content.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "ui/snack_bar.h"
#include "ui/tinted_icon.h"
#include "widgets/basic_track_kit.h"
#include "widgets/certificate_card.h"
#include "widgets/card_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

using cardkit::Surface;

namespace {

constexpr int kCertificatesPageWidth = 640;

// The colour goes in as #AARRGGBB so its alpha survives. Callers append font-weight to this sheet,
// which relies on the sheet ending in a semicolon.
QLabel *shopText(const QString &text, TextStyle style, const QColor &colour, QWidget *parent)
{
    QLabel *label = plainLabel(text, parent, style);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour.name(QColor::HexArgb)));
    return label;
}

// A balance of 250 ends the line with "Your balance: 250 points."
QString shopBalanceLine(qint64 balance)
{
    return QStringLiteral("Spend game points to unlock a new look for every certificate you've earned. Your balance: %1 points.").arg(balance);
}

} // namespace

CertificatesScreen::CertificatesScreen(const QString &studentName, QWidget *parent)
    : QWidget(parent)
    , m_student(studentName)
{
    setObjectName(QStringLiteral("certificatesScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new AppBar(QStringLiteral("My certificates"), this);
    layout->addWidget(bar);
    QScrollArea *scroll = basictrack::scrollingList(QMargins(20, 20, 20, 28), &m_list);
    scroll->setParent(this);
    bar->followScrolling(scroll);
    layout->addWidget(scroll, 1);
    // The stretch is added before any body, so the first rebuild inserts at index 0 above it, and
    // a count above 1 means a body is present.
    m_list->addStretch(1);
    // Its colours are those of the look it is built in: a new look builds it again.
    followLook(this, [this] { rebuild(); });
}

void CertificatesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Back on top after a certificate was looked at, or a style changed elsewhere.
    rebuild();
}

QList<CertificateCard *> CertificatesScreen::cards() const
{
    QList<CertificateCard *> out;
    for (CertificateCard *card : findChildren<CertificateCard *>())
        if (!card->isHidden()) out.append(card);
    return out;
}

QWidget *CertificatesScreen::styleTile(const QString &id) const
{
    for (QWidget *tile : findChildren<QWidget *>(QStringLiteral("styleTile_") + id))
        if (!tile->isHidden()) return tile;
    return nullptr;
}

void CertificatesScreen::rebuild()
{
    // On the first build the list holds only the stretch (count 1), so nothing is taken. Later,
    // the old body is hidden at once and handed to deleteLater rather than deleted on the spot, so
    // a handler still running inside it is not destroyed under itself.
    if (QLayoutItem *old = m_list->count() > 1 ? m_list->takeAt(0) : nullptr) {
        if (QWidget *w = old->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete old;
    }
    const ColorScheme &scheme = viewScheme();
    const QList<CertificateRecord> certificates = CertificateService::read(m_student);
    const QString active = CertificateService::activeCosmetic(m_student);
    const QStringList owned = CertificateService::ownedCosmetics(m_student);
    const qint64 balance = GameProgressService::read(m_student).pointsBalance;
    // Every card, whether real or the sample, uses the active style.
    const CertificateCosmetic style = CertificateService::cosmeticFor(active);

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("certificatesBody"));
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    if (certificates.isEmpty()) {
        QLabel *title = shopText(QStringLiteral("No certificates yet"), TextStyle::TitleLarge, scheme.onSurface, body);
        title->setStyleSheet(title->styleSheet() + QStringLiteral("font-weight: 800;"));
        column->addWidget(title);
        column->addWidget(shopText(QStringLiteral("Master every lesson and pass its delayed retention reviews to earn your first one. "
                                                   "Here's a sneak peek of what it looks like:"),
                                    TextStyle::BodyMedium, scheme.onSurfaceVariant, body));
        // With no certificates, a sample card is built from placeholder values: subject ICT, the
        // current time and no identifier.
        column->addWidget(new CertificateCard(m_student, QStringLiteral("ICT"), Clock::now(), QString(), style, QStringLiteral("mastery"), true, body));
    } else {
        for (const CertificateRecord &record : certificates) {
            auto *card = new CertificateCard(m_student, record.subject, record.earnedAt, record.certificateId, style, record.kind, false, body);
            card->setCursor(Qt::PointingHandCursor);
            // The record is captured by value, so the pushed screen gets that certificate's data
            // even after this body has been rebuilt.
            connect(card, &CertificateCard::tapped, this, [this, record] {
                if (Navigator *navigator = Navigator::of(this))
                    runWithoutWaiting(navigator->push(
                        new CertificateViewScreen(m_student, record.subject, record.earnedAt, record.certificateId, record.kind)));
            });
            column->addWidget(card);
        }
    }

    column->addSpacing(10);
    QLabel *heading = shopText(QStringLiteral("Certificate style"), TextStyle::TitleMedium, scheme.onSurface, body);
    heading->setStyleSheet(heading->styleSheet() + QStringLiteral("font-weight: 800;"));
    column->addWidget(heading);
    QLabel *balanceText = shopText(shopBalanceLine(balance), TextStyle::BodyMedium, scheme.onSurfaceVariant, body);
    balanceText->setObjectName(QStringLiteral("shopBalanceLine"));
    column->addWidget(balanceText);
    // There is one tile per known style. A tile counts as equipped when its id is the active one,
    // and as owned when its id is in the owned list.
    for (const CertificateCosmetic &each : CertificateService::cosmetics())
        column->addWidget(styleTileFor(each, each.id == active, owned.contains(each.id)));

    QWidget *row = centredColumn(body, kCertificatesPageWidth);
    m_list->insertWidget(0, row);
    // The row is shown at once only while the screen is visible; on a hidden screen it comes up
    // when the screen is next shown.
    if (isVisible()) row->show();
}

// An equipped style shows a pill, an owned but not equipped style an Equip button, and anything
// else an Unlock button. The object name "styleTile_<id>" is what styleTile searches for.
QWidget *CertificatesScreen::styleTileFor(const CertificateCosmetic &style, bool equipped, bool owned)
{
    const ColorScheme &scheme = viewScheme();
    const QColor colour = palette::colour(style.colour);
    auto *tile = new Surface;
    tile->setObjectName(QStringLiteral("styleTile_") + style.id);
    tile->setFill(&ColorScheme::surfaceContainerLow);
    tile->setBorder(&ColorScheme::outlineVariant, 1);
    tile->setRadius(14);
    auto *row = new QHBoxLayout(tile);
    row->setContentsMargins(14, 12, 14, 12);
    row->setSpacing(14);
    auto *icon = new QLabel(tile);
    // The style's own colour; only in the dark look, where it would not stand out from its disc (the Classic
    // navy would vanish), a readable shade of it.
    const QColor disc = withAlpha(colour, 0.14);
    // The disc is the style colour at 14% alpha. The ink is chosen against that disc as it lands
    // on the tile's surfaceContainerLow fill, with 3.0 passed as the threshold.
    icon->setPixmap(iconOnDisc(QIcon(QStringLiteral(":/icons/%1.svg").arg(CertificateCard::iconName(style.icon))), 44, 24,
                               disc, givenInk(colour, landedOn(disc, scheme.surfaceContainerLow), 3.0), devicePixelRatioF()));
    icon->setFixedSize(44, 44);
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name = shopText(style.name, TextStyle::TitleSmall, scheme.onSurface, tile);
    name->setStyleSheet(name->styleSheet() + QStringLiteral("font-weight: 700;"));
    texts->addWidget(name);
    // A price of 0 reads "Free"; a price of 150 reads "150 game points".
    texts->addWidget(shopText(style.price == 0 ? QStringLiteral("Free") : QStringLiteral("%1 game points").arg(style.price),
                               TextStyle::BodySmall, scheme.onSurfaceVariant, tile));
    row->addLayout(texts, 1);
    if (equipped) {
        row->addWidget(pillLabel(QStringLiteral("Equipped"), 12, 700, palette::colour(palette::kGreen), palette::colour(palette::kPaleGreen), Qt::transparent, tile));
    } else if (owned) {
        auto *equipButton = new OutlinedButton(QStringLiteral("Equip"), tile);
        // The id is captured by value, since the tile is thrown away on the next rebuild.
        connect(equipButton, &QPushButton::clicked, this, [this, id = style.id] { runWithoutWaiting(equip(id)); });
        row->addWidget(equipButton);
    } else {
        auto *unlockButton = new FilledButton(QStringLiteral("Unlock"), tile);
        connect(unlockButton, &QPushButton::clicked, this, [this, id = style.id] { runWithoutWaiting(unlock(id)); });
        row->addWidget(unlockButton);
    }
    return tile;
}

QCoro::Task<> CertificatesScreen::equip(QString id)
{
    QPointer<CertificatesScreen> self(this);
    // The student is copied before the await because the screen may be destroyed while the save is
    // pending; after the await, only the guard decides whether to rebuild.
    const QString student = m_student;
    try {
        co_await CertificateService::setActiveCosmetic(student, id);
    } catch (...) {
        // Not saved: the rebuilt list shows what the store holds.
    }
    if (self) rebuild();
}

QCoro::Task<> CertificatesScreen::unlock(QString id)
{
    QPointer<CertificatesScreen> self(this);
    const CertificateCosmetic style = CertificateService::cosmeticFor(id);
    const qint64 balance = GameProgressService::read(m_student).pointsBalance;
    // This check uses the balance read now. With 100 points and a price of 150, the snack reads
    // "you have 100, this costs 150" and no dialog opens.
    if (balance < style.price) {
        if (SnackBarHost *snacks = SnackBarHost::of(this))
            snacks->show(QStringLiteral("Not enough points — you have %1, this costs %2.").arg(balance).arg(style.price));
        co_return;
    }
    Navigator *navigator = Navigator::of(this);
    if (!navigator) co_return;
    auto *dialog = new DialogContent(
        QStringLiteral("Unlock \"%1\"?").arg(style.name),
        QStringLiteral("Spend %1 game points to unlock this certificate style for good. Your balance: %2 points.").arg(style.price).arg(balance));
    dialog->setObjectName(QStringLiteral("unlockStyleDialog"));
    dialog->addAction(QStringLiteral("Not now"), DialogContent::ButtonKind::Text, false);
    dialog->addAction(QStringLiteral("Unlock"), DialogContent::ButtonKind::Filled, true);
    const QVariant answer = co_await navigator->showDialog(dialog);
    // Only a true bool goes on. "Not now" gives false, and any other answer also ends here without
    // spending.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool()) co_return;
    const QString student = m_student;
    try {
        const bool bought = co_await CertificateService::buyCosmetic(student, id);
        // A successful purchase also makes the style the active one; a false result skips that
        // step.
        if (bought) co_await CertificateService::setActiveCosmetic(student, id);
    } catch (...) {
        // Not saved: the rebuilt list shows what the store holds.
    }
    // The page is rebuilt either way, so the balance line and the tiles reflect any points spent.
    if (self) rebuild();
}
