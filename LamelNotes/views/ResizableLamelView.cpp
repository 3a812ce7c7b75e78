#include "views/ResizableLamelView.h"

#include "models/LamelListViewModel.h"
#include "models/ModelError.h"
#include "views/ColorSwatch.h"
#include "views/DeleteConfirmationView.h"
#include "views/LamelColors.h"
#include "views/LamelTextEdit.h"
#include "views/ResizeHandle.h"
#include "views/ToolIcons.h"

#include <QApplication>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

int ResizableLamelView::cellWidth(double lamelWidth)
{
    const double shown = std::max(ResizeHandle::minimumWidth, lamelWidth);
    // A damaged row may hold anything; keep the geometry within what a widget can take.
    return padding + int(std::lround(std::min(shown, 1.0e6)));
}

ResizableLamelView::ResizableLamelView(const Lamel &lamel, LamelListViewModel *viewModel,
                                       QWidget *parent)
    : QWidget(parent), m_shownLamel(lamel), m_viewModel(viewModel)
{
    buildEditor();
    buildToolRow();

    m_resizeHandle = new ResizeHandle(
        [this] {
            const auto bound = boundLamel();
            return bound ? bound->width : m_shownLamel.width;
        },
        [this](double width) { setBoundWidth(width); }, this);
    connect(m_resizeHandle, &ResizeHandle::dragEnded, this, &ResizableLamelView::storeWidth);

    m_column = new QVBoxLayout(this);
    placePaddings();
    auto *editorBox = new QVBoxLayout;
    editorBox->setContentsMargins(editorPadding, editorPadding, editorPadding, editorPadding);
    editorBox->addWidget(m_editor);
    m_column->addLayout(editorBox, 1);
    m_column->addWidget(m_toolRow);

    m_resizeHandle->raise();
    const auto bound = boundLamel();
    showStoredText(bound ? bound->text : m_shownLamel.text);
}

ResizableLamelView::~ResizableLamelView()
{
    if (m_viewModel) {
        finishKeyboardResize();
        flushPendingSave();
    }
}

void ResizableLamelView::buildEditor()
{
    m_editor = new LamelTextEdit(extraLineSpacing, this);
    m_editor->setFrameShape(QFrame::NoFrame);
    m_editor->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The lamel's colour shows through, and every lamel colour is light: the text stays
    // dark whatever the desktop theme.
    m_editor->setAutoFillBackground(false);
    m_editor->viewport()->setAutoFillBackground(false);
    QPalette palette = m_editor->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, lamelTextColor());
    QColor placeholder = lamelTextColor();
    placeholder.setAlpha(0x80);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    m_editor->setPalette(palette);
    m_editor->installEventFilter(this);
    m_editor->setFocusPolicy(Qt::StrongFocus);

    // The document says what changed, so that a keystroke costs nothing in proportion to the
    // whole text.
    connect(m_editor->document(), &QTextDocument::contentsChange, this,
            &ResizableLamelView::followContentsChange);
}

void ResizableLamelView::buildToolRow()
{
    m_toolRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_toolRow);
    row->setSpacing(8);
    for (qsizetype index = 0; index < backgroundColors().size(); ++index) {
        auto *swatch =
            new ColorSwatch(backgroundColors()[index], backgroundColorName(index), m_toolRow);
        connect(swatch, &ColorSwatch::picked, this, &ResizableLamelView::pickColor);
        swatch->installEventFilter(this);
        m_swatches.append(swatch);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);

    m_trashButton = new QToolButton(m_toolRow);
    m_trashButton->setIcon(trashIcon());
    m_trashButton->setAccessibleName(tr("Delete Lamel"));
    m_trashButton->setToolTip(tr("Delete Lamel"));
    m_trashButton->setIconSize(QSize(16, 16));
    m_trashButton->setAutoRaise(true);
    // Reached with Tab, never by a click, which leaves the focus where it is.
    m_trashButton->setFocusPolicy(Qt::TabFocus);
    m_trashButton->setStyleSheet(QStringLiteral(
        "QToolButton { border: none; background: transparent; padding: 2px; }"
        "QToolButton:focus { border: 2px solid palette(highlight); border-radius: 4px;"
        " padding: 0px; }"));
    m_trashButton->installEventFilter(this);
    m_trashButton->setCursor(Qt::PointingHandCursor);
    connect(m_trashButton, &QToolButton::clicked, this, &ResizableLamelView::askDelete);
    row->addWidget(m_trashButton, 0, Qt::AlignVCenter);

    // A click on the row, its spacer, a swatch or the trash button ends at the editor, not at
    // some focusable ancestor further up.
    m_toolRow->setFocusPolicy(Qt::ClickFocus);
    m_toolRow->setFocusProxy(m_editor);
    m_toolRow->hide();
}

