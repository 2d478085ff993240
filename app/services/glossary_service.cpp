/*
 * Builds the glossary once per run from two glossary files and from the key terms of lesson files
 * in the asset bundle, then hands the same list to every caller. The first loadTerms call creates
 * a process-wide SharedLoad and starts fill without waiting for it. Every call, the first
 * included, waits on that load's OneShot and then gets the shared list or rethrows the stored
 * exception. loadAllTerms reads the ICT file and then the Computing file, adds lesson terms that
 * each subject's file lacks, and sorts everything by lower-cased term. resetForTesting drops the
 * shared load so that the next call loads everything again.
 */
#include "services/glossary_service.h"

#include "helpers/asset_bundle.h"
#include "helpers/student_identity.h"
#include "models/content_error.h"
#include "models/json_fields.h"
#include "store/json_codec.h"
#include "ui/async.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <exception>

namespace {

const QString kIctGlossary = QStringLiteral("assets/glossary/glossary.json");
const QString kComputingGlossary = QStringLiteral("assets/glossary/glossary_computing.json");

// done completes only after fill has set either terms or error, so readers look at those members
// only after waiting on it.
struct SharedLoad {
    OneShot done;
    GlossaryTerms terms;
    std::exception_ptr error;
};

std::shared_ptr<SharedLoad> &sharedLoad()
{
    // Empty until the first loadTerms call, and again after resetForTesting.
    static std::shared_ptr<SharedLoad> load;
    return load;
}

Value parseAsset(const QString &path, const QString &text)
{
    QString error;
    const std::optional<Value> value = store::parseJson(text, &error);
    // The parser's message is prefixed with the asset path, so the error names the file that
    // failed.
    if (!value) throw ContentError(path + QStringLiteral(": ") + error);
    return *value;
}

// Absent and null read as an empty list; any other kind that is not a list fails the load.
ValueList listOrNone(const ValueMap &map, const QString &key, const QString &path)
{
    const Value v = map.value(key);
    if (v.isNull()) return {};
    if (!v.isList()) throw ContentError(path + QStringLiteral(": \"") + key + QStringLiteral("\" is not a list"));
    return v.toList();
}

QCoro::Task<QList<GlossaryTerm>> loadStaticTerms(QString path, QString subject)
{
    const QString text = co_await loadJsonAssetString(path);
    const Value root = parseAsset(path, text);
    // The file's top level must be a list whose entries are objects, each with the texts term,
    // category and definition.
    if (!root.isList()) throw ContentError(path + QStringLiteral(": the glossary is not a list"));
    QList<GlossaryTerm> terms;
    for (const Value &item : root.toList()) {
        const ValueMap entry = fields::requireObject(item, QStringLiteral("a glossary entry"));
        GlossaryTerm term;
        term.term = fields::requiredText(entry, QStringLiteral("term"));
        term.category = fields::requiredText(entry, QStringLiteral("category"));
        term.definition = fields::requiredText(entry, QStringLiteral("definition"));
        // Each term is tagged with the subject of the file it came from, which is what findTerm
        // matches on.
        term.subjects = {subject};
        terms.append(term);
    }
    co_return terms;
}

QString derivedDefinition(const QString &term, const QString &key, const ValueList &keyPoints,
                          const QStringList &sentences, const QString &subject, const QString &title)
{
    // Looks for a definition in this order: the description of the key point whose trimmed,
    // lower-cased title equals the key, then the first sentence of the explanation containing the
    // key with case ignored, then a generic sentence.
    for (const Value &point : keyPoints) {
        const ValueMap map = point.toMap();
        const Value pointTitle = map.value(QStringLiteral("title"));
        const QString titleText = pointTitle.isNull() ? QString() : fields::textForm(pointTitle);
        if (ecma::trimmed(titleText).toLower() != key) continue;
        const Value description = map.value(QStringLiteral("description"));
        return description.isNull() ? QString() : ecma::trimmed(fields::textForm(description));
    }
    for (const QString &sentence : sentences)
        if (sentence.toLower().contains(key)) {
            const QString found = ecma::trimmed(sentence);
            if (!found.isEmpty()) return found;
            break;
        }
    // For example, the term "Router" with subject "ICT" in the lesson "Networks" gives "Router is
    // a key ICT term used in Networks.".
    return term + QStringLiteral(" is a key ") + subject + QStringLiteral(" term used in ") + title + QLatin1Char('.');
}

QCoro::Task<QList<GlossaryTerm>> loadLessonDerivedTerms(QString prefix, QSet<QString> existing, QString subject,
                                                        QString yearPattern)
{
    const QRegularExpression year(yearPattern);
    QList<GlossaryTerm> derived;
    QSet<QString> seen;
    for (const QString &path : AssetBundle::manifest()) {
        // Only files under the subject's prefix with "_li_" in the path and a ".json" ending are
        // read as lessons, in manifest order.
        if (!path.startsWith(prefix) || !path.contains(QStringLiteral("_li_")) || !path.endsWith(QStringLiteral(".json")))
            continue;
        const QString text = co_await loadJsonAssetString(path);
        const ValueMap lesson = fields::requireObject(parseAsset(path, text), path);

        ValueList keyPoints;
        for (const Value &point : listOrNone(lesson, QStringLiteral("keyPoints"), path))
            if (point.isMap()) keyPoints.append(point);
        const Value titleValue = lesson.value(QStringLiteral("title"));
        const QString title = titleValue.isNull() ? QStringLiteral("this lesson") : fields::textForm(titleValue);
        const QRegularExpressionMatch match = year.match(path);
        // The first capture of the year pattern names the year: a path containing "ict_y2_" gives
        // the category "Year 2 ICT"; with no match the category is just the subject.
        const QString category = match.hasMatch()
            ? QStringLiteral("Year ") + match.captured(1) + QLatin1Char(' ') + subject
            : subject;
        const Value explanation = lesson.value(QStringLiteral("explanationText"));
        const QStringList sentences = splitSentences(explanation.isNull() ? QString() : fields::textForm(explanation));

        for (const Value &entry : listOrNone(lesson, QStringLiteral("keyTerms"), path)) {
            const QString term = ecma::trimmed(fields::textForm(entry));
            if (term.isEmpty()) continue;
            const QString key = term.toLower();
            // A term is skipped when its subject's glossary file already has it or an earlier
            // lesson gave it, so the first lesson in manifest order supplies the definition.
            if (existing.contains(key) || seen.contains(key)) continue;
            seen.insert(key);
            derived.append({term, category, derivedDefinition(term, key, keyPoints, sentences, subject, title), {subject}});
        }
    }
    co_return derived;
}

QSet<QString> lowerCasedTerms(const QList<GlossaryTerm> &terms)
{
    QSet<QString> out;
    // Lower-cased so that the duplicate check in the lesson scan ignores case.
    for (const GlossaryTerm &t : terms) out.insert(t.term.toLower());
    return out;
}

QCoro::Task<QList<GlossaryTerm>> loadAllTerms()
{
    const QList<GlossaryTerm> ict = co_await loadStaticTerms(kIctGlossary, QStringLiteral("ICT"));
    const QList<GlossaryTerm> computing = co_await loadStaticTerms(kComputingGlossary, QStringLiteral("Computing"));
    QList<GlossaryTerm> all = ict + computing;
    // Only ICT's file terms are excluded here, so the same word can still appear once under each
    // subject.
    const QList<GlossaryTerm> ictDerived = co_await loadLessonDerivedTerms(
        QStringLiteral("assets/content/ict_y"), lowerCasedTerms(ict), QStringLiteral("ICT"), QStringLiteral("ict_y([0-9])_"));
    all += ictDerived;
    const QList<GlossaryTerm> computingDerived = co_await loadLessonDerivedTerms(
        QStringLiteral("assets/content/comp_y"), lowerCasedTerms(computing), QStringLiteral("Computing"),
        QStringLiteral("comp_y([0-9])_"));
    all += computingDerived;
    // A stable sort keeps terms that compare equal in the order they were added: ICT file,
    // Computing file, ICT lessons, Computing lessons.
    std::stable_sort(all.begin(), all.end(), [](const GlossaryTerm &a, const GlossaryTerm &b) {
        return a.term.toLower() < b.term.toLower();
    });
    co_return all;
}

QCoro::Task<> fill(std::shared_ptr<SharedLoad> load)
{
    try {
        QList<GlossaryTerm> terms = co_await loadAllTerms();
        load->terms = std::make_shared<const QList<GlossaryTerm>>(std::move(terms));
    } catch (...) {
        load->error = std::current_exception();
    }
    // Reached on success and on failure alike, so no waiter is left waiting.
    load->done.complete();
}

} // namespace

