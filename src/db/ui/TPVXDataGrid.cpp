/*
 * Shows the rows of a grid model as a table with a narrow indicator column, and turns keys and
 * clicks into moves, marks and edits. The model holds the current row, the marks and the editing
 * state; the view's own selection stays off, and the delegate paints the marks from model roles.
 * Moves go to the model first and the view's current cell is then set to match, so the two agree.
 * An open editor writes to the current cell, so it has to be committed before that cell changes.
 * Edits pass from the line editor through the delegate to the model, which reports a failed commit
 * back by signal.
 */
#include "db/ui/TPVXDataGrid.h"

#include "i18n/TDict.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <QValidator>

#include <algorithm>
#include <utility>

// ---- in-place editor ------------------------------------------------------------------------------------

namespace {

// Refuses, as they are typed, characters the field does not take and texts that no longer fit a text field;
// a number may be incomplete while it is typed (the commit checks it whole).
class FieldValidator : public QValidator {
public:
    FieldValidator(const TPVXGridModel* model, int column, QObject* parent)
        : QValidator(parent)
        , model_(model)
        , column_(column)
    {
    }
    // Invalid makes the line editor refuse the keystroke, while Intermediate lets it stand as
    // unfinished input. The characters are checked first, so a wrong one is refused in number
    // fields too.
    State validate(QString& input, int&) const override
    {
        for (QChar c : input)
            if (!model_->IsValidChar(column_, c))
                return Invalid;
        if (model_->Accepts(column_, input))
            return Acceptable;
        return model_->IsTextColumn(column_) ? Invalid : Intermediate;
    }

private:
    const TPVXGridModel* model_;
    int column_;
};

} // namespace

// Creates the cell editor, carries its text to and from the model, and paints the cells. It
// remembers the latest editor so that the grid can commit it without waiting for a focus change or
// a key.
class TPVXGridDelegate : public QStyledItemDelegate {
public:
    explicit TPVXGridDelegate(TPVXDataGrid* grid)
        : QStyledItemDelegate(grid)
        , grid_(grid)
    {
    }

    // Null before the first edit and after the editor is destroyed. Qt deletes a closed editor
    // later, so the pointer can outlast the edit; CommitEditor therefore asks EditorOpen as well.
    QLineEdit* Editor() const { return editor_; }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* edit = new QLineEdit(parent);
        edit->setFrame(false);
        // The validator is a child of the editor and is deleted with it.
        edit->setValidator(new FieldValidator(grid_->Model(), index.column(), edit));
        editor_ = edit;
        // What is left of a text field is told as the user types (the window shows it).
        if (grid_->Model()->IsTextColumn(index.column())) {
            const int column = index.column();
            TPVXDataGrid* grid = grid_;
            // Connected before setEditorData fills the editor, so a text that is already in the
            // cell is announced too. The count is held at 0 or above because -1 is what
            // closeEditor sends when the edit ends.
            QObject::connect(edit, &QLineEdit::textChanged, grid, [grid, column](const QString& text) {
                Q_EMIT grid->EditorBytesLeft(std::max(0, grid->Model()->BytesLeft(column, text).value_or(0)));
            });
        }
        // A new editor may exist by the time the old one is destroyed; the comparison keeps the
        // old one from clearing the pointer to the new.
        QObject::connect(edit, &QObject::destroyed, edit, [this, edit] {
            if (editor_ == edit)
                editor_ = nullptr;
        });
        return edit;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* edit = static_cast<QLineEdit*>(editor);
        // The view hands every repaint of a range of rows to the open editor too: a text the user changed
        // stays until it is committed or dropped.
        if (edit->isModified())
            return;
        edit->setText(index.data(Qt::EditRole).toString());
        edit->setModified(false);
    }
    // Only a changed text is written.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        auto* edit = static_cast<QLineEdit*>(editor);
        if (!edit->isModified())
            return;
        // Cleared before the write, so that a second commit of the same editor writes nothing and
        // a repaint during the write may refresh the text through setEditorData.
        edit->setModified(false);
        model->setData(index, edit->text(), Qt::EditRole);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        // Only the model's marks decide the highlight, so whatever selection state the view passes
        // in is dropped first.
        opt.state &= ~QStyle::State_Selected;
        if (index.column() == 0) {
            painter->fillRect(opt.rect, opt.palette.button());
            paintIndicator(painter, opt, TPVXGridModel::Indicator(index.data(TPVXGridModel::IndicatorRole).toInt()));
            return;
        }
        // State_Active gives marked rows the active highlight colour even while the window is
        // inactive.
        if (index.data(TPVXGridModel::MarkedRole).toBool())
            opt.state |= QStyle::State_Selected | QStyle::State_Active;
        QStyledItemDelegate::paint(painter, opt, index);
    }

