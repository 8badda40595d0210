#pragma once

#include "dbf_table.h"

#include <QDate>
#include <QString>
#include <QVector>

class TDataSet;

// The fields a query result gives a table, one per column in result order:
// texts C with the column's length in characters (at most 254), text blobs
// C(254); SMALLINT N(6), INTEGER N(11), BIGINT N(20); NUMERIC and DECIMAL
// N(precision + 2, scale), the precision being the digits their storage holds;
// floating point F(20, 6); DATE D; TIMESTAMP C(19) and TIME C(8) holding their
// text; BOOLEAN L. Names are the columns' names cut to ten bytes and kept
// unique. A binary blob column is refused with a message naming it.
// With datesAsText (the copy other programs take without date fields) a DATE
// is C(10) holding "dd.MM.yyyy", and a column no field type holds (a binary
// blob) is C(254) holding its text instead of being refused.
QVector<TDbfField> DbfFieldsOf(TDataSet *source, bool datesAsText = false);

// Writes every row of source into a new table at path, replacing an earlier
// file only once the whole table is written. With templateFields the table
// takes those fields, and each is filled from the column of the same name
// (compared without case): fields no column fills stay empty, columns with no
// field are left out. Without a template, datesAsText chooses the fields as
// DbfFieldsOf does.
void ExportDataSetToDbf(TDataSet *source, const QString &path, const QVector<TDbfField> *templateFields = nullptr,
                        const QDate &lastUpdate = QDate::currentDate(), bool datesAsText = false);
