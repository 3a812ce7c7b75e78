#include "views/ContentView.h"

#include "models/LamelListViewModel.h"
#include "models/ModelError.h"
#include "models/PanelListViewModel.h"
#include "models/SharedLamelList.h"
#include "views/ErrorBanner.h"
#include "views/LamelListView.h"
#include "views/PanelListItem.h"
#include "views/PanelListView.h"

#include <QAction>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <optional>

namespace {

// A window outline with a bar down its left side, for themes without a sidebar icon.
QIcon drawnSidebarIcon(const QColor &color)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, 2.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(4, 7, 24, 18), 3, 3);
    painter.drawLine(QPointF(12, 7), QPointF(12, 25));
    painter.setPen(QPen(color, 1.5));
    for (int y : {11, 14, 17})
        painter.drawLine(QPointF(6.5, y), QPointF(9.5, y));
    return QIcon(pixmap);
}

QIcon sidebarIcon(const QColor &color)
{
    return QIcon::fromTheme(QStringLiteral("sidebar-show"), drawnSidebarIcon(color));
}

} // namespace

ContentView::ContentView(QWidget *parent)
    : ContentView(std::make_unique<PanelListViewModel>(), parent)
{
}

ContentView::ContentView(DatabaseHandle dbWriter, QWidget *parent)
    : ContentView(std::make_unique<PanelListViewModel>(std::move(dbWriter)), parent)
{
}

ContentView::ContentView(std::unique_ptr<PanelListViewModel> viewModel, QWidget *parent)
    : QWidget(parent), m_viewModel(viewModel.release())
{
    m_viewModel->setParent(this);

    m_sidebarToggle =
        new QAction(sidebarIcon(palette().color(QPalette::ButtonText)), tr("Toggle Sidebar"), this);
    m_sidebarToggle->setCheckable(true);
    m_sidebarToggle->setChecked(true);
    connect(m_sidebarToggle, &QAction::toggled, this, [this](bool checked) {
        setColumnVisibility(checked ? ColumnVisibility::All : ColumnVisibility::DetailOnly);
    });

    m_detailArea = new QStackedWidget;
    auto *emptyDetail = new QLabel(tr("No Panel Selected"));
    emptyDetail->setAlignment(Qt::AlignCenter);
    emptyDetail->setForegroundRole(QPalette::PlaceholderText);
    m_emptyDetail = emptyDetail;
    m_detailArea->addWidget(m_emptyDetail);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(makeSidebar());
    // The window's messages come and go above the detail: the sidebar's rows never move
    // under the pointer, also when a click on one stores what a message was about.
    auto *detailColumn = new QWidget;
    m_noticeBanner = new ErrorBanner(detailColumn);
    m_errorBanner = new ErrorBanner(detailColumn);
    auto *detailLayout = new QVBoxLayout(detailColumn);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(m_noticeBanner);
    detailLayout->addWidget(m_errorBanner);
    detailLayout->addWidget(m_detailArea, 1);
    m_splitter->addWidget(detailColumn);
    // Growing the window widens the detail; the sidebar keeps the width the user gave it.
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({sidebarIdealWidth, QWIDGETSIZE_MAX});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    m_toolbarContent = makeToolbarContent();

    connect(m_viewModel, &PanelListViewModel::selectedChanged, this, &ContentView::syncDetail);
    syncDetail();

    // The model tries a failed load again by itself; the message goes once it succeeds.
    connect(m_viewModel, &PanelListViewModel::loaded, this, &ContentView::showUnreadableValues);
    if (!m_viewModel->loadError().isEmpty())
        m_errorBanner->showMessageUntil(
            tr("Could not load the panels: %1").arg(m_viewModel->loadError()), m_viewModel,
            &PanelListViewModel::loaded);
    else
        showUnreadableValues();
}

void ContentView::showUnreadableValues()
{
    if (m_viewModel->hasUnreadableValues())
        m_errorBanner->showMessage(tr("Some stored values of the panels could not be read and "
                                      "are shown as defaults. They are replaced only when you "
                                      "rename that panel."));
}

void ContentView::showNotice(const QString &message)
{
    m_noticeBanner->showMessage(message);
}

ContentView::~ContentView()
{
    // The detail stores its pending text as it goes; the rows go while the panel model they
    // write into still exists.
    delete m_detail;
    delete m_toolbarContent;
    delete m_splitter;
}

QWidget *ContentView::makeSidebar()
{
    m_sidebar = new QWidget;
    m_sidebar->setObjectName(QStringLiteral("sidebar"));
    m_sidebar->setMinimumWidth(sidebarMinimumWidth);
    // A shade apart from the detail, as desktop sidebars are.
    QPalette sidebarPalette = m_sidebar->palette();
    sidebarPalette.setColor(QPalette::Window, sidebarPalette.color(QPalette::Window).darker(104));
    m_sidebar->setPalette(sidebarPalette);
    m_sidebar->setAutoFillBackground(true);

    m_sidebarList = new PanelListView(m_viewModel, m_sidebar);
    m_sidebarList->setObjectName(QStringLiteral("sidebarList"));
    connect(m_sidebarList->rowDelegate(), &PanelListItem::actionFailed, this,
            &ContentView::showFailure);

    m_sidebarMenu = new QMenu(this);
    m_sidebarMenu->addAction(tr("New Panel"), this, &ContentView::newPanelAction);
    m_sidebarList->setListMenu(m_sidebarMenu);

    auto *layout = new QVBoxLayout(m_sidebar);
    layout->setContentsMargins(sidebarPadding, sidebarPadding, sidebarPadding, sidebarPadding);
    layout->addWidget(m_sidebarList);
    return m_sidebar;
}