protected:
    // Moves between rows leave the editor: the edit is committed and the key goes to the grid.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            switch (key->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown: {
                auto* editor = qobject_cast<QWidget*>(object);
                // The key is copied with its modifiers and sent only after the commit and the
                // close, so the edit lands in the old row and the grid sees the key with no editor
                // open. Shift+Down typed in an editor thus still extends the marks.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                Q_EMIT commitData(editor);
                Q_EMIT closeEditor(editor, NoHint);
                QApplication::sendEvent(grid_, &copy);
                return true;
            }
            default: break;
            }
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

private:
    TPVXDataGrid* grid_;
    mutable QLineEdit* editor_ = nullptr;

    // The indicator marks, drawn at the right edge of the cell: a triangle for the current row, a dot for another
    // marked row, both for the current row inside a multi-selection, a text cursor while the editor is open.
    static void paintIndicator(QPainter* painter, const QStyleOptionViewItem& opt, TPVXGridModel::Indicator kind)
    {
        if (kind == TPVXGridModel::indNone)
            return;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QColor ink = opt.palette.color(QPalette::ButtonText);
        painter->setPen(Qt::NoPen);
        painter->setBrush(ink);
        const QRectF r = QRectF(opt.rect).adjusted(1, 1, -1, -1);
        // The mark is at most 10 pixels high and 0.6 times as wide: a cell of 12 by 20 leaves 10
        // by 18 inside the border, which gives h = 10, w = 6 and a centre 3 pixels from the right
        // edge.
        const double h = std::min(r.height(), 10.0), w = std::min(r.width(), h * 0.6);
        const QPointF c(r.right() - w / 2, r.center().y());
        if (kind == TPVXGridModel::indCurrent || kind == TPVXGridModel::indCurrSel) {
            QPainterPath tri;
            tri.moveTo(c.x() - w / 2, c.y() - h / 2);
            tri.lineTo(c.x() + w / 2, c.y());
            tri.lineTo(c.x() - w / 2, c.y() + h / 2);
            tri.closeSubpath();
            painter->drawPath(tri);
            if (kind == TPVXGridModel::indCurrSel) {
                painter->setBrush(opt.palette.color(QPalette::Highlight));
                painter->drawEllipse(QPointF(c.x() - w / 2 + 1.5, c.y()), 1.5, 1.5);
            }
        } else if (kind == TPVXGridModel::indSelected) {
            painter->drawEllipse(c, w / 2, w / 2);
        } else if (kind == TPVXGridModel::indEdit) {
            painter->setPen(QPen(ink, 1.4));
            painter->drawLine(QPointF(c.x(), c.y() - h / 2), QPointF(c.x(), c.y() + h / 2));
            painter->drawLine(QPointF(c.x() - w / 2, c.y() - h / 2), QPointF(c.x() + w / 2, c.y() - h / 2));
            painter->drawLine(QPointF(c.x() - w / 2, c.y() + h / 2), QPointF(c.x() + w / 2, c.y() + h / 2));
        }
        painter->restore();
    }
};

// ---- the grid -------------------------------------------------------------------------------------------

namespace {
constexpr int kIndicatorWidth = 12;
}

