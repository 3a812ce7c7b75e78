#pragma once

#include <QList>
#include <QPersistentModelIndex>
#include <QString>
#include <QStyledItemDelegate>

#include <optional>

class PanelListViewModel;
class QAction;

// The sidebar's rows: how each looks and what it does. A row shows its panel's title, ended
// with "…" when it is too long for the row (the whole title is then its tooltip). While the
// panel's isEditing is set the row is a plain field that renames the panel in place: Return
// stores the title as typed; Escape and a loss of focus leave it as it was. Its menu offers
// "Rename" and, while the window lists at least two panels, "Delete", which asks first.
// One delegate serves every row of the list; each handler is told which row. A row changes its
// panel only by writing the element back into the model's list; whatever is stored goes
// through the model's operations.
class PanelListItem : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // Around the title, inside the row's rounded highlight.
    static constexpr int titleHorizontalPadding = 6;
    static constexpr int titleVerticalPadding = 4;
    static constexpr qreal cornerRadius = 4;

    // parent: the list that shows the rows.
    PanelListItem(PanelListViewModel *viewModel, QWidget *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The title as the row shows it: whole, or ended with "…" where it does not fit.
    QString shownTitle(const QStyleOptionViewItem &option, const QModelIndex &index) const;

    // "Rename", then "Delete" while the window holds at least two panels; nothing while the
    // row is renaming. The items act on that row.
    QList<QAction *> menuItems(const QModelIndex &row);

    // Return in the rename field: the panel takes the typed title, leaves rename mode, becomes
    // the selection, and is stored.
    void commitRename(const QModelIndex &row, const QString &typed);
    // The panel goes into rename mode and becomes the selection.
    void renameAction(const QModelIndex &row);
    // Asks "Delete this panel and its N lamels?"; deletes the panel only on "Delete".
    void deleteAction(const QModelIndex &row);

signals:
    // A rename or a delete could not be stored; the row stays usable. A kept change is
    // stored once the file allows it.
    void actionFailed(const QString &whatFailed, const QString &description, bool changeKept);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setRenameMode(const QModelIndex &row, bool renaming);
    bool confirmDeletion(std::optional<qint64> lamelCount) const;
    QWidget *list() const;

    PanelListViewModel *const m_viewModel;
    QAction *m_renameMenuItem;
    QAction *m_deleteMenuItem;
    // The row whose menu was built last; its items act on it.
    QPersistentModelIndex m_menuRow;
};