void ResizableLamelView::setShownLamel(const Lamel &lamel)
{
    const bool repaint = lamel.background != m_shownLamel.background;
    const bool resize = lamel.width != m_shownLamel.width;
    m_shownLamel = lamel;
    if (repaint)
        update();
    if (resize)
        updateGeometry();
    if (!m_debouncer.hasPendingAction() && lamel.text != m_storedText)
        showStoredText(lamel.text);
}

void ResizableLamelView::setPositionInRow(qsizetype index, qsizetype count)
{
    const QString name = tr("Lamel %1 of %2").arg(index + 1).arg(count);
    // Each change is told to screen readers: only a real one.
    if (m_editor->accessibleName() != name)
        m_editor->setAccessibleName(name);
}

QString ResizableLamelView::text() const
{
    return m_editor->toPlainText();
}

bool ResizableLamelView::hasPendingSave() const
{
    return m_debouncer.hasPendingAction() ||
           (m_viewModel && m_viewModel->hasUnstoredChange(m_shownLamel.id));
}

bool ResizableLamelView::showDeleteConfirmation() const
{
    return m_deletePopover && m_deletePopover->isVisible();
}

QFrame *ResizableLamelView::deletePopover() const
{
    return m_deletePopover;
}

QList<QWidget *> ResizableLamelView::focusStops() const
{
    QList<QWidget *> stops;
    if (m_toolRow->isVisibleTo(this)) {
        for (ColorSwatch *swatch : m_swatches)
            stops.append(swatch);
        stops.append(m_trashButton);
    }
    stops.append(m_editor);
    return stops;
}

void ResizableLamelView::flushPendingSave()
{
    if (m_debouncer.hasPendingAction())
        m_debouncer.flush();
}

QColor ResizableLamelView::borderColor() const
{
    QColor color = m_focusWithin ? QColor(Qt::black) : QColor(Qt::gray);
    color.setAlphaF(0.4f);
    return color;
}

QSize ResizableLamelView::sizeHint() const
{
    return QSize(cellWidth(m_shownLamel.width), QWidget::sizeHint().height());
}

void ResizableLamelView::showStoredText(const QString &text)
{
    // The editor holds m_storedText now. Replace only what differs between the two.
    const QString &shown = m_storedText;
    const qsizetype shorter = std::min(shown.size(), text.size());
    qsizetype prefix = 0;
    while (prefix < shorter && shown[prefix] == text[prefix])
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix &&
           shown[shown.size() - 1 - suffix] == text[text.size() - 1 - suffix])
        ++suffix;

    QTextDocument *document = m_editor->document();
    const QScopedValueRollback showing(m_showingStoredText, true);
    // What the user could undo was typed over a text that is no longer there.
    document->setUndoRedoEnabled(false);
    QTextCursor cursor(document);
    // In an edit block this cursor, used once, skips working out its own place on the screen.
    cursor.beginEditBlock();
    cursor.setPosition(int(prefix));
    cursor.setPosition(int(shown.size() - suffix), QTextCursor::KeepAnchor);
    const QString replacement = text.mid(prefix, text.size() - prefix - suffix);
    if (replacement.isEmpty())
        cursor.removeSelectedText();
    else
        cursor.insertText(replacement);
    cursor.endEditBlock();
    document->setUndoRedoEnabled(true);
    m_storedText = text;
}

void ResizableLamelView::followContentsChange(int, int charsRemoved, int charsAdded)
{
    // A change of format alone, or the editor taking a text that was stored, is no edit.
    if (m_showingStoredText || (charsRemoved == 0 && charsAdded == 0))
        return;
    m_debouncer.debounce([this] { saveTextDebounced(); });
    emit textEdited();
}

void ResizableLamelView::saveTextDebounced()
{
    // Taken once, here, rather than at every keystroke.
    const QString text = m_editor->toPlainText();
    m_storedText = text;
    changeAndStoreBoundLamel([&text](Lamel &lamel) { lamel.text = text; },
                             tr("The text could not be saved"));
}

