#pragma once

#include <QHash>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class ErrorBanner;
struct Lamel;
class LamelListViewModel;
class QLabel;
class QScrollArea;
class QToolButton;
class QWheelEvent;
class ResizableLamelView;

// The detail area: the panel's lamels side by side in one horizontally scrolling row, and
// the detail's toolbar items (the panel's title and the add button). Cells are built only
// near the visible part of the row and then kept, by lamel id, for as long as their lamel
// stays in the list.
//
// Whatever takes the focus in the row is scrolled into view. The focus goes through the row in
// its order, whatever order the cells were built in: Tab from before the row comes to the
// first lamel, Shift+Tab from after it to the last, and Ctrl+Tab and Ctrl+Shift+Tab go to the
// next and previous lamel. The wheel over the row's empty space, and Shift+wheel anywhere over
// the row, scroll it sideways; a click on its empty space takes the focus from wherever it was,
// as a click away does.
class LamelListView : public QWidget
{
    Q_OBJECT

public:
    // Takes ownership of viewModel (it becomes a child of the view).
    explicit LamelListView(LamelListViewModel *viewModel, QWidget *parent = nullptr);
    // Flushes pending text saves while the model still exists.
    ~LamelListView() override;

    LamelListViewModel *viewModel() const { return m_viewModel; }

    // The selected panel's title, shown verbatim in the toolbar items.
    void setTitle(const QString &title);
    // Title label, flexible space, add button. Owned by this view and deleted with it, also
    // after being placed (reparented) into a window toolbar.
    QWidget *toolbarItems() const { return m_toolbarItems; }
    // Runs every cell's pending text save now, and tries again what the file refused before.
    void flushPendingSaves();

    // The add button's action: the new lamel is scrolled into view and its editor focused.
    // A failure is dropped, and no cell is added.
    void addLamel();

    // The cell of that lamel, when it has been built.
    ResizableLamelView *cellForLamel(qint64 lamelId) const;
    QList<ResizableLamelView *> builtCells() const;
    QScrollArea *scrollArea() const { return m_scrollArea; }
    ErrorBanner *errorBanner() const { return m_errorBanner; }
    QToolButton *addButton() const { return m_addButton; }

signals:
    // A cell's save, recolour, resize or delete could not be stored; message says what and
    // why. The view's own banner shows it too, while the view is there to be seen; a kept
    // change's failure goes from it once the change is stored.
    void actionFailed(const QString &message, bool changeKept);

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbarItems();
    void refresh();
    void followReplacement(qsizetype index);
    void followRemoval(const Lamel &removed);
    void removeCell(qint64 key);
    void reportFailure(const QString &message, bool changeKept);
    void showUnreadableValues();
    void layOutCells();
    void buildCellsNearViewport();
    // Where the index-th element's cell stands in the row (m_cellLeft counts from the row's
    // leading edge).
    QRect cellGeometry(qsizetype index) const;
    void buildCell(qsizetype index);
    qsizetype indexOfCell(const ResizableLamelView *cell) const;

    // Focus: where it came to, and where it goes next.
    void followFocus(ResizableLamelView *cell, QWidget *widget, Qt::FocusReason reason);
    void passFocusOn(const ResizableLamelView *cell, bool forward);
    void focusNeighbour(const ResizableLamelView *cell, int step);
    // Scrolls to the lamel, builds its cell when it has none yet, and focuses its editor.
    void focusLamel(qsizetype index, Qt::FocusReason reason);
    // The first widget outside the row that Tab (forward) or Shift+Tab would come to.
    QWidget *focusableOutsideRow(bool forward) const;
    bool focusIsInRow() const;

    // Scrolling: a rectangle of the row measured from its leading edge (its left, or its right
    // when the layout runs right to left), and the least scroll that shows a part of it.
    QRect fromLeadingEdge(const QRect &rectInRow) const;
    void scrollToShow(int fromLeading, int toLeading);
    void scrollToShowFocused(const ResizableLamelView *cell, const QWidget *widget);
    // A wheel over the row that no lamel took: the row moves sideways, whichever way the
    // wheel turns.
    void scrollSideways(const QWheelEvent *wheel);

    LamelListViewModel *m_viewModel;
    ErrorBanner *m_errorBanner;
    QScrollArea *m_scrollArea;
    QWidget *m_row;
    QPointer<QWidget> m_toolbarItems;
    QLabel *m_titleLabel = nullptr;
    QToolButton *m_addButton = nullptr;

    QHash<qint64, ResizableLamelView *> m_cells;
    int m_failuresReported = 0;
    // Left edge of every element's cell in the row, and the row's width at the end.
    QList<int> m_cellLeft;
    bool m_closing = false;
    // The focus was in the row when it last moved; a focus that comes from outside by Tab or
    // Shift+Tab goes to the first or last lamel.
    bool m_focusInRow = false;
};
