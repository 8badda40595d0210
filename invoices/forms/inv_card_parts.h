#pragma once

// What the cards of invoices and proformas share: the filter of a
// counterparty's main contracts and the line columns laid out in bands.

#include "fw_types.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>

class QWidget;
class TDataSet;
class TFormBaseCxGrid;
class TGridView;
class TqrbDBButtonEdit;

// The main contracts of the organisation as either party; none (" 0<>0 ")
// without an organisation.
QString MainContractFilter(TObjectID orgId);

struct TCardLineColumn
{
    const char *caption;
    const char *field;
    int band;
    bool readOnly;
};

// The grid's bands and its line columns, each made by addColumn (caption,
// field; the new column's index) when missing.
void LayCardLineColumns(TGridView *grid, const std::function<int(const QString &, const QString &)> &addColumn,
                        const QStringList &bands, std::initializer_list<TCardLineColumn> columns);

// A picker of a reference book over a head field: the book's number, the
// identifier property it sets and the field it shows.
TqrbDBButtonEdit *CardPickEdit(QWidget *parent, TDataSet *head, const char *name, int book, const QString &idField,
                               const QString &field);

// The filter value a picker passes a list, as an identifier; none for an
// empty one, an error for one that is no identifier.
TObjectID PickerFilterID(TFormBaseCxGrid *form);

// A data-aware editor of class E over a head field.
template<class E>
E *CardFieldEdit(QWidget *parent, TDataSet *head, const char *name, const char *field)
{
    auto *edit = new E(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(head);
    edit->SetDataField(QString::fromLatin1(field));
    return edit;
}
