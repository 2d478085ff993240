/*
 * Builds the card for one joined class: a status icon, the class name, a teacher line when one is
 * known, and the status text in the status's colour. lookOf maps a status string to its label,
 * colour and icon, and both the tile and joinedClassStatusLabel use it.
 */
#include "widgets/joined_class_tile.h"
#include "theme/palette.h"

#include "theme/color_scheme.h"
#include "theme/current_look.h"
#include "ui/card.h"
#include "widgets/card_kit.h"
#include "ui/labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
struct StatusLook {
    QString label;
    QColor colour;
    QString icon;
};

StatusLook lookOf(const QString &status)
{
    if (status == u"approved") return {u"Approved"_s, palette::colour(palette::kGreen), u"check_circle"_s};
    if (status == u"rejected") return {u"Not accepted"_s, palette::colour(palette::kRed), u"cancel"_s};
    // Any status other than exactly "approved" or "rejected", including an empty or differently
    // cased one, shows as pending.
    return {u"Pending approval"_s, palette::colour(palette::kOrange), u"hourglass"_s};
}
} // namespace

QString joinedClassStatusLabel(const QString &status) { return lookOf(status).label; }

QWidget *joinedClassTile(const JoinedClass &joined, QWidget *parent)
{
    const StatusLook look = lookOf(joined.status);
    auto *card = new Card(parent);
    card->setObjectName(u"classTile"_s);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(14);
    row->addWidget(iconLabel(look.icon, 26, look.colour));
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel *name = styledText(joined.name, 15, QFont::Bold, &ColorScheme::onSurface);
    name->setWordWrap(true);
    texts->addWidget(name);
    // The teacher is optional, and no line is added when it is absent.
    if (joined.teacher) {
        QLabel *teacher = styledText(u"Teacher: "_s + *joined.teacher, 13, QFont::Normal, &ColorScheme::onSurfaceVariant);
        teacher->setWordWrap(true);
        texts->addWidget(teacher);
    }
    row->addLayout(texts, 1);
    // The status text uses the same colour as the icon, taken from lookOf.
    QLabel *status = styledText(look.label, 12, QFont::DemiBold, look.colour);
    status->setObjectName(u"classStatus"_s);
    row->addWidget(status);
    return card;
}