void ResizableLamelView::storeWidth(double widthBeforeDrag, double widthAfterDrag)
{
    if (widthBeforeDrag == widthAfterDrag)
        return;
    // The drag has already written the width into the list.
    changeAndStoreBoundLamel([](Lamel &) {}, tr("The new width could not be saved"));
}

void ResizableLamelView::setBoundWidth(double width)
{
    auto bound = boundLamel();
    if (!bound)
        return;
    bound->width = width;
    writeBoundLamel(*bound);
}

void ResizableLamelView::stepWidth(bool grow)
{
    const auto bound = boundLamel();
    if (!bound)
        return;
    if (!m_widthBeforeKeyboardResize)
        m_widthBeforeKeyboardResize = bound->width;
    // From the width shown, as a drag starts from it.
    const double shown = std::max(ResizeHandle::minimumWidth, bound->width);
    setBoundWidth(std::max(ResizeHandle::minimumWidth, shown + (grow ? widthStep : -widthStep)));
}

void ResizableLamelView::finishKeyboardResize()
{
    if (!m_widthBeforeKeyboardResize)
        return;
    const double widthBefore = *m_widthBeforeKeyboardResize;
    m_widthBeforeKeyboardResize.reset();
    if (const auto bound = boundLamel())
        storeWidth(widthBefore, bound->width);
}

void ResizableLamelView::pickColor(const QColor &color)
{
    const quint64 background = hexValue(color);
    changeAndStoreBoundLamel([background](Lamel &lamel) { lamel.background = background; },
                             tr("The colour could not be saved"));
}

void ResizableLamelView::changeAndStoreBoundLamel(const std::function<void(Lamel &)> &change,
                                                  const QString &whatFailed)
{
    auto lamel = boundLamel();
    if (!lamel)
        return; // the lamel has left the list: nothing of this belongs anywhere else
    // As the list holds it: a width set by the handle goes along.
    change(*lamel);
    try {
        m_viewModel->updateLamel(*lamel);
    } catch (const ModelError &error) {
        reportFailure(whatFailed, error);
    }
}

void ResizableLamelView::askDelete()
{
    if (showDeleteConfirmation())
        return;
    auto *popover = new QFrame(this, Qt::Popup);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setFrameShape(QFrame::StyledPanel);
    auto *confirmation = new DeleteConfirmationView([this] { confirmDelete(); }, popover);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(confirmation);
    popover->adjustSize();

    // Below the trash button, centred on it, kept on the screen.
    const QPoint anchor =
        m_trashButton->mapToGlobal(QPoint(m_trashButton->width() / 2, m_trashButton->height()));
    QPoint topLeft(anchor.x() - popover->width() / 2, anchor.y() + 2);
    if (const QScreen *screen = m_trashButton->screen()) {
        const QRect available = screen->availableGeometry();
        topLeft.setX(std::clamp(topLeft.x(), available.left(),
                                std::max(available.left(), available.right() - popover->width())));
    }
    popover->move(topLeft);

    // The popover itself takes the focus: Return or Space straight after opening deletes
    // nothing; Tab goes on to "Delete", Escape closes.
    popover->setAccessibleName(tr("Delete this lamel?"));
    popover->setFocus(Qt::PopupFocusReason);
    m_deletePopover = popover;
    popover->show();
}

void ResizableLamelView::confirmDelete()
{
    if (const auto lamel = boundLamel()) {
        try {
            m_viewModel->deleteLamel(*lamel);
        } catch (const ModelError &error) {
            reportFailure(tr("The lamel could not be deleted"), error);
        }
    }
    if (m_deletePopover)
        m_deletePopover->close();
}

std::optional<Lamel> ResizableLamelView::boundLamel() const
{
    if (!m_viewModel)
        return std::nullopt;
    return m_viewModel->lamelWithId(m_shownLamel.id);
}

void ResizableLamelView::writeBoundLamel(const Lamel &lamel)
{
    if (m_viewModel)
        m_viewModel->replaceLamelInList(lamel);
}

void ResizableLamelView::setFocusWithin(bool focused)
{
    if (focused == m_focusWithin)
        return;
    m_focusWithin = focused;
    m_toolRow->setVisible(focused);
    update();
}

void ResizableLamelView::reportFailure(const QString &whatFailed, const ModelError &error)
{
    emit actionFailed(tr("%1: %2").arg(whatFailed, error.message()), error.changeKept());
}

QRectF ResizableLamelView::backgroundRect() const
{
    // The padding is on the leading edge. Inset by half a point so the 1-point border is drawn
    // whole and crisp.
    const int left = isRightToLeft() ? 0 : padding;
    return QRectF(left, padding, width() - padding, height() - 2 * padding)
        .adjusted(0.5, 0.5, -0.5, -0.5);
}