// A model passed in keeps its own parent, while a default one is a child of the grid. The delegate
// needs the grid as its parent because setItemDelegate takes no ownership.
TPVXDataGrid::TPVXDataGrid(QWidget* parent, TPVXGridModel* model)
    : QTableView(parent)
    , model_(model ? model : new TPVXGridModel(this))
    , delegate_(new TPVXGridDelegate(this))
{
    setModel(model_);
    setItemDelegate(delegate_);
    // The marks are the model's; the view's own selection is not used.
    setSelectionMode(QAbstractItemView::NoSelection);
    // No mouse trigger is listed because mousePressEvent decides itself when a click opens the
    // editor.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    // Without this the view would scroll to each new current cell, even when followCurrentRow is
    // told not to scroll.
    setAutoScroll(false);
    setTabKeyNavigation(false);
    setWordWrap(false);
    setShowGrid(true);
    verticalHeader()->hide();
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // Equal row heights are what VisibleRows relies on.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setStretchLastSection(true);
    connect(model_, &TPVXGridModel::CurrentRowChanged, this, &TPVXDataGrid::followCurrentRow);
    connect(model_, &TPVXGridModel::CommitFailed, this, &TPVXDataGrid::showCommitError);
    connect(model_, &TPVXGridModel::LaidOut, this, &TPVXDataGrid::applyWidths);
    // The first rows of an empty list widen the columns they do not fit (unless the user set the width).
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int) {
        // Only an insertion at the top can be the first rows of an empty list; rows added further
        // down leave the widths alone.
        if (first == 0)
            applyWidths();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        // Reports only widths the user dragged: applyWidths sets the flag while it works, and
        // column 0 is the fixed indicator.
        if (!applyingWidths_ && column > 0 && column < model_->columnCount() - 1) // the last one stretches
            Q_EMIT ColumnResizedByUser(column, width);
    });
    applyWidths();
}

TPVXDataGrid::~TPVXDataGrid() = default;

void TPVXDataGrid::SetColumns(std::vector<TColumn> columns)
{
    model_->SetColumns(std::move(columns));
}

// Sets the column widths from the given width, the header and the sampled cells, unless UserWidth
// supplies a positive one. It runs again after a new layout or rows inserted at the top, so it
// must not pass its own changes off as the user's.
void TPVXDataGrid::applyWidths()
{
    setColumnWidth(0, kIndicatorWidth);
    // The minimum holds for all sections, so it may not exceed the narrow indicator column.
    horizontalHeader()->setMinimumSectionSize(kIndicatorWidth);
    // A column is never narrower than its header text (in every language), nor than the texts of its first rows
    // (the widths are given for a smaller font than most desktops use).
    const auto& columns = model_->Columns();
    const QFontMetrics header(horizontalHeader()->font()), cells(font());
    // Room for two average characters and 4 pixels: an average width of 7 gives 18.
    const int margin = 2 * cells.averageCharWidth() + 4;
    const int sampleRows = std::min(model_->RowCount(), 50);
    // The old value is put back at the end instead of false, so a nested call does not end the
    // protection of the outer one.
    const bool wasApplying = std::exchange(applyingWidths_, true);
    for (size_t i = 0; i + 1 < columns.size(); ++i) { // the last column fills the rest
        // The column list lacks the indicator, so entry 0 is model column 1.
        const int column = int(i) + 1;
        if (const int user = UserWidth ? UserWidth(column) : 0; user > 0) {
            setColumnWidth(column, user);
            continue;
        }
        // The header's own hint holds the sort arrow and the style's padding as well as the text.
        int width = std::max({columns[i].Width,
                              header.horizontalAdvance(model_->headerData(column, Qt::Horizontal).toString()) + margin,
                              horizontalHeader()->sectionSizeHint(column)});
        // Only read-only columns grow with their contents, measured over at most 50 rows to bound
        // the work; editable ones keep the width found so far.
        if (columns[i].ReadOnly)
            for (int row = 0; row < sampleRows; ++row)
                width = std::max(width, cells.horizontalAdvance(model_->index(row, column).data().toString()) + margin);
        setColumnWidth(column, width);
    }
    if (!columns.empty())
        setColumnWidth(int(columns.size()), columns.back().Width);
    applyingWidths_ = wasApplying;
}

