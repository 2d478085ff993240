#pragma once
// The six subjects of the catalogue with their display data and outline paths, and the hub's two extra cards.

#include <QColor>
#include <QList>
#include <QString>

struct SubjectInfo {
    QString name;          // the subject's identity everywhere: store keys, points labels, certificates
    QString icon;          // resource path of its SVG icon
    QColor color;
    QColor lightColor;
    QString tagline;
    QString outlineAsset;  // empty for the two extra hub cards
    bool featured = false;
};

// In catalogue order: ICT, Computing, Mathematics, General Science, Social Studies, English Language.
const QList<SubjectInfo> &subjectCatalog();
// The entry of exactly that name; anything else (another case, "BASIC", the empty text) gives ICT.
const SubjectInfo &subjectInfoFor(const QString &name);

// The hub's extra cards; not part of the catalogue.
const SubjectInfo &basicHubCard();
const SubjectInfo &codePlaygroundHubCard();
