#include "helpers/subject_catalog.h"

namespace {

SubjectInfo subject(const char *name, const char *icon, QRgb color, QRgb light, const char *tagline, bool featured)
{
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
    static const QList<SubjectInfo> catalog{
        subject("ICT", "computer", 0x1565C0, 0xE3F0FC, "Digital skills for everyday life", true),
        subject("Computing", "memory_chip", 0x6A1B9A, 0xF1E4F7, "Think like a computer scientist", true),
        subject("Mathematics", "calculator", 0xE65100, 0xFCE9DC, "Numbers, patterns, problem solving", false),
        subject("General Science", "science_flask", 0x2E7D32, 0xE5F2E6, "Explore how the world works", false),
        subject("Social Studies", "globe", 0x6D4C41, 0xEEE6E3, "People, places, and society", false),
        subject("English Language", "open_book", 0xAD1457, 0xF9E3EC, "Words that work for you", false),
    };
    return catalog;
}

const SubjectInfo &subjectInfoFor(const QString &name)
{
    for (const SubjectInfo &info : subjectCatalog())
        if (info.name == name) return info;
    return subjectCatalog().first();
}

const SubjectInfo &basicHubCard()
{
    static const SubjectInfo card = hubCard("BASIC", "story_book", 0x00838F, 0xE0F5F7);
    return card;
}

const SubjectInfo &codePlaygroundHubCard()
{
    static const SubjectInfo card = hubCard("Code Playground", "code", 0x00695C, 0xE0F2F0);
    return card;
}