// The page step of PageUp and PageDown. A partly visible row is not counted (305 pixels at 20 per
// row give 15), and the minimum of 1 keeps the keys moving in a very low window.
int TPVXDataGrid::VisibleRows() const
{
    const int h = verticalHeader()->defaultSectionSize();
    return std::max(1, h > 0 ? viewport()->height() / h : 1);
}

// Brings the view's current cell to the model's current row, keeping the column where it can. A
// negative row means there is none and leaves the cell as it is.
void TPVXDataGrid::followCurrentRow(int row, bool scroll)
{
    if (row < 0)
        return;
    const int column = std::max(1, currentIndex().isValid() ? currentIndex().column() : 1);
    // The column is capped because the layout may have fewer columns than the one the current cell
    // came from.
    const QModelIndex idx = model_->index(row, std::min(column, model_->columnCount() - 1));
    if (idx != currentIndex())
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    if (scroll)
        scrollTo(idx);
}

void TPVXDataGrid::moveTo(int row, int column)
{
    const int columns = model_->columnCount();
    // The inner max keeps the upper bound from falling below 1, which std::clamp requires, when
    // only the indicator column exists.
    column = std::clamp(column, 1, std::max(1, columns - 1));
    model_->SetCurrentRow(row);
    // Callers pass rows beyond either end (row 3 less a page of 15 is -12), so the cell is built
    // from the row the model reports and not from the argument.
    const QModelIndex idx = model_->index(model_->CurrentRow(), column);
    selectionModel()->setCurrentIndex(idx, QItemSelectionModel::NoUpdate);
    scrollTo(idx);
}

// The order matters: the edit is stored while its row is still current, the waiting refresh comes
// next, and the rows are counted only then, as the refresh may have emptied the list.
void TPVXDataGrid::navigate(int row)
{
    CommitEditor();
    model_->CarryOutRefresh();
    if (model_->RowCount() == 0)
        return;
    moveTo(row, currentIndex().column());
    model_->MarkCurrentOnly();
}

bool TPVXDataGrid::FindValue(const TVariant& value, const QString& fieldName, const QString& format)
{
    // Committed first, because the search may move the current row and the editor's text belongs
    // to the old one.
    CommitEditor();
    return model_->FindValue(value, fieldName, format);
}

// Writes the editor's text into the current cell and closes it; does nothing without an open
// editor. Callers run it before they change the current cell, since the target is taken from
// currentIndex at this moment.
void TPVXDataGrid::CommitEditor()
{
    if (QLineEdit* editor = delegate_->Editor(); editor && EditorOpen()) {
        delegate_->setModelData(editor, model_, currentIndex());
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// Shows the reason as a tooltip below the current cell, so the user can go on without closing a
// dialog.
void TPVXDataGrid::showCommitError(const QString& why)
{
    const QRect cell = visualRect(currentIndex());
    QToolTip::showText(viewport()->mapToGlobal(cell.bottomLeft()),
                       Dict().Translate(QStringLiteral("The value was not stored:")) + QLatin1Char(' ') + why, this);
}

bool TPVXDataGrid::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    // Refusing here covers keys, typing and clicks alike, as they all open the editor through this
    // method.
    if (!index.isValid() || !model_->CanEdit(index.column()))
        return false;
    const bool opened = QTableView::edit(index, trigger, event);
    // The model is told only when an editor really opened; closeEditor is the counterpart that
    // resets the state.
    if (opened)
        model_->SetEditing(true);
    return opened;
}

void TPVXDataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Tab and Backtab would move the editor along the row; here they only leave it.
    QTableView::closeEditor(editor,
                            hint == QAbstractItemDelegate::EditNextItem
                                    || hint == QAbstractItemDelegate::EditPreviousItem
                                ? QAbstractItemDelegate::NoHint
                                : hint);
    // Commit, Escape and the row keys all end here, so the editing state is reset in one place.
    // The -1 tells listeners that no editor is open.
    model_->SetEditing(false);
    Q_EMIT EditorBytesLeft(-1);
}

