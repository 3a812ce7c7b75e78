#include "views/LamelListView.h"

#include "models/LamelListViewModel.h"
#include "models/ModelError.h"
#include "storage/LamelsLog.h"
#include "storage/StoredRecord.h"
#include "views/ErrorBanner.h"
#include "views/LamelTextEdit.h"
#include "views/ResizableLamelView.h"
#include "views/TitleLabel.h"
#include "views/ToolIcons.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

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
    m_addButton->setIcon(plusIcon(m_addButton->palette()));
    // A new palette (the desktop turned dark, say) gets an icon that stands out on it.
    m_addButton->installEventFilter(this);
    m_addButton->setAccessibleName(tr("Add Lamel"));
    m_addButton->setToolTip(tr("Add Lamel"));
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
        return;
    }
    // The new lamel, at the end of the row, is shown with the text cursor in it.
    focusLamel(m_viewModel->lamels().size() - 1, Qt::OtherFocusReason);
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
        if (ResizableLamelView *cell = m_cells.value(cellKey(lamels[index]), nullptr)) {
            cell->setGeometry(cellGeometry(index));
            cell->setPositionInRow(index, lamels.size());
        }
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
    // The row starts at its leading edge: the right one when the layout runs right to left.
    const int width = m_cellLeft[index + 1] - m_cellLeft[index];
    const int left =
        isRightToLeft() ? m_cellLeft.constLast() - m_cellLeft[index + 1] : m_cellLeft[index];
    return QRect(left, 0, width, m_scrollArea->viewport()->height());
}

void LamelListView::buildCell(qsizetype index)
{
    const Lamel &lamel = m_viewModel->lamels()[index];
    auto *cell = new ResizableLamelView(lamel, m_viewModel, m_row);
    connect(cell, &ResizableLamelView::actionFailed, this, &LamelListView::reportFailure);
    connect(cell, &ResizableLamelView::focusEntered, this,
            [this, cell](QWidget *widget, Qt::FocusReason reason) {
                followFocus(cell, widget, reason);
            });
    connect(cell, &ResizableLamelView::focusLeft, this, [this] { m_focusInRow = focusIsInRow(); });
    connect(cell, &ResizableLamelView::focusPassedOn, this,
            [this, cell](bool forward) { passFocusOn(cell, forward); });
    connect(cell, &ResizableLamelView::neighbourRequested, this,
            [this, cell](int step) { focusNeighbour(cell, step); });
    connect(cell, &ResizableLamelView::textEdited, this,
            [this, cell] { scrollToShowFocused(cell, cell->textEditor()); });
    m_cells.insert(cellKey(lamel), cell);
    cell->setGeometry(cellGeometry(index));
    cell->setPositionInRow(index, m_viewModel->lamels().size());
    cell->show();
}

qsizetype LamelListView::indexOfCell(const ResizableLamelView *cell) const
{
    return indexOfRecord(m_viewModel->lamels(), cell->shownLamel().id);
}

