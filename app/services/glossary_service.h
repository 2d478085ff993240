#pragma once
// The glossary: the terms of the ICT and Computing glossary files plus terms derived from the key terms of
// those subjects' lessons, built once per run and shared read-only by every caller.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

struct GlossaryTerm {
    QString term;
    QString category;
    QString definition;
    QStringList subjects;   // exactly one subject label
    bool operator==(const GlossaryTerm &) const = default;
};

using GlossaryTerms = std::shared_ptr<const QList<GlossaryTerm>>;

class GlossaryService {
public:
    // Every call of a run shares the first call's load: its list, or its failure (ContentError).
    static QCoro::Task<GlossaryTerms> loadTerms();
    // The first term (in sorted order) of that subject whose text equals the word, trimmed, ignoring case.
    static std::optional<GlossaryTerm> findTerm(const QList<GlossaryTerm> &terms, const QString &word,
                                                const QString &subject);

    static void resetForTesting();
};

// The sentences of a text: the pieces between the runs of white space that follow ".", "!" or "?".
QStringList splitSentences(const QString &text);
