/*
 * Builds the catalogue and the two hub cards once, as function-local statics, and hands out
 * references to them. subject() derives each entry's icon resource path and outline asset path
 * from its display name. hubCard() leaves the tagline and outline empty, and name lookup falls
 * back to the first entry.
 */
#include "helpers/subject_catalog.h"

#include "theme/palette.h"

namespace {

using namespace palette;

SubjectInfo subject(const char *name, const char *icon, QRgb color, QRgb light, const char *tagline, bool featured)
{
    // "General Science" gives "assets/curriculum/general_science_curriculum.json", so a renamed
    // subject needs an outline file under the matching name.
    QString outline = QString::fromUtf8(name).toLower();
    outline.replace(QLatin1Char(' '), QLatin1Char('_'));
    return {QString::fromUtf8(name), QStringLiteral(":/icons/") + QLatin1String(icon) + QStringLiteral(".svg"),
            QColor(color), QColor(light), QString::fromUtf8(tagline),
            QStringLiteral("assets/curriculum/") + outline + QStringLiteral("_curriculum.json"), featured};
}

SubjectInfo hubCard(const char *name, const char *icon, QRgb color, QRgb light)
{
    return {QString::fromUtf8(name), QStringLiteral(":/icons/") + QLatin1String(icon) + QStringLiteral(".svg"),
            QColor(color), QColor(light), QString(), QString(), false};
}

} // namespace

const QList<SubjectInfo> &subjectCatalog()
{
    // Built on first call; the references handed out stay valid for the rest of the process.
    static const QList<SubjectInfo> catalog{
        subject("ICT", "computer", kBlue, kPaleAzure, "Digital skills for everyday life", true),
        subject("Computing", "memory_chip", kPlum, kPalePlum, "Think like a computer scientist", true),
        subject("Mathematics", "calculator", kDeepOrange, kPalePeach, "Numbers, patterns, problem solving", false),
        subject("General Science", "science_flask", kGreen, kPaleSage, "Explore how the world works", false),
        subject("Social Studies", "globe", kUmber, kPaleUmber, "People, places, and society", false),
        subject("English Language", "open_book", kRaspberry, kPaleRaspberry, "Words that work for you", false),
    };
    return catalog;
}

const SubjectInfo &subjectInfoFor(const QString &name)
{
    // A linear, case-sensitive search over the six entries.
    for (const SubjectInfo &info : subjectCatalog())
        if (info.name == name) return info;
    // Any name not found gives ICT, the first entry.
    return subjectCatalog().first();
}

const SubjectInfo &basicHubCard()
{
    static const SubjectInfo card = hubCard("BASIC", "story_book", kDeepCyan, kPaleCyan);
    return card;
}

const SubjectInfo &codePlaygroundHubCard()
{
    static const SubjectInfo card = hubCard("Code Playground", "code", kDeepTeal, kPaleTeal);
    return card;
}
