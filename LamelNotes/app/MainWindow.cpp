#include "app/MainWindow.h"

#include "app/CheckForUpdatesView.h"
#include "views/ContentView.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

MainWindow::MainWindow(CheckForUpdatesViewModel &checkForUpdatesViewModel, Updater &updater,
                       QWidget *parent)
    : QMainWindow(parent), m_contentView(new ContentView(this)), m_toolBar(new QToolBar(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Lamels"));
    // The toolbar and the menus are fixed: no menu to hide them.
    setContextMenuPolicy(Qt::NoContextMenu);

    m_contentView->setMinimumSize(minimumContentWidth, minimumContentHeight);
    setCentralWidget(m_contentView);

    // Compact: small icons, no title, not movable.
    m_toolBar->setObjectName(QStringLiteral("mainToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->toggleViewAction()->setVisible(false);
    if (QWidget *items = m_contentView->toolbarContent())
        m_toolBar->addWidget(items);
    addToolBar(Qt::TopToolBarArea, m_toolBar);

    buildMenus(checkForUpdatesViewModel, updater);
    // Opens roomier than the minimum: a sidebar and two columns of the default width.
    resize(900, 600);
}

void MainWindow::buildMenus(CheckForUpdatesViewModel &checkForUpdatesViewModel, Updater &updater)
{
    QMenu *applicationMenu = menuBar()->addMenu(tr("&Lamels"));
    m_aboutAction =
        applicationMenu->addAction(tr("About Lamels"), this, &MainWindow::aboutRequested);
    m_aboutAction->setMenuRole(QAction::AboutRole);
    m_checkForUpdatesAction = new CheckForUpdatesView(checkForUpdatesViewModel, updater, this);
    applicationMenu->addAction(m_checkForUpdatesAction);
    applicationMenu->addSeparator();
    m_quitAction = applicationMenu->addAction(tr("Quit"), this, &MainWindow::quitRequested);
    m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction->setMenuRole(QAction::QuitRole);

    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    m_newWindowAction =
        fileMenu->addAction(tr("New Window"), this, &MainWindow::newWindowRequested);
    m_newWindowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    m_closeWindowAction = fileMenu->addAction(tr("Close Window"), this, &QWidget::close);
    m_closeWindowAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
}

void MainWindow::flushPendingSaves()
{
    m_contentView->flushPendingSaves();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    flushPendingSaves();
    event->accept();
}
