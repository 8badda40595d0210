#pragma once

// Small helpers of the list forms that design their own columns: the
// dataset fields of a class with the property paths its columns show, and a
// button column that picks a record of a reference book.

#include <QStringList>
#include <QVariant>

#include <functional>

class TDataSet;
class TFormBaseCxGrid;
struct QMetaObject;

// The dataset fields of a class's published properties (as a list shows them
// by itself) and the property paths given, read-only.
void DeclareListFields(TDataSet *dataset, const QMetaObject *pdClass, const QStringList &paths);

// A button column that picks a record of a book into the target field; with a
// filter, from the book's node of the filter's value. The book opens with
// list listNum (filtered by the row's filterField when named), read-only
// when asked.
void PickOnGridButton(TFormBaseCxGrid *form, int column, int bookNum, const QString &targetField,
                      const QString &refreshField, const std::function<QVariant()> &filter = {}, int listNum = 0,
                      const QString &filterField = QString(), bool readOnly = false);
