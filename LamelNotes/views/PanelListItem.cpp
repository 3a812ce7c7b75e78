#include "views/PanelListItem.h"

#include "models/ModelError.h"
#include "models/PanelListViewModel.h"
#include "views/SidebarRowColors.h"

#include <QAbstractItemView>
#include <QAction>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>

namespace {

// The rename field knows its row by its panel's id, which outlasts the row's position.
constexpr const char *panelIdProperty = "panelId";

std::optional<qint64> panelIdOf(const QVariant &value)
{
    return value.isValid() ? std::optional<qint64>(value.toLongLong()) : std::nullopt;
}

QRect titleRect(const QStyleOptionViewItem &option)
{
    return option.rect.adjusted(PanelListItem::titleHorizontalPadding, 0,
                                -PanelListItem::titleHorizontalPadding, 0);
}

// Verbatim, never read as markup: on one line, or, when that would be wider than about 80
// characters, wrapped at that width.
QString plainTooltip(const QString &text)
{
    const QFontMetrics metrics(QToolTip::font());
    const int widest = 80 * metrics.averageCharWidth();
    if (metrics.horizontalAdvance(text) <= widest)
        return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(text.toHtmlEscaped());
    return QStringLiteral("<table width=\"%1\"><tr><td style=\"white-space:pre-wrap\">%2</td></tr>"
                          "</table>")
        .arg(QString::number(widest), text.toHtmlEscaped());
}

} // namespace

PanelListItem::PanelListItem(PanelListViewModel *viewModel, QWidget *parent)
    : QStyledItemDelegate(parent), m_viewModel(viewModel),
      m_renameMenuItem(new QAction(tr("Rename"), this)),
      m_deleteMenuItem(new QAction(tr("Delete"), this))
{
    // The keys that do the same from the list, shown beside the items.
    m_renameMenuItem->setShortcut(QKeySequence(Qt::Key_F2));
    m_deleteMenuItem->setShortcut(QKeySequence(QKeySequence::Delete));
    for (QAction *item : {m_renameMenuItem, m_deleteMenuItem})
        item->setShortcutVisibleInContextMenu(true);
    connect(m_renameMenuItem, &QAction::triggered, this, [this] { renameAction(m_menuRow); });
    connect(m_deleteMenuItem, &QAction::triggered, this, [this] { deleteAction(m_menuRow); });
}

QWidget *PanelListItem::list() const
{
    return qobject_cast<QWidget *>(parent());
}

void PanelListItem::paint(QPainter *painter, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const
{
    const SidebarRowColors colors = SidebarRowColors::from(option.palette);
    const bool renaming = index.data(PanelListViewModel::IsEditingRole).toBool();
    const bool selected = option.state & QStyle::State_Selected;
    // The selection is strong while the keyboard is in the list, so that the list shows it
    // has the focus; a tint of it otherwise.
    const bool listFocused =
        option.widget && option.widget->hasFocus() && (option.state & QStyle::State_Active);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QColor textColor = option.palette.color(QPalette::WindowText);
    if (selected || renaming) {
        const bool strong = renaming || listFocused;
        painter->setPen(Qt::NoPen);
        painter->setBrush(strong ? colors.selection : colors.unfocusedSelection);
        painter->drawRoundedRect(QRectF(option.rect), cornerRadius, cornerRadius);
        textColor = strong ? colors.selectedText : colors.unfocusedSelectedText;
    } else if (listFocused && (option.state & QStyle::State_HasFocus)) {
        constexpr qreal ringWidth = 1.5;
        painter->setPen(QPen(colors.focusRing, ringWidth));
        painter->setBrush(Qt::NoBrush);
        const qreal inset = ringWidth / 2;
        painter->drawRoundedRect(QRectF(option.rect).adjusted(inset, inset, -inset, -inset),
                                 cornerRadius, cornerRadius);
    }
    // A row being renamed shows its field instead.
    if (!renaming) {
        painter->setPen(textColor);
        painter->setFont(option.font);
        painter->drawText(
            titleRect(option),
            int(QStyle::visualAlignment(option.direction, Qt::AlignLeft | Qt::AlignVCenter)) |
                Qt::TextSingleLine,
            shownTitle(option, index));
    }
    painter->restore();
}

QSize PanelListItem::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(index)
    // The same for every row, whatever its title: the list lays out its rows without asking
    // each one, and a long title gives way instead of widening the sidebar.
    return QSize(2 * titleHorizontalPadding,
                 option.fontMetrics.height() + 2 * titleVerticalPadding);
}

QString PanelListItem::shownTitle(const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    return option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                         titleRect(option).width(), Qt::TextSingleLine);
}

QWidget *PanelListItem::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    auto *field = new QLineEdit(parent);
    field->setObjectName(QStringLiteral("renameField"));
    field->setAccessibleName(tr("Panel title"));
    // Plain: no frame and no background of its own, on the row's selection, with the title's
    // text where the title stood (the field keeps a margin of 2 of its own).
    field->setFrame(false);
    field->setTextMargins(titleHorizontalPadding - 2, 0, titleHorizontalPadding - 2, 0);
    const SidebarRowColors colors = SidebarRowColors::from(option.palette);
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, colors.selectedText);
    // Selected text turns the row's colours round, as readable as the title itself.
    palette.setColor(QPalette::Highlight, colors.selectedText);
    palette.setColor(QPalette::HighlightedText, colors.selection);
    field->setPalette(palette);

    field->setProperty(panelIdProperty, index.data(PanelListViewModel::PanelIdRole));
    // Every rename starts from the stored title, ready to be typed over.
    field->setText(index.data(Qt::EditRole).toString());
    field->selectAll();
    return field;
}

