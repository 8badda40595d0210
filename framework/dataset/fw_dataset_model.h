#pragma once

#include "fw_dataset.h"

#include <QAbstractTableModel>
#include <QPointer>

class QItemSelectionModel;

// Shows any dataset in a Qt view: one row per record, one column per visible
// field, captions from DisplayLabel. Only the rows a view asks for are read,
// so a dataset of 10^5 rows opens as fast as one of ten.
//
// Editing a cell goes through the dataset: Edit, the field's setter, Post
// (unless the dataset was already editing that record, which its owner then
// posts). A failed edit or post is cancelled and its message goes to the
// error handler; the view only sees setData answer false.
class TDataSetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit TDataSetModel(TDataSet *dataSet = nullptr, QObject *parent = nullptr);
    ~TDataSetModel() override;

    TDataSet *DataSet() const { return m_link.DataSet(); }
    void SetDataSet(TDataSet *dataSet);

    // Where errors of setData go; the application's handler by default.
    void SetErrorHandler(ExceptionHandler handler) { m_errorHandler = std::move(handler); }
    // Off: setData leaves the record in edit state for its owner to post.
    void SetAutoPost(bool autoPost) { m_autoPost = autoPost; }

    TField *FieldAt(int column) const;
    int ColumnOf(const TField *field) const;
    int ColumnOf(const QString &fieldName) const;

    // Keeps the view's current row and the dataset's cursor together.
    void BindSelectionModel(QItemSelectionModel *selection);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

signals:
    // The dataset's cursor moved to this row (-1: no record).
    void currentRowChanged(int row);
    // The dataset went between browsing and editing.
    void editingChanged();

private:
    class Link : public TDataLink
    {
    public:
        explicit Link(TDataSetModel *model) : m_model(model) {}
        void ActiveChanged() override { m_model->Reset(); }
        void DataSetChanged() override { m_model->Reset(); }
        void RowsAboutToBeInserted(int first, int count) override;
        void RowsInserted(int first, int count) override;
        void RowsAboutToBeRemoved(int first, int count) override;
        void RowsRemoved(int first, int count) override;
        void RecordChanged(int row, TField *field) override;
        void DataSetScrolled(int row) override { emit m_model->currentRowChanged(row); }
        void EditingChanged() override { emit m_model->editingChanged(); }

    private:
        TDataSetModel *m_model;
    };

    void Reset();
    void Report(const QString &message) const;

    Link m_link{this};
    QList<TField *> m_columns;
    int m_rowCount = 0;
    bool m_autoPost = true;
    bool m_syncing = false;
    bool m_removingRows = false; // between the dataset's announcement of removed rows and their removal
    ExceptionHandler m_errorHandler;
};