QWidget *ContentView::makeToolbarContent()
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("contentToolbar"));
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    m_sidebarToggleButton = new QToolButton(content);
    m_sidebarToggleButton->setDefaultAction(m_sidebarToggle);
    m_sidebarToggleButton->setAutoRaise(true);

    auto *detailItems = new QWidget(content);
    m_detailToolbarSlot = new QHBoxLayout(detailItems);
    m_detailToolbarSlot->setContentsMargins(0, 0, 0, 0);

    auto *layout = new QHBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sidebarToggleButton);
    layout->addWidget(detailItems, 1);
    return content;
}

void ContentView::setColumnVisibility(ColumnVisibility visibility)
{
    m_columnVisibility = visibility;
    const bool sidebarShown = visibility != ColumnVisibility::DetailOnly;
    m_sidebar->setVisible(sidebarShown);
    const QSignalBlocker blocker(m_sidebarToggle);
    m_sidebarToggle->setChecked(sidebarShown);
}

void ContentView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    orderToolbarFocusFirst();
    // A window opens with the focus in its sidebar, wherever the toolbar stands in the chain.
    if (!window()->focusWidget())
        m_sidebarList->setFocus(Qt::OtherFocusReason);
}

void ContentView::orderToolbarFocusFirst()
{
    if (!m_toolbarContent || m_toolbarContent->window() != window())
        return;
    QWidget *previous = m_sidebarToggleButton;
    if (m_detailToolbarItems) {
        for (QWidget *item : m_detailToolbarItems->findChildren<QWidget *>()) {
            if (item->focusPolicy() & Qt::TabFocus) {
                setTabOrder(previous, item);
                previous = item;
            }
        }
    }
    setTabOrder(previous, m_sidebarList);
}

void ContentView::newPanelAction()
{
    try {
        m_viewModel->addPanel();
    } catch (const ModelError &error) {
        showFailure(tr("Could not add a panel"), error.message());
    }
}

// The detail belongs to the selected panel's id: a new id gets a new detail with a model
// that reads that panel's lamels afresh.
void ContentView::syncDetail()
{
    const std::optional<Panel> &selected = m_viewModel->selected();
    const std::optional<qint64> selectedId = selected ? selected->id : std::nullopt;
    if (m_detail && selectedId && selectedId == m_detail->viewModel()->panel().id) {
        m_detail->setTitle(selected->title);
        return;
    }

    discardDetail();
    if (!selectedId) {
        m_detailArea->setCurrentWidget(m_emptyDetail);
        return;
    }

    m_detail = new LamelListView(new LamelListViewModel(*selected, m_viewModel->dbWriter()));
    m_detail->setTitle(selected->title);
    m_detailArea->addWidget(m_detail);
    m_detailArea->setCurrentWidget(m_detail);

    m_detailToolbarItems = m_detail->toolbarItems();
    if (m_toolbarContent && m_detailToolbarItems) {
        m_detailToolbarSlot->addWidget(m_detailToolbarItems);
        m_detailToolbarItems->show();
        orderToolbarFocusFirst();
    }
    // A panel come back to may hold changes the file refused when it was left.
    PanelListViewModel::storeUnstoredChanges();
}

void ContentView::discardDetail()
{
    if (!m_detail)
        return;
    LamelListView *oldDetail = m_detail;
    const std::optional<qint64> oldPanelId = oldDetail->viewModel()->panel().id;
    m_detail = nullptr;

    // Text typed a moment ago is stored before the detail goes. What cannot be stored is told
    // here: the old detail's banner goes with it. The change stays in the panel's shared list,
    // which tries again until it is stored; then the message goes too. A deleted panel's
    // lamels went with it, so there is nothing left to store them in, nor anything to tell.
    const std::shared_ptr<SharedLamelList> list = oldDetail->viewModel()->sharedList();
    const QMetaObject::Connection failures =
        connect(oldDetail, &LamelListView::actionFailed, this,
                [this, oldPanelId, list](const QString &message, bool changeKept) {
                    if (!isListed(oldPanelId))
                        return;
                    m_errorBanner->showFailure(message, changeKept, list.get());
                });
    oldDetail->flushPendingSaves();
    disconnect(failures);

    if (m_detailToolbarItems) {
        if (m_toolbarContent)
            m_detailToolbarSlot->removeWidget(m_detailToolbarItems);
        m_detailToolbarItems->hide();
        // Back with its owner, so it goes when the old detail goes.
        m_detailToolbarItems->setParent(oldDetail);
    }
    m_detailToolbarItems = nullptr;

    m_detailArea->removeWidget(oldDetail);
    oldDetail->hide();
    oldDetail->deleteLater();
}

bool ContentView::isListed(std::optional<qint64> panelId) const
{
    return panelId && m_viewModel->panelWithId(*panelId);
}

void ContentView::flushPendingSaves()
{
    if (m_detail)
        m_detail->flushPendingSaves();
    PanelListViewModel::storeUnstoredChanges();
}

bool ContentView::event(QEvent *event)
{
    // The user turning to the window: a moment to try again what could not be loaded.
    if (event->type() == QEvent::WindowActivate)
        m_viewModel->retryLoad();
    return QWidget::event(event);
}

void ContentView::showFailure(const QString &whatFailed, const QString &description,
                              bool changeKept)
{
    m_errorBanner->showFailure(tr("%1: %2").arg(whatFailed, description), changeKept, m_viewModel);
}
