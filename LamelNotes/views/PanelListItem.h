#pragma once

#include "storage/Panel.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class PanelListViewModel;
class QAction;
class QLabel;
class QLineEdit;
class QStackedLayout;

// One sidebar row. It shows its panel's title, or, while the panel's isEditing is set, a
// plain field that renames the panel in place. The row changes its panel only by writing
// the element back into the model's list; whatever is stored goes through the model's
// operations.
class PanelListItem : public QWidget
{
    Q_OBJECT

public:
    PanelListItem(qint64 panelId, PanelListViewModel *viewModel, QWidget *parent = nullptr);
    ~PanelListItem() override;

    qint64 panelId() const { return m_panelId; }
    // The row's element of the model's list as it stands now; none once it has left the list.
    std::optional<Panel> panel() const;

    bool isInRenameMode() const;
    // True while the rename field holds the keyboard focus.
    bool editingTextField() const { return m_editingTextField; }

    QLabel *titleLabel() const { return m_titleLabel; }
    QLineEdit *renameField() const { return m_renameField; }

    // "Rename", then "Delete" while the window holds at least two panels; nothing while
    // the row is renaming.
    QList<QAction *> menuItems() const;

    // Draws the title in the selection's text colour.
    void setHighlighted(bool highlighted);

public slots:
    void beginEditing();
    void commitRename();
    void focusChanged(bool oldValue, bool newValue);
    void renameAction();
    void deleteAction();

signals:
    // A rename or a delete could not be stored; the row stays usable. A kept change is
    // stored once the file allows it.
    void actionFailed(const QString &whatFailed, const QString &description, bool changeKept);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void refresh();
    void setEditingTextField(bool editing);
    void leaveRenameField();
    // A write through the binding: reads the whole element, changes it, writes it back.
    void changePanel(const std::function<void(Panel &)> &change);

    const qint64 m_panelId;
    PanelListViewModel *const m_viewModel;
    bool m_editingTextField = false;
    bool m_highlighted = false;

    QStackedLayout *m_modes;
    QLabel *m_titleLabel;
    QLineEdit *m_renameField;
    QAction *m_renameMenuItem;
    QAction *m_deleteMenuItem;
};
