#include "views/ResizableLamelView.h"

#include "models/LamelListViewModel.h"
#include "models/ModelError.h"
#include "views/ColorSwatch.h"
#include "views/DeleteConfirmationView.h"
#include "views/LamelColors.h"
#include "views/LamelTextEdit.h"
#include "views/ResizeHandle.h"
#include "views/ToolIcons.h"

#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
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
        [this](double width) {
            auto bound = boundLamel();
            if (!bound)
                return;
            bound->width = width;
            writeBoundLamel(*bound);
        },
        this);
    connect(m_resizeHandle, &ResizeHandle::dragEnded, this, &ResizableLamelView::storeWidth);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(padding, padding, 0, padding);
    auto *editorBox = new QVBoxLayout;
    editorBox->setContentsMargins(editorPadding, editorPadding, editorPadding, editorPadding);
    editorBox->addWidget(m_editor);
    column->addLayout(editorBox, 1);
    column->addWidget(m_toolRow);

    m_resizeHandle->raise();
    const auto bound = boundLamel();
    showStoredText(bound ? bound->text : m_shownLamel.text);
}

ResizableLamelView::~ResizableLamelView()
{
    if (m_viewModel)
        flushPendingSave();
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
    palette.setColor(QPalette::Text, QColor(0x1d, 0x1d, 0x1f));
    palette.setColor(QPalette::PlaceholderText, QColor(0x1d, 0x1d, 0x1f, 0x80));
    m_editor->setPalette(palette);
    m_editor->installEventFilter(this);

    // The document says what changed, so that a keystroke costs nothing in proportion to the
    // whole text.
    connect(m_editor->document(), &QTextDocument::contentsChange, this,
            &ResizableLamelView::textEdited);
}

void ResizableLamelView::buildToolRow()
{
    m_toolRow = new QWidget(this);
    auto *row = new QHBoxLayout(m_toolRow);
    row->setContentsMargins(8, 0, 0, 8);
    row->setSpacing(8);
    for (const QColor &color : backgroundColors()) {
        auto *swatch = new ColorSwatch(color, m_toolRow);
        connect(swatch, &ColorSwatch::picked, this, &ResizableLamelView::pickColor);
        m_swatches.append(swatch);
        row->addWidget(swatch, 0, Qt::AlignVCenter);
    }
    row->addStretch(1);

    m_trashButton = new QToolButton(m_toolRow);
    m_trashButton->setIcon(trashIcon());
    m_trashButton->setIconSize(QSize(16, 16));
    m_trashButton->setAutoRaise(true);
    m_trashButton->setFocusPolicy(Qt::NoFocus);
    m_trashButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    m_trashButton->setCursor(Qt::PointingHandCursor);
    connect(m_trashButton, &QToolButton::clicked, this, &ResizableLamelView::askDelete);
    row->addWidget(m_trashButton, 0, Qt::AlignVCenter);

    // A click on the row or its spacer ends at the editor (already focused), not at some
    // focusable ancestor further up.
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

void ResizableLamelView::flushPendingSave()
{
    if (m_debouncer.hasPendingAction())
        m_debouncer.flush();
}

QColor ResizableLamelView::borderColor() const
{
    QColor color = m_textEditorFocused ? QColor(Qt::black) : QColor(Qt::gray);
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

void ResizableLamelView::textEdited(int, int charsRemoved, int charsAdded)
{
    // A change of format alone, or the editor taking a text that was stored, is no edit.
    if (m_showingStoredText || (charsRemoved == 0 && charsAdded == 0))
        return;
    m_debouncer.debounce([this] { saveTextDebounced(); });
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

    m_deletePopover = popover;
    confirmation->deleteButton()->setFocus();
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

void ResizableLamelView::setTextEditorFocused(bool focused)
{
    if (focused == m_textEditorFocused)
        return;
    m_textEditorFocused = focused;
    m_toolRow->setVisible(focused);
    update();
}

void ResizableLamelView::reportFailure(const QString &whatFailed, const ModelError &error)
{
    emit actionFailed(tr("%1: %2").arg(whatFailed, error.message()), error.changeKept());
}

QRectF ResizableLamelView::backgroundRect() const
{
    // Inset by half a point so the 1-point border is drawn whole and crisp.
    return QRectF(padding, padding, width() - padding, height() - 2 * padding)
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

void ResizableLamelView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_resizeHandle->setGeometry(width() - ResizeHandle::stripWidth, padding,
                                ResizeHandle::stripWidth, std::max(0, height() - 2 * padding));
}

bool ResizableLamelView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editor) {
        if (event->type() == QEvent::FocusIn) {
            setTextEditorFocused(true);
        } else if (event->type() == QEvent::FocusOut) {
            // Opening the delete popover or switching windows keeps the editor as its
            // window's focus: the tool row stays for when the user comes back.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason)
                setTextEditorFocused(false);
        }
    }
    return QWidget::eventFilter(watched, event);
}
