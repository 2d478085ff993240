#pragma once
// The glossary of one subject: its terms in alphabetical order, each definition readable aloud, searched
// by word, with a chip that widens the list to every subject. A term opens in the term sheet.

#include "services/glossary_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class AppBar;
class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

// Pushes the glossary of a subject over the page that holds `from`, without waiting for it.
void openGlossary(QWidget *from, const QString &subject);

class GlossaryScreen : public QWidget {
    Q_OBJECT
public:
    // Tiles are made as they come into reach, this many at a time.
    static constexpr int kBatch = 40;

    explicit GlossaryScreen(QString subject, QWidget *parent = nullptr);

    QString subject() const { return m_subject; }
    AppBar *appBar() const { return m_appBar; }
    bool isLoading() const { return m_loading; }
    bool showsAllSubjects() const { return m_allSubjects; }
    QString query() const { return m_query; }
    // The terms that match now, in list order (some may still wait below the fold).
    QList<GlossaryTerm> matchingTerms() const;

    // The terms of the subject (or all of them), narrowed to those whose term, definition or category
    // holds the query; the query is already trimmed and lower-cased.
    static QList<int> matching(const QList<GlossaryTerm> &terms, const QString &subject, bool allSubjects,
                               const QString &query);

private:
    QCoro::Task<> load();
    QWidget *loadedPage();
    void setQuery(const QString &text);
    void setAllSubjects(bool all);
    void showMatches();
    void showMore();
    QWidget *tileAt(int index);

    QString m_subject;
    bool m_loading = true;
    bool m_allSubjects = false;
    QString m_query;
    GlossaryTerms m_terms;
    QList<int> m_matches;
    QList<QPointer<QWidget>> m_tiles;
    int m_shown = 0;

    AppBar *m_appBar = nullptr;
    QStackedWidget *m_body = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_chip = nullptr;
    QLineEdit *m_search = nullptr;
    QAction *m_clear = nullptr;
    QStackedWidget *m_listArea = nullptr;
    QLabel *m_empty = nullptr;
    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_list = nullptr;
};
