#include "views/LamelListView.h"

#include "models/LamelListViewModel.h"
#include "models/ModelError.h"
#include "storage/LamelsLog.h"
#include "views/ErrorBanner.h"
#include "views/ResizableLamelView.h"
#include "views/TitleLabel.h"
#include "views/ToolIcons.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

qint64 cellKey(const Lamel &lamel)
{
    // Stored lamels always have an id; one without would share this key.
    return lamel.id.value_or(0);
}

} // namespace

LamelListView::LamelListView(LamelListViewModel *viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel), m_errorBanner(new ErrorBanner(this)),
      m_scrollArea(new QScrollArea(this)), m_row(new QWidget)
{
    m_viewModel->setParent(this);

    m_scrollArea->setFrameShape(QFrame::NoFrame);
    // Clicking a swatch or the trash button must leave the focus in the lamel's editor.
    m_scrollArea->setFocusPolicy(Qt::NoFocus);
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scrollArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->setWidgetResizable(false);
    m_scrollArea->setWidget(m_row);
    m_scrollArea->viewport()->installEventFilter(this);
    connect(m_scrollArea->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &LamelListView::buildCellsNearViewport);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_errorBanner);
    layout->addWidget(m_scrollArea, 1);

    buildToolbarItems();

    // The model tries a failed load again by itself; the message goes once it succeeds.
    connect(m_viewModel, &LamelListViewModel::loaded, this, &LamelListView::showUnreadableValues);
    if (!m_viewModel->loadError().isEmpty())
        m_errorBanner->showMessageUntil(
            tr("The lamels could not be loaded: %1").arg(m_viewModel->loadError()), m_viewModel,
            &LamelListViewModel::loaded);
    else
        showUnreadableValues();

    // Only what changed is followed: with many windows on one panel, a change costs each of
    // them about one cell.
    connect(m_viewModel, &LamelListViewModel::lamelsReset, this, &LamelListView::refresh);
    connect(m_viewModel, &LamelListViewModel::lamelInserted, this, &LamelListView::layOutCells);
    connect(m_viewModel, &LamelListViewModel::lamelReplaced, this,
            &LamelListView::followReplacement);
    connect(m_viewModel, &LamelListViewModel::lamelRemoved, this,
            [this](qsizetype, const Lamel &removed) { followRemoval(removed); });
    refresh();
}

LamelListView::~LamelListView()
{
    // Deleting the scroll area below sends its viewport events while the area is half gone.
    m_scrollArea->viewport()->removeEventFilter(this);
    m_closing = true;
    disconnect(m_viewModel, nullptr, this, nullptr);
    flushPendingSaves();
    delete m_toolbarItems;
    // The cells go before the model, so nothing of theirs outlives it.
    delete m_scrollArea;
}

void LamelListView::showUnreadableValues()
{
    if (m_viewModel->hasUnreadableValues())
        m_errorBanner->showMessage(tr("Some stored values of these lamels could not be read "
                                      "and are shown as defaults. They are replaced only when "
                                      "you change that lamel."));
}

void LamelListView::buildToolbarItems()
{
    m_toolbarItems = new QWidget;
    m_toolbarItems->setObjectName(QStringLiteral("lamelToolbarItems"));

    // Shown whole whenever the toolbar has room for it.
    m_titleLabel = new TitleLabel(m_toolbarItems);
    QFont headline = m_titleLabel->font();
    headline.setWeight(QFont::DemiBold);
    m_titleLabel->setFont(headline);

    m_addButton = new QToolButton(m_toolbarItems);
    m_addButton->setIcon(plusIcon());
    m_addButton->setAutoRaise(true);
    connect(m_addButton, &QToolButton::clicked, this, &LamelListView::addLamel);

    auto *layout = new QHBoxLayout(m_toolbarItems);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_titleLabel);
    layout->addStretch(1);
    layout->addWidget(m_addButton);
}

void LamelListView::setTitle(const QString &title)
{
    m_titleLabel->setText(title);
    m_titleLabel->adjustSize();
    m_titleLabel->updateGeometry();
}

void LamelListView::flushPendingSaves()
{
    const int failuresBefore = m_failuresReported;
    // A save may change the list, and with it the cells; work on a copy.
    const QList<ResizableLamelView *> cells = m_cells.values();
    for (const QPointer<ResizableLamelView> cell : cells) {
        if (cell)
            cell->flushPendingSave();
    }
    // A save that failed just now has told why; the file would refuse the others as well.
    if (!m_viewModel->hasUnstoredChanges() || m_failuresReported != failuresBefore)
        return;
    try {
        m_viewModel->storeUnstoredChanges();
    } catch (const ModelError &error) {
        reportFailure(tr("Changes to the lamels could not be saved: %1").arg(error.message()),
                      error.changeKept());
    }
}

void LamelListView::addLamel()
{
    try {
        m_viewModel->addLamel();
    } catch (const ModelError &) {
        // Nothing was appended; the button simply does nothing this time.
    }
}

ResizableLamelView *LamelListView::cellForLamel(qint64 lamelId) const
{
    return m_cells.value(lamelId, nullptr);
}

QList<ResizableLamelView *> LamelListView::builtCells() const
{
    QList<ResizableLamelView *> cells;
    for (const Lamel &lamel : m_viewModel->lamels()) {
        if (ResizableLamelView *cell = m_cells.value(cellKey(lamel), nullptr))
            cells.append(cell);
    }
    return cells;
}

