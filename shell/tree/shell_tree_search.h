#pragma once

#include "fw_types.h"

#include <QDialog>
#include <QList>

class QLineEdit;
class QTableWidget;

// One node offered by the node search.
struct TTreeSearchItem
{
    TObjectID id;
    QString name;
    int num = 0;
};

// The node search ("Поиск"): every task-tree node with its name and number,
// a filter row that matches either without regard to case; a double click
// or OK chooses the current row.
class TFormKorvelTreeSearchDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFormKorvelTreeSearchDlg(const QList<TTreeSearchItem> &items, QWidget *owner = nullptr);

    void SetFilter(const QString &text);
    int VisibleRows() const;
    // The identifier of the current row; 0 for none.
    TObjectID CurrentID() const;
    void SelectRow(int row);

    QLineEdit *edFilter;
    QTableWidget *Grid;
};

// Shows the dialog with the caption; answers the modal result (mrOk, mrCancel)
// and the chosen node's identifier.
QPair<int, TObjectID> ShowTreeSearchDialog(const QString &caption, const QList<TTreeSearchItem> &items,
                                           QWidget *owner = nullptr);
