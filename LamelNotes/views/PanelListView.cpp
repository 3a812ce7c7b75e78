#include "views/PanelListView.h"

#include "models/PanelListViewModel.h"
#include "views/PanelListItem.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QScopedValueRollback>

PanelListView::PanelListView(PanelListViewModel *viewModel, QWidget *parent)
    : QListView(parent), m_viewModel(viewModel), m_rows(new PanelListItem(viewModel, this))
{
    setAccessibleName(tr("Panels"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Renaming starts from the row's menu, F2 or a new panel, never from a click.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row is as high as the next, so the list lays out and paints only what is in view.
    setUniformItemSizes(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // The sidebar's own shade shows through.
    viewport()->setAutoFillBackground(false);
    setItemDelegate(m_rows);

    // Told before the list's own handling of a change, and after it.
    const auto startFollowing = [this] { ++m_followingModel; };
    connect(viewModel, &QAbstractItemModel::rowsAboutToBeInserted, this, startFollowing);
    connect(viewModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, startFollowing);
    connect(viewModel, &QAbstractItemModel::modelAboutToBeReset, this, startFollowing);
    {
        // A new selection model, and its empty selection, come with the model.
        const QScopedValueRollback following(m_followingModel, 1);
        setModel(viewModel);
    }
    const auto stopFollowing = [this] {
        --m_followingModel;
        showSelection(false);
    };
    connect(viewModel, &QAbstractItemModel::rowsInserted, this, stopFollowing);
    connect(viewModel, &QAbstractItemModel::rowsRemoved, this, stopFollowing);
    connect(viewModel, &QAbstractItemModel::modelReset, this, [this, stopFollowing] {
        openRenameFields();
        stopFollowing();
    });
    connect(viewModel, &PanelListViewModel::selectedChanged, this, [this] { showSelection(true); });

    openRenameFields();
    showSelection(true);
}

QLineEdit *PanelListView::renameField(qint64 panelId) const
{
    return qobject_cast<QLineEdit *>(indexWidget(m_viewModel->indexOfPanel(panelId)));
}

QModelIndex PanelListView::selectedPanelRow() const
{
    const std::optional<::Panel> &selected = m_viewModel->selected();
    return selected ? m_viewModel->indexOfPanel(selected->id) : QModelIndex();
}

void PanelListView::showSelection(bool scrollToIt)
{
    if (m_followingModel > 0)
        return;
    const QScopedValueRollback following(m_followingModel, m_followingModel + 1);
    // A row is shown selected while its panel, all fields compared, equals the selection.
    QModelIndex row = selectedPanelRow();
    if (row.isValid() && m_viewModel->panels().at(row.row()) != *m_viewModel->selected())
        row = QModelIndex();
    if (row.isValid()) {
        selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        if (scrollToIt)
            scrollTo(row);
    } else {
        selectionModel()->clearSelection();
    }
}

void PanelListView::selectionChanged(const QItemSelection &selected,
                                     const QItemSelection &deselected)
{
    QListView::selectionChanged(selected, deselected);
    if (m_followingModel > 0)
        return;
    // The user's pick (a click, the arrow keys, an assistive tool): the row's panel as it
    // stands now.
    const QModelIndexList rows = selectionModel()->selectedRows();
    m_viewModel->setSelected(
        rows.isEmpty() ? std::nullopt
                       : std::optional<::Panel>(m_viewModel->panels().at(rows.first().row())));
}

void PanelListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                const QList<int> &roles)
{
    // Past the list's own handling, which lays out every row again in case one changed its
    // size: every row here is as high as the next, whatever its panel holds.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
        followRenameMode(row);
    // The changed panel may be the selected one, or no longer equal to the selection.
    showSelection(false);
}

void PanelListView::rowsInserted(const QModelIndex &parent, int start, int end)
{
    QListView::rowsInserted(parent, start, end);
    for (int row = start; row <= end; ++row)
        followRenameMode(row);
}

void PanelListView::openRenameFields()
{
    const QList<::Panel> &panels = m_viewModel->panels();
    for (qsizetype row = 0; row < panels.size(); ++row) {
        if (panels.at(row).isEditing)
            followRenameMode(int(row));
    }
}

void PanelListView::followRenameMode(int row)
{
    const QModelIndex index = m_viewModel->index(row);
    const bool renaming = m_viewModel->panels().at(row).isEditing;
    QWidget *field = indexWidget(index);
    if (renaming && !field) {
        openPersistentEditor(index);
        scrollTo(index);
        // The rename field takes the keyboard focus as it comes into view.
        if (QWidget *opened = indexWidget(index))
            opened->setFocus(Qt::OtherFocusReason);
    } else if (!renaming && field) {
        // The keyboard carries on from the list instead of jumping into the detail.
        if (field->hasFocus())
            setFocus(Qt::OtherFocusReason);
        closePersistentEditor(index);
    }
}

void PanelListView::contextMenuEvent(QContextMenuEvent *event)
{
    event->accept();
    if (event->reason() == QContextMenuEvent::Keyboard)
        showKeyboardMenu();
    else
        showMenu(indexAt(event->pos()), event->globalPos());
}

void PanelListView::showKeyboardMenu()
{
    // The focused row's menu, by the row; the list's own where no row has the focus.
    QModelIndex row = currentIndex();
    if (!row.isValid())
        row = selectedPanelRow();
    if (!row.isValid()) {
        showMenu(row, viewport()->mapToGlobal(QPoint(0, 0)));
        return;
    }
    scrollTo(row);
    const QRect rect = visualRect(row);
    showMenu(row, viewport()->mapToGlobal(
                      QPoint(rect.left() + PanelListItem::titleHorizontalPadding, rect.bottom())));
}

void PanelListView::showMenu(const QModelIndex &row, QPoint globalPosition)
{
    if (!row.isValid()) {
        if (m_listMenu)
            m_listMenu->exec(globalPosition);
        return;
    }
    // A renaming row offers nothing, not even the list's own menu.
    const QList<QAction *> items = m_rows->menuItems(row);
    if (items.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(items);
    menu.exec(globalPosition);
}

void PanelListView::keyPressEvent(QKeyEvent *event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (key == Qt::Key_F2 && modifiers == Qt::NoModifier) {
        m_rows->renameAction(selectedPanelRow());
    } else if (key == Qt::Key_Delete && modifiers == Qt::NoModifier) {
        // As the menu offers it: never the last panel.
        if (m_viewModel->panels().size() >= 2)
            m_rows->deleteAction(selectedPanelRow());
    } else if ((key == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
               (key == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        showKeyboardMenu();
    } else {
        QListView::keyPressEvent(event);
        return;
    }
    event->accept();
}

// Only a primary click selects a panel: a secondary click opens a menu for its row and leaves
// the selection, and so the detail, where it was.
void PanelListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mousePressEvent(event);
}

void PanelListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mouseReleaseEvent(event);
}

void PanelListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QListView::mouseDoubleClickEvent(event);
}

// The selected row and the focused one show whether the keyboard is in the list, and only
// they are drawn again. (The list's own handling draws the whole list again at every change of
// focus, its scroll bar included: every rename would cost that twice.)
void PanelListView::focusInEvent(QFocusEvent *event)
{
    // As the list's own: the keyboard coming in starts from the first row when none is current.
    if (!currentIndex().isValid() && event->reason() != Qt::MouseFocusReason &&
        model()->rowCount() > 0)
        selectionModel()->setCurrentIndex(model()->index(0, 0), QItemSelectionModel::NoUpdate);
    // As the list's own for rows that typing does not edit.
    setAttribute(Qt::WA_InputMethodEnabled, false);
    updateRowsShowingFocus();
}

void PanelListView::focusOutEvent(QFocusEvent *event)
{
    Q_UNUSED(event)
    updateRowsShowingFocus();
}

void PanelListView::updateRowsShowingFocus()
{
    for (const QModelIndex &row : selectionModel()->selectedRows())
        update(row);
    update(currentIndex());
}
