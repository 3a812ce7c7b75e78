#include "app/MainWindow.h"

#include "app/CheckForUpdatesView.h"
#include "app/StandardShortcuts.h"
#include "views/ContentView.h"

#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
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
    // Opens roomier than the minimum (a sidebar and two columns of the default width), but
    // no larger than the screen has room for.
    QSize opening = openingSize;
    if (const QScreen *shownOn = screen())
        opening = opening.boundedTo(shownOn->availableSize());
    resize(opening);
}

void MainWindow::buildMenus(CheckForUpdatesViewModel &checkForUpdatesViewModel, Updater &updater)
{
    QMenu *fileMenu = menuBar()->addMenu(tr("&File"));
    m_newPanelAction =
        fileMenu->addAction(tr("New Panel"), m_contentView, &ContentView::newPanelAction);
    m_newPanelAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    m_newWindowAction =
        fileMenu->addAction(tr("New Window"), this, &MainWindow::newWindowRequested);
    m_newWindowAction->setShortcuts(
        standardShortcuts(QKeySequence::New, QKeySequence(Qt::CTRL | Qt::Key_N)));
    fileMenu->addSeparator();
    m_closeWindowAction = fileMenu->addAction(tr("Close Window"), this, &QWidget::close);
    m_closeWindowAction->setShortcuts(
        standardShortcuts(QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)));
    m_quitAction = fileMenu->addAction(tr("Quit"), this, &MainWindow::quitRequested);
    m_quitAction->setShortcuts(
        standardShortcuts(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)));
    m_quitAction->setMenuRole(QAction::QuitRole);

    QMenu *helpMenu = menuBar()->addMenu(tr("&Help"));
    m_aboutAction = helpMenu->addAction(tr("About Lamels"), this, &MainWindow::aboutRequested);
    m_aboutAction->setMenuRole(QAction::AboutRole);
    m_checkForUpdatesAction = new CheckForUpdatesView(checkForUpdatesViewModel, updater, this);
    helpMenu->addAction(m_checkForUpdatesAction);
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
