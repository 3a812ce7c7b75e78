#include "views/PanelListItem.h"

#include "models/ModelError.h"
#include "models/PanelListViewModel.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStackedLayout>

PanelListItem::PanelListItem(qint64 panelId, PanelListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_panelId(panelId), m_viewModel(viewModel),
      m_modes(new QStackedLayout(this)), m_titleLabel(new QLabel(this)),
      m_renameField(new QLineEdit(this)), m_renameMenuItem(new QAction(tr("Rename"), this)),
      m_deleteMenuItem(new QAction(tr("Delete"), this))
{
    // Titles are the user's own text: never markup, never looked up for translation.
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_titleLabel->setContentsMargins(6, 4, 6, 4);
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // A long title is clipped by the sidebar instead of widening it.
    m_titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    m_renameField->setObjectName(QStringLiteral("renameField"));
    m_renameField->setFrame(false);
    m_renameField->setTextMargins(4, 0, 4, 0);
    m_renameField->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_renameField->installEventFilter(this);

    m_modes->setContentsMargins(0, 0, 0, 0);
    m_modes->addWidget(m_titleLabel);
    m_modes->addWidget(m_renameField);
    m_highlighted = true; // so that the call below applies the plain look
    setHighlighted(false);

    connect(m_renameMenuItem, &QAction::triggered, this, &PanelListItem::renameAction);
    connect(m_deleteMenuItem, &QAction::triggered, this, &PanelListItem::deleteAction);
    connect(m_viewModel, &PanelListViewModel::panelsChanged, this, &PanelListItem::refresh);
    refresh();
}

PanelListItem::~PanelListItem()
{
    // The field loses its focus while it is destroyed; that is no user's abandoned rename.
    m_renameField->removeEventFilter(this);
}

std::optional<Panel> PanelListItem::panel() const
{
    return m_viewModel->panelWithId(m_panelId);
}

bool PanelListItem::isInRenameMode() const
{
    const auto current = panel();
    return current && current->isEditing;
}

QList<QAction *> PanelListItem::menuItems() const
{
    if (isInRenameMode())
        return {};
    QList<QAction *> items{m_renameMenuItem};
    if (m_viewModel->panels().size() >= 2)
        items.append(m_deleteMenuItem);
    return items;
}

void PanelListItem::setHighlighted(bool highlighted)
{
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    m_titleLabel->setForegroundRole(highlighted ? QPalette::HighlightedText : QPalette::WindowText);
    // No background of its own: on a selected row the selection shows through, and the
    // field's selected text is set off by a lighter band instead of the same highlight.
    m_renameField->setStyleSheet(
        highlighted ? QStringLiteral("QLineEdit { background: transparent; border: none; "
                                     "color: palette(highlighted-text); "
                                     "selection-background-color: rgba(255, 255, 255, 90); "
                                     "selection-color: palette(highlighted-text); }")
                    : QStringLiteral("QLineEdit { background: transparent; border: none; }"));
}

void PanelListItem::beginEditing()
{
    setEditingTextField(true);
    if (const auto current = panel())
        m_renameField->setText(current->title);
    // Ready to be typed over, as a new panel's "Untitiled" should be.
    m_renameField->selectAll();
}

void PanelListItem::commitRename()
{
    const QString typed = m_renameField->text();
    changePanel([](Panel &panel) { panel.isEditing = false; });
    changePanel([&typed](Panel &panel) { panel.title = typed; });
    const auto current = panel();
    if (!current)
        return;
    m_viewModel->setSelected(*current);
    try {
        m_viewModel->updatePanel(*current);
    } catch (const ModelError &error) {
        emit actionFailed(tr("Could not rename the panel"), error.message(), error.changeKept());
    }
}

void PanelListItem::focusChanged(bool oldValue, bool newValue)
{
    Q_UNUSED(oldValue)
    changePanel([newValue](Panel &panel) { panel.isEditing = newValue; });
}

void PanelListItem::renameAction()
{
    changePanel([](Panel &panel) { panel.isEditing = true; });
    if (const auto current = panel())
        m_viewModel->setSelected(*current);
}

void PanelListItem::deleteAction()
{
    const auto current = panel();
    if (!current)
        return;
    try {
        m_viewModel->deletePanel(*current);
    } catch (const ModelError &error) {
        emit actionFailed(tr("Could not delete the panel"), error.message(), error.changeKept());
    }
}

bool PanelListItem::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_renameField)
        return QWidget::eventFilter(watched, event);

    switch (event->type()) {
    case QEvent::Show:
        beginEditing();
        break;
    case QEvent::FocusIn:
        setEditingTextField(true);
        break;
    case QEvent::FocusOut: {
        // The field's own edit menu and a switch to another window leave the rename open.
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            setEditingTextField(false);
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitRename();
            return true;
        }
        if (key == Qt::Key_Escape) {
            leaveRenameField();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PanelListItem::contextMenuEvent(QContextMenuEvent *event)
{
    // Accepted even when empty, so that a renaming row never offers the list's own menu.
    event->accept();
    const auto items = menuItems();
    if (items.isEmpty())
        return;
    QMenu menu(this);
    menu.addActions(items);
    menu.exec(event->globalPos());
}

void PanelListItem::refresh()
{
    const auto current = panel();
    if (!current)
        return;
    m_titleLabel->setText(current->title);
    if (!current->isEditing && m_renameField->hasFocus())
        leaveRenameField();

    // Leaving the field may have written the panel again.
    if (const auto now = panel())
        m_modes->setCurrentWidget(now->isEditing ? static_cast<QWidget *>(m_renameField)
                                                 : m_titleLabel);
}

void PanelListItem::setEditingTextField(bool editing)
{
    if (editing == m_editingTextField)
        return;
    const bool oldValue = m_editingTextField;
    m_editingTextField = editing;
    if (editing && !m_renameField->hasFocus())
        m_renameField->setFocus(Qt::OtherFocusReason);
    focusChanged(oldValue, editing);
}

void PanelListItem::leaveRenameField()
{
    if (m_renameField->hasFocus()) {
        // Hand the focus to the list the row sits in, so the keyboard carries on from there
        // instead of jumping into the detail.
        for (QWidget *ancestor = parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
            if (ancestor->isEnabled() && (ancestor->focusPolicy() & Qt::ClickFocus)) {
                ancestor->setFocus(Qt::OtherFocusReason);
                break;
            }
        }
        if (m_renameField->hasFocus())
            m_renameField->clearFocus();
    }
    setEditingTextField(false);
}

void PanelListItem::changePanel(const std::function<void(Panel &)> &change)
{
    auto current = panel();
    if (!current)
        return;
    change(*current);
    m_viewModel->replacePanelInList(*current);
}