// Keys that move or press Escape end by marking just the current row. Branches that return early,
// such as Shift moves, Ctrl+A and Enter, leave the marks to the model.
void TPVXDataGrid::keyPressEvent(QKeyEvent* event)
{
    if (model_->RowCount() == 0) {
        QTableView::keyPressEvent(event);
        return;
    }
    // The key is used up by the refresh: the rows it was meant for may have changed, so it must
    // not act on the new ones.
    if (model_->RefreshPending() && !model_->Editing()) {
        model_->CarryOutRefresh();
        return;
    }
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers();
    const int row = model_->CurrentRow();
    const int column = currentIndex().isValid() ? currentIndex().column() : 1;
    if ((mods & Qt::ShiftModifier) && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The edit has to be stored before ShiftMove changes the current row.
        CommitEditor();
        model_->ShiftMove(key == Qt::Key_Up ? -1 : 1);
        return;
    }
    if (mods & Qt::ControlModifier) {
        if (key == Qt::Key_A)
            model_->SelectAll();
        else
            QTableView::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_PageUp: moveTo(row - VisibleRows(), column); break;
    case Qt::Key_PageDown: moveTo(row + VisibleRows(), column); break;
    case Qt::Key_Home: moveTo(0, column); break;
    case Qt::Key_End: moveTo(model_->RowCount() - 1, column); break;
    case Qt::Key_Up: moveTo(row - 1, column); break;
    case Qt::Key_Down: moveTo(row + 1, column); break;
    case Qt::Key_Left: moveTo(row, column - 1); break;
    case Qt::Key_Right: moveTo(row, column + 1); break;
    case Qt::Key_Delete:
        // A hook replaces the model's own deletion entirely, so it has to do the deleting itself.
        if (DeleteHook)
            DeleteHook();
        else
            model_->DeleteMarked();
        break;
    // AllEditTriggers opens the editor whatever triggers the constructor allowed; mousePressEvent
    // uses it the same way.
    case Qt::Key_F2: edit(currentIndex(), AllEditTriggers, event); break;
    case Qt::Key_Return:
    case Qt::Key_Enter: Q_EMIT RowActivated(row); return;
    case Qt::Key_Escape: break;
    default:
        // Typing opens the editor with the character typed.
        QTableView::keyPressEvent(event);
        return;
    }
    // Delete works on the marked rows, so what stays marked afterwards is left to the model or the
    // hook.
    if (key != Qt::Key_Delete)
        model_->MarkCurrentOnly();
}

void TPVXDataGrid::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !idx.isValid()) {
        QTableView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // Read before CommitEditor, which closes the editor and would make the answer false.
    const bool wasEditing = EditorOpen();
    CommitEditor();
    // With a refresh waiting, a click only carries it out, unless it has just ended an edit; then
    // it goes on to select.
    if (model_->RefreshPending() && !wasEditing) {
        model_->CarryOutRefresh();
        return;
    }
    // A click on the indicator counts as one on the first data column, since column 0 is never
    // made current here.
    const int column = std::max(1, idx.column());
    // Taken before ClickRow and setCurrentIndex change what is current; afterwards the test would
    // hold for any clicked cell.
    const bool wasCurrent = idx.row() == model_->CurrentRow() && column == currentIndex().column();
    model_->ClickRow(idx.row(), event->modifiers());
    const QModelIndex target = model_->index(idx.row(), column);
    selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
    // A plain click on the cell that was already current opens the editor. A click that has just
    // closed one does not open it again, and Shift or Ctrl only change marks.
    if (wasCurrent && !wasEditing && !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
        edit(target, AllEditTriggers, event);
}

void TPVXDataGrid::mouseMoveEvent(QMouseEvent* event)
{
    event->accept(); // no rubber band: marks change by click, Shift and Ctrl
}

void TPVXDataGrid::mouseReleaseEvent(QMouseEvent* event)
{
    // The base class is not called, so the view emits no clicked() signal.
    event->accept();
}

// Does the same as Enter for the row under the pointer. Other buttons and the empty area do
// nothing, and the base class is left out, so no doubleClicked() follows.
void TPVXDataGrid::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex idx = indexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && idx.isValid())
        Q_EMIT RowActivated(idx.row());
}
