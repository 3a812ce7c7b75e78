#pragma once

#include "TemporaryDatabase.h"
#include "models/PanelListViewModel.h"
#include "views/ContentView.h"
#include "views/PanelListItem.h"
#include "views/PanelListView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

// Helpers that drive a ContentView the way a user does: shown in an active window, clicked,
// typed into, right-clicked, asked and answering.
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

// The panel's row in the sidebar; invalid when it has none.
inline QModelIndex rowOf(const ContentView &view, qint64 panelId)
{
    return view.viewModel()->indexOfPanel(panelId);
}

inline bool isRowSelected(const ContentView &view, qint64 panelId)
{
    return view.sidebarList()->selectionModel()->isSelected(rowOf(view, panelId));
}

// Where the row stands in the list's viewport, scrolled into view.
inline QPoint rowCenter(const ContentView &view, qint64 panelId)
{
    const QModelIndex row = rowOf(view, panelId);
    view.sidebarList()->scrollTo(row);
    return view.sidebarList()->visualRect(row).center();
}

// False when the panel has no row.
[[nodiscard]] inline bool clickRow(ContentView &view, qint64 panelId,
                                   Qt::KeyboardModifiers modifiers = {},
                                   Qt::MouseButton button = Qt::LeftButton)
{
    if (!rowOf(view, panelId).isValid())
        return false;
    QTest::mouseClick(view.sidebarList()->viewport(), button, modifiers, rowCenter(view, panelId));
    return true;
}

inline QAction *menuItem(ContentView &view, qint64 panelId, const QString &text)
{
    const QModelIndex row = rowOf(view, panelId);
    if (!row.isValid())
        return nullptr;
    for (QAction *item : view.sidebarList()->rowDelegate()->menuItems(row)) {
        if (item->text() == text)
            return item;
    }
    return nullptr;
}

// The open rename field of the panel's row; null while it is not renaming.
inline QLineEdit *renameField(const ContentView &view, qint64 panelId)
{
    return view.sidebarList()->renameField(panelId);
}

inline std::optional<Panel> listedPanel(const ContentView &view, qint64 panelId)
{
    return view.viewModel()->panelWithId(panelId);
}

// In rename mode, and showing its field.
inline bool isInRenameMode(const ContentView &view, qint64 panelId)
{
    const std::optional<Panel> panel = listedPanel(view, panelId);
    return panel && panel->isEditing && renameField(view, panelId);
}

// Chooses "Rename" in the row's menu; false when the row or an enabled item is missing.
[[nodiscard]] inline bool triggerRename(ContentView &view, qint64 panelId)
{
    QAction *rename = menuItem(view, panelId, QStringLiteral("Rename"));
    if (!rename || !rename->isEnabled())
        return false;
    rename->trigger();
    return true;
}

// Chooses "Rename" in the row's menu; the rename field once it holds the focus, null when the
// rename did not start so.
[[nodiscard]] inline QLineEdit *startRename(ContentView &view, qint64 panelId)
{
    if (!triggerRename(view, panelId))
        return nullptr;
    QLineEdit *field = renameField(view, panelId);
    return field && field->hasFocus() ? field : nullptr;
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

// Runs open, which opens a menu, and returns the texts of the menu's items (then closes it);
// empty when no menu opens.
template<typename Open> QStringList openedMenuTexts(Open open)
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
    open();
    poll.stop();
    return texts;
}

// Sends a context-menu request to target, as a right click at position does or as the
// keyboard's does, and returns the texts of the menu that opens.
inline QStringList contextMenuTexts(QWidget *target, QPoint position,
                                    QContextMenuEvent::Reason reason = QContextMenuEvent::Mouse)
{
    return openedMenuTexts([&] {
        QContextMenuEvent event(reason, position, target->mapToGlobal(position));
        QApplication::sendEvent(target, &event);
    });
}

// Takes the keyboard focus from the widget that has it, for the reason given: a popup opens
// over the window, another window becomes active, or else sameWindowTaker takes it with that
// reason. The popup or the other window is kept in taker while the caller looks; false when it
// did not open.
[[nodiscard]] inline bool takeFocus(Qt::FocusReason reason, QWidget *sameWindowTaker,
                                    std::unique_ptr<QWidget> &taker)
{
    QWidget *window = sameWindowTaker->window();
    switch (reason) {
    case Qt::PopupFocusReason: {
        // With a field of its own that takes the keyboard, as a popover's buttons do: the
        // focus moves into the popup, not only the keys.
        auto popup = std::make_unique<QFrame>(window, Qt::Popup);
        auto *field = new QLineEdit(popup.get());
        field->setFocus();
        popup->move(window->mapToGlobal(QPoint(20, 20)));
        popup->show();
        QWidget *shown = popup.get();
        taker = std::move(popup);
        return QTest::qWaitForWindowExposed(shown) && QApplication::activePopupWidget() == shown &&
               field->hasFocus();
    }
    case Qt::ActiveWindowFocusReason: {
        auto other = std::make_unique<QWidget>();
        other->resize(200, 100);
        other->show();
        other->activateWindow();
        QWidget *shown = other.get();
        taker = std::move(other);
        return QTest::qWaitForWindowActive(shown);
    }
    default:
        sameWindowTaker->setFocus(reason);
        return sameWindowTaker->hasFocus();
    }
}

// What a question showed, and how it was answered.
struct Question
{
    bool asked = false;
    QString text;
    QString informativeText;
    QString defaultButton;
    QStringList buttons;
};

// Answers the next message box that opens, as the user would: by clicking the button with that
// text, or by pressing a key (Return, Escape) on the box.
class QuestionAnswerer
{
public:
    static QuestionAnswerer clicking(const QString &buttonText)
    {
        return QuestionAnswerer(buttonText, Qt::Key_unknown);
    }
    static QuestionAnswerer pressing(Qt::Key key) { return QuestionAnswerer(QString(), key); }

    // Runs ask, which opens the question, and answers it.
    template<typename Ask> Question answer(Ask ask)
    {
        Question question;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || question.asked)
                return;
            question.asked = true;
            question.text = box->text();
            question.informativeText = box->informativeText();
            if (box->defaultButton())
                question.defaultButton = box->defaultButton()->text();
            for (QAbstractButton *button : box->buttons())
                question.buttons.append(button->text());
            if (m_key != Qt::Key_unknown) {
                QTest::keyClick(box, m_key);
                return;
            }
            for (QAbstractButton *button : box->buttons()) {
                if (button->text() == m_buttonText)
                    button->click();
            }
        });
        poll.start();
        ask();
        poll.stop();
        return question;
    }

private:
    QuestionAnswerer(QString buttonText, Qt::Key key)
        : m_buttonText(std::move(buttonText)), m_key(key)
    {
    }

    QString m_buttonText;
    Qt::Key m_key;
};

// A dark theme's palette: light text on dark grey, a blue selection.
inline QPalette darkPalette()
{
    QPalette palette(QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The application's palette for as long as it lives.
class PaletteInUse
{
public:
    explicit PaletteInUse(const QPalette &palette) : m_before(QApplication::palette())
    {
        QApplication::setPalette(palette);
    }
    ~PaletteInUse() { QApplication::setPalette(m_before); }
    Q_DISABLE_COPY_MOVE(PaletteInUse)

private:
    QPalette m_before;
};

} // namespace ContentViewTesting