void LamelListView::followFocus(ResizableLamelView *cell, QWidget *widget, Qt::FocusReason reason)
{
    const bool cameFromOutside = !m_focusInRow;
    m_focusInRow = true;
    if (cameFromOutside && (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
        // Qt's focus chain holds the cells in the order they were built; the row's own order
        // starts at the first lamel, or, coming backwards, at the last.
        const qsizetype target =
            reason == Qt::TabFocusReason ? 0 : m_viewModel->lamels().size() - 1;
        if (indexOfCell(cell) != target) {
            // After this focus change has run its course, so that it is the last one told.
            QTimer::singleShot(0, this, [this, target, reason] {
                if (target < m_viewModel->lamels().size())
                    focusLamel(target, reason);
            });
            return;
        }
    }
    scrollToShowFocused(cell, widget);
}

void LamelListView::passFocusOn(const ResizableLamelView *cell, bool forward)
{
    const qsizetype index = indexOfCell(cell);
    const qsizetype next = index + (forward ? 1 : -1);
    const Qt::FocusReason reason = forward ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    if (index >= 0 && next >= 0 && next < m_viewModel->lamels().size()) {
        focusLamel(next, reason);
        return;
    }
    if (QWidget *outside = focusableOutsideRow(forward))
        outside->setFocus(reason);
}

void LamelListView::focusNeighbour(const ResizableLamelView *cell, int step)
{
    const qsizetype index = indexOfCell(cell);
    const qsizetype neighbour = index + step;
    if (index >= 0 && neighbour >= 0 && neighbour < m_viewModel->lamels().size())
        focusLamel(neighbour, step > 0 ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    else if (QWidget *focus = QApplication::focusWidget())
        scrollToShowFocused(cell, focus); // no lamel there: at least this one shows
}

void LamelListView::focusLamel(qsizetype index, Qt::FocusReason reason)
{
    if (m_cellLeft.size() != m_viewModel->lamels().size() + 1)
        layOutCells();
    scrollToShow(m_cellLeft[index], m_cellLeft[index + 1]);
    const qint64 key = cellKey(m_viewModel->lamels()[index]);
    if (!m_cells.contains(key))
        buildCell(index);
    m_cells.value(key)->textEditor()->setFocus(reason);
}

QWidget *LamelListView::focusableOutsideRow(bool forward) const
{
    // From the scroll area, which stands after the view's banner and before the cells in the
    // chain: backwards the banner comes first, as it stands above the row.
    QWidget *candidate = m_scrollArea;
    while (true) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (candidate == m_scrollArea)
            return nullptr;
        if (!m_row->isAncestorOf(candidate) && candidate->window() == window() &&
            candidate->isVisible() && candidate->isEnabled() && !candidate->focusProxy() &&
            candidate->focusPolicy() & Qt::TabFocus)
            return candidate;
    }
}

bool LamelListView::focusIsInRow() const
{
    const QWidget *focus = QApplication::focusWidget();
    return focus && m_row->isAncestorOf(focus);
}

QRect LamelListView::fromLeadingEdge(const QRect &rectInRow) const
{
    if (!isRightToLeft())
        return rectInRow;
    return QRect(m_row->width() - rectInRow.x() - rectInRow.width(), rectInRow.y(),
                 rectInRow.width(), rectInRow.height());
}

void LamelListView::scrollToShow(int fromLeading, int toLeading)
{
    QScrollBar *scrollBar = m_scrollArea->horizontalScrollBar();
    const int shownWidth = m_scrollArea->viewport()->width();
    int shownFrom = scrollBar->value();
    // Too wide to show whole: its leading part.
    if (fromLeading < shownFrom || toLeading - fromLeading > shownWidth)
        shownFrom = fromLeading;
    else if (toLeading > shownFrom + shownWidth)
        shownFrom = toLeading - shownWidth;
    scrollBar->setValue(shownFrom);
}

void LamelListView::scrollToShowFocused(const ResizableLamelView *cell, const QWidget *widget)
{
    const QRect cellRange = fromLeadingEdge(cell->geometry());
    if (cellRange.width() <= m_scrollArea->viewport()->width()) {
        // The whole lamel, the trash button at its far end included.
        scrollToShow(cellRange.left(), cellRange.left() + cellRange.width());
        return;
    }
    // A lamel wider than the view: the focused widget, unless some of it shows already.
    const QRect widgetRange =
        fromLeadingEdge(QRect(widget->mapTo(m_row, QPoint(0, 0)), widget->size()));
    const int shownFrom = m_scrollArea->horizontalScrollBar()->value();
    const int shownTo = shownFrom + m_scrollArea->viewport()->width();
    if (widgetRange.left() + widgetRange.width() <= shownFrom || widgetRange.left() >= shownTo)
        scrollToShow(widgetRange.left(), widgetRange.left() + widgetRange.width());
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
    } else {
        m_errorBanner->showFailure(message, changeKept, m_viewModel);
    }
}

bool LamelListView::event(QEvent *event)
{
    // The user turning to the window: a moment to try again what could not be loaded.
    if (event->type() == QEvent::WindowActivate)
        m_viewModel->retryLoad();
    return QWidget::event(event);
}

void LamelListView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        layOutCells();
        // The scroll area places the row at its leading edge only when told something moved.
        m_scrollArea->setAlignment(m_scrollArea->alignment());
    }
}

bool LamelListView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_addButton && event->type() == QEvent::PaletteChange)
        m_addButton->setIcon(plusIcon(m_addButton->palette()));
    // Wheels and clicks come here from the row's empty space, and from whatever a lamel let
    // pass: its gaps, its tool row, an editor's Shift+wheel.
    if (watched == m_scrollArea->viewport()) {
        switch (event->type()) {
        case QEvent::Resize:
            layOutCells();
            break;
        case QEvent::Wheel:
            scrollSideways(static_cast<QWheelEvent *>(event));
            return true;
        case QEvent::MouseButtonPress:
            // Ends a rename in the sidebar, leaves a lamel: the row itself takes the focus.
            m_scrollArea->setFocus(Qt::MouseFocusReason);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void LamelListView::scrollSideways(const QWheelEvent *wheel)
{
    const bool sideways = std::abs(wheel->angleDelta().x()) > std::abs(wheel->angleDelta().y());
    const int pixels = sideways ? wheel->pixelDelta().x() : wheel->pixelDelta().y();
    const int angle = sideways ? wheel->angleDelta().x() : wheel->angleDelta().y();
    QScrollBar *scrollBar = m_scrollArea->horizontalScrollBar();
    // A notch of the wheel (120) moves as far as it moves any scroll bar: the desktop's wheel
    // lines, each a step of the bar.
    const int distance =
        pixels != 0 ? pixels
                    : angle * QApplication::wheelScrollLines() * scrollBar->singleStep() / 120;
    scrollBar->setValue(scrollBar->value() - distance);
}
