#pragma once
// A vertical list that makes widgets only for the rows on screen. Row heights come from a measuring
// function, so the whole extent (and so the scroll range) is known without building a row.

#include <QAbstractScrollArea>
#include <QHash>
#include <QPointer>

#include <functional>

class LazyList : public QAbstractScrollArea {
    Q_OBJECT
public:
    using Build = std::function<QWidget *(int row)>;
    // The row's height at a width of the list's content.
    using Measure = std::function<int(int row, int width)>;
    // Rows this far outside the visible part are kept built, so a short scroll makes nothing.
    static constexpr int kOverscan = 200;

    LazyList(Build build, Measure measure, QWidget *parent = nullptr);

    void setPadding(const QMargins &padding);
    void setSpacing(int spacing);
    // Rows from `firstChanged` on are measured and built afresh; earlier rows stay as they are.
    void setRowCount(int count, int firstChanged);
    int rowCount() const { return m_count; }

    // The widget of a row while it is built, else null.
    QWidget *rowWidget(int row) const;
    QList<int> builtRows() const;
    int contentHeight() const;
    int maximumOffset() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent *event) override;

private:
    int contentWidth() const;
    void measureFrom(int first);
    void updateRange();
    int rowTop(int row) const { return m_padding.top() + m_tops[row] + row * m_spacing; }
    void place();
    void drop(int row);

    Build m_build;
    Measure m_measure;
    QMargins m_padding;
    int m_spacing = 0;
    int m_count = 0;
    int m_measuredWidth = -1;
    QList<int> m_heights;
    QList<int> m_tops;      // the sum of the heights above each row, and of all after the last
    QHash<int, QPointer<QWidget>> m_built;
};
