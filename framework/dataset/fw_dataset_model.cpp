/*
 * Presents a dataset to Qt views as a flat table and carries cell edits back to it. The dataset
 * announces its changes to Link, which turns them into Qt's begin/end calls and signals. Views
 * then read through data() and headerData() against two cached items, the visible fields and the
 * row count. Row notifications have to arrive in pairs, because the cached count changes only
 * between Qt's begin and end calls. setData() moves the dataset's cursor, edits, and posts or
 * cancels. BindSelectionModel() joins cursor and selection in both directions, with m_syncing
 * stopping the echo.
 */
#include "fw_dataset_model.h"

#include <QItemSelectionModel>

TDataSetModel::TDataSetModel(TDataSet *dataSet, QObject *parent) : QAbstractTableModel(parent)
{
    SetDataSet(dataSet);
}

TDataSetModel::~TDataSetModel()
{
    // Detaches while the whole model still exists. m_link is declared before the column list, so
    // it is destroyed after it, and a notification arriving in between would reach dead members.
    m_link.SetDataSet(nullptr);
}

void TDataSetModel::SetDataSet(TDataSet *dataSet)
{
    m_link.SetDataSet(dataSet);
    Reset();
}

void TDataSetModel::Reset()
{
    // The cache is rebuilt inside the reset bracket, so a view never sees new columns with an old
    // row count. A missing or closed dataset leaves zero rows and zero columns.
    beginResetModel();
    m_columns.clear();
    m_rowCount = 0;
    TDataSet *dataSet = m_link.DataSet();
    if (dataSet && dataSet->Active()) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            // Hidden fields take no column, so a column number is not a field index. With fields A
            // (hidden), B and C, column 0 is B and column 1 is C.
            if (dataSet->Field(i)->Visible())
                m_columns << dataSet->Field(i);
        }
        m_rowCount = dataSet->RecordCount();
    }
    endResetModel();
}

void TDataSetModel::Link::RowsAboutToBeInserted(int first, int count)
{
    // Qt wants the last row inclusive: first 5 and count 2 announce rows 5 to 6. m_rowCount keeps
    // its old value until RowsInserted.
    m_model->beginInsertRows(QModelIndex(), first, first + count - 1);
}

void TDataSetModel::Link::RowsInserted(int first, int count)
{
    Q_UNUSED(first);
    m_model->m_rowCount += count;
    m_model->endInsertRows();
}

void TDataSetModel::Link::RowsAboutToBeRemoved(int first, int count)
{
    // Set before beginRemoveRows, because that call makes a selection model pick another current
    // row at once. The handler in BindSelectionModel must already be ignoring such moves.
    m_model->m_removingRows = true;
    m_model->beginRemoveRows(QModelIndex(), first, first + count - 1);
}

void TDataSetModel::Link::RowsRemoved(int first, int count)
{
    Q_UNUSED(first);
    m_model->m_rowCount -= count;
    m_model->endRemoveRows();
    m_model->m_removingRows = false;
}

void TDataSetModel::Link::RecordChanged(int row, TField *field)
{
    if (row < 0 || row >= m_model->m_rowCount || m_model->m_columns.isEmpty())
        return;
    // A null field means the whole record changed. A field that was given but has no column is
    // hidden, and nothing is repainted for it.
    const int column = field ? m_model->ColumnOf(field) : -1;
    if (field && column < 0)
        return;
    const QModelIndex from = m_model->index(row, field ? column : 0);
    const QModelIndex to = m_model->index(row, field ? column : int(m_model->m_columns.size()) - 1);
    emit m_model->dataChanged(from, to);
    // The vertical header shows the edit mark, so it is refreshed together with the cells.
    emit m_model->headerDataChanged(Qt::Vertical, row, row);
}

TField *TDataSetModel::FieldAt(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column) : nullptr;
}

int TDataSetModel::ColumnOf(const TField *field) const
{
    // The cast only lets the pointer be compared with the list's non-const entries; the field is
    // not modified. A field without a column gives -1.
    return int(m_columns.indexOf(const_cast<TField *>(field)));
}

int TDataSetModel::ColumnOf(const QString &fieldName) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i)->FieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TDataSetModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : m_rowCount;
}

int TDataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

namespace {
// The value as a Qt editor expects it.
QVariant EditValue(const TField *field, const QVariant &value)
{
    // Qt's default delegate chooses its editor by the type of the value, so null text goes out as
    // an empty QString and still gets a text editor. Other null values go out as an invalid
    // QVariant.
    if (value.isNull()) {
        switch (field->DataType()) {
        case TFieldType::String:
        case TFieldType::Memo:
            return QString();
        default:
            return QVariant();
        }
    }
    return value;
}
} // namespace