void LamelListView::refresh()
{
    if (m_closing)
        return;
    const QList<Lamel> &lamels = m_viewModel->lamels();

    QSet<qint64> listed;
    listed.reserve(lamels.size());
    for (const Lamel &lamel : lamels)
        listed.insert(cellKey(lamel));
    const QList<qint64> built = m_cells.keys();
    for (const qint64 key : built) {
        if (!listed.contains(key))
            removeCell(key);
    }

    for (const Lamel &lamel : lamels) {
        if (ResizableLamelView *cell = m_cells.value(cellKey(lamel), nullptr))
            cell->setShownLamel(lamel);
    }
    layOutCells();
}

void LamelListView::followReplacement(qsizetype index)
{
    if (m_closing)
        return;
    const Lamel &lamel = m_viewModel->lamels().at(index);
    if (ResizableLamelView *cell = m_cells.value(cellKey(lamel), nullptr))
        cell->setShownLamel(lamel);
    // Only a new width moves the cells behind it.
    const bool laidOut = m_cellLeft.size() == m_viewModel->lamels().size() + 1;
    if (!laidOut ||
        m_cellLeft[index + 1] - m_cellLeft[index] != ResizableLamelView::cellWidth(lamel.width))
        layOutCells();
}

void LamelListView::followRemoval(const Lamel &removed)
{
    if (m_closing)
        return;
    removeCell(cellKey(removed));
    layOutCells();
}

void LamelListView::removeCell(qint64 key)
{
    ResizableLamelView *cell = m_cells.take(key);
    if (!cell)
        return;
    // Its focus must not pass on to a neighbour, nor come back when a popover closes.
    if (QWidget *focus = cell->window()->focusWidget(); focus && cell->isAncestorOf(focus))
        focus->clearFocus();
    cell->hide();
    // Later: a removal can come from inside one of the cell's own handlers.
    cell->deleteLater();
}

void LamelListView::layOutCells()
{
    const QList<Lamel> &lamels = m_viewModel->lamels();
    m_cellLeft.resize(lamels.size() + 1);
    int left = 0;
    for (qsizetype index = 0; index < lamels.size(); ++index) {
        m_cellLeft[index] = left;
        left += ResizableLamelView::cellWidth(lamels[index].width);
    }
    m_cellLeft[lamels.size()] = left;

    m_row->resize(left, m_scrollArea->viewport()->height());
    for (qsizetype index = 0; index < lamels.size(); ++index) {
        if (ResizableLamelView *cell = m_cells.value(cellKey(lamels[index]), nullptr))
            cell->setGeometry(cellGeometry(index));
    }
    buildCellsNearViewport();
}

void LamelListView::buildCellsNearViewport()
{
    if (m_closing)
        return;
    const QList<Lamel> &lamels = m_viewModel->lamels();
    if (lamels.isEmpty() || m_cellLeft.size() != lamels.size() + 1)
        return;
    // One viewport's width ahead and behind, so scrolling never shows an unbuilt cell.
    const int viewportWidth = std::max(1, m_scrollArea->viewport()->width());
    const int shownLeft = m_scrollArea->horizontalScrollBar()->value();
    const int from = shownLeft - viewportWidth;
    const int to = shownLeft + 2 * viewportWidth;

    // The first cell whose right edge lies beyond `from`.
    auto first = std::upper_bound(m_cellLeft.cbegin() + 1, m_cellLeft.cend(), from);
    for (qsizetype index = first - (m_cellLeft.cbegin() + 1);
         index < lamels.size() && m_cellLeft[index] < to; ++index) {
        if (!m_cells.contains(cellKey(lamels[index])))
            buildCell(index);
    }
}

QRect LamelListView::cellGeometry(qsizetype index) const
{
    return QRect(m_cellLeft[index], 0, m_cellLeft[index + 1] - m_cellLeft[index],
                 m_scrollArea->viewport()->height());
}

void LamelListView::buildCell(qsizetype index)
{
    const Lamel &lamel = m_viewModel->lamels()[index];
    auto *cell = new ResizableLamelView(lamel, m_viewModel, m_row);
    connect(cell, &ResizableLamelView::actionFailed, this, &LamelListView::reportFailure);
    m_cells.insert(cellKey(lamel), cell);
    cell->setGeometry(cellGeometry(index));
    cell->show();
}

void LamelListView::reportFailure(const QString &message, bool changeKept)
{
    ++m_failuresReported;
    emit actionFailed(message, changeKept);
    // A view going away can no longer show it. A kept change is tried again until it is
    // stored, and quitting asks about it: only a change that is lost is worth telling then.
    if (m_closing) {
        if (!changeKept)
            qCWarning(lamelsLog).noquote() << message;
    } else if (changeKept)
        m_errorBanner->showMessageUntil(message, m_viewModel,
                                        &LamelListViewModel::unstoredChangesStored);
    else
        m_errorBanner->showMessage(message);
}

bool LamelListView::event(QEvent *event)
{
    // The user turning to the window: a moment to try again what could not be loaded.
    if (event->type() == QEvent::WindowActivate)
        m_viewModel->retryLoad();
    return QWidget::event(event);
}

bool LamelListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollArea->viewport() && event->type() == QEvent::Resize)
        layOutCells();
    return QWidget::eventFilter(watched, event);
}