void PanelListItem::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The field was filled when it opened and keeps what is typed, also when the panel changes
    // under it (renamed in another window).
    Q_UNUSED(editor)
    Q_UNUSED(index)
}

void PanelListItem::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    Q_UNUSED(index)
    editor->setGeometry(option.rect);
}

bool PanelListItem::helpEvent(QHelpEvent *event, QAbstractItemView *view,
                              const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() != QEvent::ToolTip || !index.isValid())
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString title = index.data(Qt::DisplayRole).toString();
    if (index.data(PanelListViewModel::IsEditingRole).toBool() ||
        shownTitle(option, index) == title) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), plainTooltip(title), view->viewport(), option.rect);
    return true;
}

QList<QAction *> PanelListItem::menuItems(const QModelIndex &row)
{
    m_menuRow = row;
    if (!row.isValid() || row.data(PanelListViewModel::IsEditingRole).toBool())
        return {};
    QList<QAction *> items{m_renameMenuItem};
    if (m_viewModel->panels().size() >= 2)
        items.append(m_deleteMenuItem);
    return items;
}

void PanelListItem::commitRename(const QModelIndex &row, const QString &typed)
{
    if (!row.isValid())
        return;
    // One write of the element: the new title, out of rename mode; exactly as typed (no
    // trimming, no limit, empty allowed).
    Panel renamed = m_viewModel->panels().at(row.row());
    renamed.title = typed;
    renamed.isEditing = false;
    // The model refreshes a selection that holds the panel; any other is replaced after.
    const std::optional<Panel> &selected = m_viewModel->selected();
    const bool selectAfterwards = !selected || selected->id != renamed.id;
    try {
        m_viewModel->updatePanel(renamed);
    } catch (const ModelError &error) {
        emit actionFailed(tr("Could not rename the panel"), error.message(), error.changeKept());
    }
    if (selectAfterwards) {
        if (const std::optional<Panel> listed = m_viewModel->panelWithId(renamed.id))
            m_viewModel->setSelected(listed);
    }
}

void PanelListItem::renameAction(const QModelIndex &row)
{
    if (!row.isValid())
        return;
    const std::optional<qint64> id = panelIdOf(row.data(PanelListViewModel::PanelIdRole));
    setRenameMode(row, true);
    // Also when another panel was selected: the detail shows the one being renamed.
    if (const std::optional<Panel> panel = m_viewModel->panelWithId(id))
        m_viewModel->setSelected(panel);
}

void PanelListItem::deleteAction(const QModelIndex &row)
{
    if (!row.isValid())
        return;
    const Panel panel = m_viewModel->panels().at(row.row());
    std::optional<qint64> lamelCount;
    try {
        lamelCount = m_viewModel->storedLamelCount(panel);
    } catch (const ModelError &) {
        // Asked all the same, without the number.
    }
    if (!confirmDeletion(lamelCount))
        return;
    // While the question was open, another window may have deleted this panel or the others.
    const std::optional<Panel> current = m_viewModel->panelWithId(panel.id);
    if (!current || m_viewModel->panels().size() < 2)
        return;
    try {
        m_viewModel->deletePanel(*current);
    } catch (const ModelError &error) {
        emit actionFailed(tr("Could not delete the panel"), error.message(), error.changeKept());
    }
}

// One slip must not lose a whole panel of notes: the question names what goes, and Cancel is
// what Return and Escape choose.
bool PanelListItem::confirmDeletion(std::optional<qint64> lamelCount) const
{
    QString text;
    if (!lamelCount)
        text = tr("Delete this panel and all its lamels?");
    else if (*lamelCount == 0)
        text = tr("Delete this empty panel?");
    else if (*lamelCount == 1)
        text = tr("Delete this panel and its 1 lamel?");
    else
        text = tr("Delete this panel and its %1 lamels?").arg(QLocale().toString(*lamelCount));

    QWidget *window = list() ? list()->window() : nullptr;
    QMessageBox question(QMessageBox::Warning, tr("Delete Panel"), text, QMessageBox::NoButton,
                         window);
    question.setWindowModality(Qt::WindowModal);
    question.setInformativeText(tr("This cannot be undone."));
    QPushButton *deleteButton = question.addButton(tr("Delete"), QMessageBox::DestructiveRole);
    QPushButton *cancelButton = question.addButton(QMessageBox::Cancel);
    question.setDefaultButton(cancelButton);
    question.setEscapeButton(cancelButton);
    question.exec();
    return question.clickedButton() == deleteButton;
}

bool PanelListItem::eventFilter(QObject *watched, QEvent *event)
{
    auto *field = qobject_cast<QLineEdit *>(watched);
    if (!field)
        return QStyledItemDelegate::eventFilter(watched, event);
    const QModelIndex row = m_viewModel->indexOfPanel(panelIdOf(field->property(panelIdProperty)));

    switch (event->type()) {
    case QEvent::FocusOut: {
        // The field's own edit menu and a switch to another window leave the rename open.
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
            setRenameMode(row, false);
        break;
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            commitRename(row, field->text());
            return true;
        }
        if (key == Qt::Key_Escape) {
            setRenameMode(row, false);
            return true;
        }
        break;
    }
    default:
        break;
    }
    // Everything else is the field's own: the delegate's usual handling would store the title
    // on a loss of focus and move on to the next row on Tab.
    return false;
}

void PanelListItem::setRenameMode(const QModelIndex &row, bool renaming)
{
    if (!row.isValid() || row.data(PanelListViewModel::IsEditingRole).toBool() == renaming)
        return;
    Panel panel = m_viewModel->panels().at(row.row());
    panel.isEditing = renaming;
    m_viewModel->replacePanelInList(panel);
}
