#pragma once

#include "TemporaryDatabase.h"
#include "models/PanelListViewModel.h"
#include "views/ContentView.h"
#include "views/PanelListItem.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <memory>

// Helpers that drive a ContentView the way a user does: shown in an active window, clicked,
// typed into, right-clicked.
namespace ContentViewTesting {

// A shown, active window; rows take the keyboard focus only in an active window.
inline std::unique_ptr<ContentView> showContentView(const TemporaryDatabase &database)
{
    auto view = std::make_unique<ContentView>(database.handle());
    view->resize(900, 600);
    view->show();
    view->activateWindow();
    if (!QTest::qWaitForWindowActive(view.get()))
        qWarning("the test window did not become active");
    return view;
}

// False when the panel has no row.
[[nodiscard]] inline bool clickRow(ContentView &view, qint64 panelId,
                                   Qt::KeyboardModifiers modifiers = {})
{
    PanelListItem *row = view.rowForPanel(panelId);
    if (!row)
        return false;
    QTest::mouseClick(row->titleLabel(), Qt::LeftButton, modifiers,
                      row->titleLabel()->rect().center());
    return true;
}

inline QAction *menuItem(PanelListItem *row, const QString &text)
{
    for (QAction *item : row->menuItems()) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

// Chooses "Rename" in the row's menu; false when the row or an enabled item is missing.
[[nodiscard]] inline bool triggerRename(ContentView &view, qint64 panelId)
{
    PanelListItem *row = view.rowForPanel(panelId);
    QAction *rename = row ? menuItem(row, QStringLiteral("Rename")) : nullptr;
    if (!rename || !rename->isEnabled())
        return false;
    rename->trigger();
    return true;
}

// Chooses "Rename" in the row's menu; the row once its rename field holds the focus, null
// when the rename did not start so.
[[nodiscard]] inline PanelListItem *startRename(ContentView &view, qint64 panelId)
{
    if (!triggerRename(view, panelId))
        return nullptr;
    PanelListItem *row = view.rowForPanel(panelId);
    return row->renameField()->hasFocus() ? row : nullptr;
}

// Types over the selected text of the rename field; an empty text is typed as a Backspace.
inline void typeOver(QLineEdit *field, const QString &text)
{
    field->selectAll();
    if (text.isEmpty())
        QTest::keyClick(field, Qt::Key_Backspace);
    // One key event per character, carrying the character itself: QTest's own key clicks
    // know ASCII only.
    for (const QChar character : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
}

inline std::optional<Panel> listedPanel(const ContentView &view, qint64 panelId)
{
    return view.viewModel()->panelWithId(panelId);
}

// Sends a context-menu request to target and returns the texts of the menu that opens (which
// it then closes); empty when none opens.
inline QStringList contextMenuTexts(QWidget *target, QPoint position)
{
    QStringList texts;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            for (QAction *action : menu->actions())
                texts.append(action->text());
            menu->close();
        }
    });
    poll.start();
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, target->mapToGlobal(position));
    QApplication::sendEvent(target, &event);
    poll.stop();
    return texts;
}

} // namespace ContentViewTesting
