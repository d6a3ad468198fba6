#pragma once
// TPVXDataGrid: the list control over a table cursor. A view of TPVXGridModel, which holds the rows, the
// marks, the anchor and the current row; the grid turns keys and clicks into the model's operations, paints the
// marks in the highlight colours and the indicator column's marks, and edits single cells in place (a value is
// written at once; characters the field does not take are refused as they are typed).
//
// Keys: Up/Down, Page Up/Down, Home/End move the current row, Left/Right the column (never onto the
// indicator), Shift+Up/Down extend the marked range from the anchor, Ctrl+A marks everything, Delete deletes
// the marked records (through DeleteHook when set), F2 or typing opens the editor, Enter commits it (outside
// the editor Enter activates the row, like a double click), Esc drops it. A refresh that waited while an edit was open is carried out by the next key or click instead.

#include "db/TPVXGridModel.h"

#include <QTableView>
#include <functional>

class TPVXGridDelegate;

class TPVXDataGrid : public QTableView {
    Q_OBJECT
public:
    // Shows the model given (a window core's list), or a model of its own.
    explicit TPVXDataGrid(QWidget* parent = nullptr, TPVXGridModel* model = nullptr);
    ~TPVXDataGrid() override;

    TPVXGridModel* Model() const { return model_; }
    void SetTable(TPVXTable* table) { model_->SetTable(table); }
    // The design columns (widths applied to the view).
    void SetColumns(std::vector<TColumn> columns);

    // The window's answer to Delete (its question and password); without it the marks are deleted at once.
    std::function<void()> DeleteHook;
    // The width the user gave a column (1..), 0 for none: the column is then fitted to its header and first
    // rows. Applied whenever the grid lays out its columns (another day, another table).
    std::function<int(int column)> UserWidth;
    // Lays the columns out again (after UserWidth changed).
    void ApplyWidths() { applyWidths(); }

    // Moves used by the window's buttons: a pending refresh first, the marks reduced to the current row.
    void First() { navigate(0); }
    void Prior() { navigate(model_->CurrentRow() - 1); }
    void Next() { navigate(model_->CurrentRow() + 1); }
    void Last() { navigate(model_->RowCount() - 1); }
    // Finds a value (see TPVXGridModel::FindValue) and shows the row found.
    bool FindValue(const TVariant& value, const QString& fieldName, const QString& format);
    // Whether the in-place editor is open.
    bool EditorOpen() const { return state() == QAbstractItemView::EditingState; }
    // Commits an open editor (when it changed something) and closes it.
    void CommitEditor();
    // Number of whole rows the viewport shows (Page Up/Down move by it).
    int VisibleRows() const;

Q_SIGNALS:
    // A double click on a row, or Enter outside the editor (the window plays it).
    void RowActivated(int row);
    // The user dragged a column's border (not a width the grid set itself).
    void ColumnResizedByUser(int column, int width);
    // While a text cell is edited: the bytes its field has left after the typed text; -1 when the editor closed.
    void EditorBytesLeft(int bytes);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    TPVXGridModel* model_;
    TPVXGridDelegate* delegate_;
    bool applyingWidths_ = false;

    void navigate(int row);
    void moveTo(int row, int column);
    void followCurrentRow(int row, bool scroll);
    void applyWidths();
    void showCommitError(const QString& why);
};