void ResizableLamelView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(backgroundRect(), cornerRadius, cornerRadius);
    painter.fillPath(shape, colorFromHex(m_shownLamel.background));
    painter.setPen(QPen(borderColor(), 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(shape);
}

void ResizableLamelView::mousePressEvent(QMouseEvent *event)
{
    if (!backgroundRect().contains(event->position())) {
        event->ignore();
        return;
    }
    m_editor->setFocus(Qt::MouseFocusReason);
    event->accept();
}

void ResizableLamelView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeResizeHandle();
}

void ResizableLamelView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) {
        placePaddings();
        placeResizeHandle();
        update();
    }
}

void ResizableLamelView::placePaddings()
{
    // The paddings on the leading edge: a layout's margins are not mirrored.
    const bool rightToLeft = isRightToLeft();
    m_column->setContentsMargins(rightToLeft ? 0 : padding, padding, rightToLeft ? padding : 0,
                                 padding);
    m_toolRow->layout()->setContentsMargins(rightToLeft ? 0 : toolRowPadding, 0,
                                            rightToLeft ? toolRowPadding : 0, toolRowPadding);
}

void ResizableLamelView::placeResizeHandle()
{
    // On the trailing edge.
    const int left = isRightToLeft() ? 0 : width() - ResizeHandle::stripWidth;
    m_resizeHandle->setGeometry(left, padding, ResizeHandle::stripWidth,
                                std::max(0, height() - 2 * padding));
}

bool ResizableLamelView::eventFilter(QObject *watched, QEvent *event)
{
    auto *stop = qobject_cast<QWidget *>(watched);
    if (!stop || !focusStopsInclude(stop))
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        setFocusWithin(true);
        emit focusEntered(stop, static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::FocusOut:
        followFocusOut(static_cast<QFocusEvent *>(event));
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (handleKey(stop, static_cast<QKeyEvent *>(event)))
            return true;
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

bool ResizableLamelView::focusStopsInclude(const QWidget *widget) const
{
    return widget == m_editor || widget == m_trashButton ||
           std::find(m_swatches.cbegin(), m_swatches.cend(), widget) != m_swatches.cend();
}

void ResizableLamelView::followFocusOut(const QFocusEvent *event)
{
    // Opening the delete popover or switching windows leaves the focus where it is, for when
    // the user comes back: the tool row stays.
    if (event->reason() == Qt::PopupFocusReason || event->reason() == Qt::ActiveWindowFocusReason)
        return;
    // The widget that takes the focus has it already when this one hears of the loss.
    if (const QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        return;
    finishKeyboardResize();
    setFocusWithin(false);
    emit focusLeft();
}

bool ResizableLamelView::handleKey(QWidget *stop, QKeyEvent *event)
{
    const int key = event->key();
    const bool arrow = key == Qt::Key_Left || key == Qt::Key_Right;
    if (event->type() == QEvent::KeyRelease) {
        // A run of steps ends when its arrow goes up; the releases of its repeats do not end it.
        if (arrow && m_widthBeforeKeyboardResize && !event->isAutoRepeat()) {
            finishKeyboardResize();
            return true;
        }
        return false;
    }
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && modifiers & Qt::ControlModifier &&
        !(modifiers & Qt::AltModifier)) {
        const bool backwards = key == Qt::Key_Backtab || modifiers & Qt::ShiftModifier;
        emit neighbourRequested(backwards ? -1 : 1);
        return true;
    }
    if (arrow && modifiers == (Qt::ControlModifier | Qt::AltModifier)) {
        // The arrow toward the trailing edge, where the handle sits, widens.
        stepWidth((key == Qt::Key_Right) != isRightToLeft());
        return true;
    }
    if (stop == m_trashButton && (key == Qt::Key_Return || key == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier) {
        m_trashButton->click();
        return true;
    }
    return false;
}

bool ResizableLamelView::focusNextPrevChild(bool next)
{
    // Asked by a focus stop for the next or previous one; past either end the row decides.
    const QList<QWidget *> stops = focusStops();
    const qsizetype at = stops.indexOf(QApplication::focusWidget());
    const qsizetype to = at + (next ? 1 : -1);
    if (at >= 0 && to >= 0 && to < stops.size()) {
        stops[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    emit focusPassedOn(next);
    return true;
}