QVariant TDataSetModel::data(const QModelIndex &index, int role) const
{
    TField *field = FieldAt(index.column());
    TDataSet *dataSet = DataSet();
    if (!field || !dataSet || index.row() < 0 || index.row() >= m_rowCount)
        return QVariant();
    try {
        switch (role) {
        case Qt::DisplayRole:
            return dataSet->DisplayTextAt(index.row(), field);
        case Qt::EditRole:
            return EditValue(field, dataSet->ValueAt(index.row(), field));
        case Qt::TextAlignmentRole:
            return field->IsNumeric() ? int(Qt::AlignRight | Qt::AlignVCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return QVariant();
        }
    } catch (const std::exception &) {
        // A row that cannot be read shows empty; the view must keep painting.
        return QVariant();
    }
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        const TField *field = FieldAt(section);
        return field ? field->DisplayLabel() : QVariant();
    }
    if (section < 0 || section >= m_rowCount)
        return QVariant();
    const TDataSet *dataSet = DataSet();
    // The record being edited is marked as grids of this program always did.
    if (dataSet && dataSet->CurrentRow() == section && dataSet->IsEditing())
        return dataSet->State() == TDataSetState::Insert ? QStringLiteral("*") : QStringLiteral("I");
    // Rows count from 0 while the header counts from 1, so row 0 is labelled 1.
    return section + 1;
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex &index) const
{
    // A read-only field is still editable if it has an OnSetText handler, since setData then hands
    // the text to that handler and does not set the field itself.
    const TField *field = FieldAt(index.column());
    if (!field || !index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    const TDataSet *dataSet = DataSet();
    if (dataSet && dataSet->CanModify() && (!field->ReadOnly() || field->OnSetText))
        result |= Qt::ItemIsEditable;
    return result;
}

void TDataSetModel::Report(const QString &message) const
{
    if (m_errorHandler)
        m_errorHandler(message);
    else
        HandleException(message);
}

bool TDataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *field = FieldAt(index.column());
    TDataSet *dataSet = DataSet();
    if (role != Qt::EditRole || !field || !dataSet || index.row() < 0 || index.row() >= m_rowCount)
        return false;
    bool startedEdit = false;
    try {
        // The cursor has to stand on the edited row before Edit. CheckBrowseMode deals with an
        // edit pending on the row being left, and SetRecNo counts from 1, so row 4 becomes record
        // 5.
        if (dataSet->CurrentRow() != index.row()) {
            dataSet->CheckBrowseMode();
            dataSet->SetRecNo(index.row() + 1);
        }
        // Remembers who opened the edit. Only an edit begun here is posted or cancelled here; one
        // that was already open stays with its owner, even after an error.
        startedEdit = !dataSet->IsEditing();
        if (startedEdit)
            dataSet->Edit();
        if (field->OnSetText) {
            // The handler may also change the number of rows, so the row is checked again before
            // the whole of it is announced as changed.
            field->OnSetText(field, value.toString());
            // What the text named may change any field of the row.
            if (index.row() < m_rowCount)
                emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
        } else {
            field->SetAsVariant(value);
        }
        if (startedEdit && m_autoPost)
            dataSet->Post();
        return true;
    } catch (const EAbort &) {
    } catch (const Exception &e) {
        Report(e.message());
    } catch (const std::exception &e) {
        Report(QString::fromUtf8(e.what()));
    }
    // Undo what this call began, so the view shows the stored value again.
    if (startedEdit && dataSet->IsEditing()) {
        try {
            dataSet->Cancel();
        } catch (const Exception &e) {
            Report(e.message());
        }
    }
    return false;
}

void TDataSetModel::BindSelectionModel(QItemSelectionModel *selection)
{
    // The selection model may be destroyed before this model, so the lambdas hold it through a
    // QPointer and test it before use.
    QPointer<QItemSelectionModel> guard(selection);
    connect(selection, &QItemSelectionModel::currentRowChanged, this,
            [this, guard](const QModelIndex &current, const QModelIndex &) {
                TDataSet *dataSet = DataSet();
                // While rows go the dataset is in its own delete or cancel
                // and places its cursor itself afterwards.
                if (m_syncing || m_removingRows || !dataSet || !dataSet->Active() || !current.isValid() ||
                    current.row() == dataSet->CurrentRow())
                    return;
                // Moving the cursor makes the dataset report a scroll, which comes back as
                // currentRowChanged. The flag makes the second handler below ignore that echo.
                m_syncing = true;
                const bool moved = Guarded([&] { dataSet->SetRecNo(current.row() + 1); });
                // Cleared before the signal below is emitted; otherwise the second handler would
                // drop it and the view would stay on the row the dataset refused to move to.
                m_syncing = false;
                // A record that could not be left (its post failed) stays current.
                if (!moved && guard)
                    emit currentRowChanged(dataSet->CurrentRow());
            });
    connect(this, &TDataSetModel::currentRowChanged, selection, [this, guard](int row) {
        if (m_syncing || !guard || row < 0 || row >= m_rowCount)
            return;
        m_syncing = true;
        // Keeps the user's column while the row changes. With no current cell the column is -1,
        // and qMax turns it into 0.
        const int column = qMax(0, guard->currentIndex().column());
        guard->setCurrentIndex(index(row, column), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_syncing = false;
    });
}
