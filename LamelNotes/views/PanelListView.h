#pragma once

#include <QListView>

#include <QtGlobal>

class PanelListItem;
class PanelListViewModel;
class QLineEdit;
class QMenu;

// The sidebar's list of the window's panels, one row each, drawn and renamed by a
// PanelListItem; only the rows in view cost anything. Its selection shows the model's selected
// panel (a row is shown selected while its panel, all fields compared, equals the selection)
// and writes back the row that the user picks; only a primary click picks one. A row whose
// panel is in rename mode shows its rename field. From the keyboard: F2 renames the selected
// panel, Delete deletes it (after asking), and the Menu key or Shift+F10 opens the focused
// row's menu.
class PanelListView : public QListView
{
    Q_OBJECT

public:
    explicit PanelListView(PanelListViewModel *viewModel, QWidget *parent = nullptr);

    PanelListItem *rowDelegate() const { return m_rows; }
    // Offered where no row is: on the empty space below the rows, or from the keyboard while
    // no row has the focus.
    void setListMenu(QMenu *menu) { m_listMenu = menu; }

    // The open rename field of the panel's row; null while the row is not renaming.
    QLineEdit *renameField(qint64 panelId) const;

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

protected slots:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void rowsInserted(const QModelIndex &parent, int start, int end) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;

private:
    // Scrolls to the selected row only when the selection itself changed, not when another
    // panel did.
    void showSelection(bool scrollToIt);
    // Opens the row's rename field while its panel is in rename mode, and closes it after.
    void followRenameMode(int row);
    void openRenameFields();
    void showMenu(const QModelIndex &row, QPoint globalPosition);
    void showKeyboardMenu();
    void updateRowsShowingFocus();
    // The row of the model's selected panel, by id; invalid when there is none.
    QModelIndex selectedPanelRow() const;

    PanelListViewModel *const m_viewModel;
    PanelListItem *const m_rows;
    QMenu *m_listMenu = nullptr;
    // While the model changes its rows, and while this view shows the model's selection, the
    // list's selection moves by itself; that is none of the user's doing.
    int m_followingModel = 0;
};