QStringList splitSentences(const QString &text)
{
    QStringList out;
    qsizetype start = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        // A split needs the mark followed by white space, so "3.5" or a mark at the very end does
        // not split. "Hi. Go!  Now" gives "Hi.", "Go!" and "Now".
        if ((c == u'.' || c == u'!' || c == u'?') && i + 1 < text.size() && ecma::isSpace(text[i + 1])) {
            qsizetype end = i + 1;
            while (end < text.size() && ecma::isSpace(text[end])) ++end;
            out.append(text.mid(start, i + 1 - start));
            start = end;
            i = end;
            continue;
        }
        ++i;
    }
    // The rest is always appended, so empty text gives one empty string and text ending in ". "
    // gives an empty last piece.
    out.append(text.mid(start));
    return out;
}

QCoro::Task<GlossaryTerms> GlossaryService::loadTerms()
{
    std::shared_ptr<SharedLoad> load = sharedLoad();
    // The load is stored before fill starts, so calls that arrive while it runs find it and wait
    // on the same OneShot.
    if (!load) {
        load = std::make_shared<SharedLoad>();
        sharedLoad() = load;
        // fill holds its own shared pointer, so the load it fills stays alive even after
        // resetForTesting drops the shared one.
        runWithoutWaiting(fill(load));
    }
    co_await load->done;
    // A failed load stays cached: every later call rethrows the same error until resetForTesting.
    if (load->error) std::rethrow_exception(load->error);
    // A copy: co_return of a non-const lvalue moves from it, which would empty the shared result.
    GlossaryTerms terms = load->terms;
    co_return terms;
}

std::optional<GlossaryTerm> GlossaryService::findTerm(const QList<GlossaryTerm> &terms, const QString &word,
                                                      const QString &subject)
{
    const QString key = ecma::trimmed(word).toLower();
    for (const GlossaryTerm &term : terms)
        if (term.term.toLower() == key && term.subjects.contains(subject)) return term;
    return std::nullopt;
}

void GlossaryService::resetForTesting()
{
    sharedLoad().reset();
}
