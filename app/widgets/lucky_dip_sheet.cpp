/*
 * Builds the day's lucky-dip reward sheet as an unparented column: a springing gift icon, a title,
 * the reward's own label and a "Nice!" button. The button closes whichever route shows the sheet
 * through closeRouteOf. The caller owns the returned widget until it places it in a route.
 */
#include "widgets/lucky_dip_sheet.h"

#include "services/lucky_dip_service.h"
#include "theme/current_look.h"
#include "theme/palette.h"
#include "ui/buttons.h"
#include "ui/labels.h"
#include "ui/navigator.h"
#include "widgets/spring_icon.h"

#include <QLabel>
#include <QVBoxLayout>

QWidget *luckyDipSheet(const LuckyDipReward &reward)
{
    auto *sheet = new QWidget;
    sheet->setObjectName(QStringLiteral("luckyDipSheet"));
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 0, 24, 24);
    layout->setSpacing(12);
    // The amber colour is passed at alpha 50 of 255, which is about 0.2 as the fraction withAlpha
    // takes.
    auto *gift = new SpringIcon(QStringLiteral(":/icons/gift.svg"), 88, 48, withAlpha(palette::colour(palette::kAmber), 50 / 255.0), palette::colour(palette::kDeepOrange), sheet);
    gift->setObjectName(QStringLiteral("giftIcon"));
    layout->addWidget(gift, 0, Qt::AlignHCenter);
    auto *title = plainLabel(QObject::tr("Today's lucky dip!"), sheet, TextStyle::TitleLarge);
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *label = plainLabel(reward.label(), sheet, TextStyle::HeadlineSmall);
    label->setAlignment(Qt::AlignHCenter);
    layout->addWidget(label);
    auto *nice = new FilledButton(QObject::tr("Nice!"), sheet);
    QObject::connect(nice, &QPushButton::clicked, sheet, [sheet] { closeRouteOf(sheet); });
    layout->addWidget(nice);
    return sheet;
}
