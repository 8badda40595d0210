#pragma once

// What the entry-field settings editor works on: one row per published
// property of the process's document class and of its line class, each
// marked "T" when the settings file chooses it. Nothing is stored in the
// database; saving writes the settings file only.

#include "operations/wire_doc_detail.h"

struct TWireSettingRows
{
    QString pdsClass;
    TFWPtr<TpdWireDocDetailList> doc;
    TFWPtr<TpdWireDocDetailList> lines;
};

// The rows of the process's classes numbered 1, 2, ... over the document
// fields and on over the line fields: NamePd the property, DocInfo its
// column, FValue and PropType its type name, TableName its table. Marks come
// from the XML file (names compared exactly), else from the older text file
// (first two lines skipped, document names up to "_aLinesFields_:", line
// names after it, compared in upper case, a stored name may end in "*").
// Unchosen rows keep an empty mark.
TWireSettingRows LoadWireSettingRows(TDMSession *session, TObjectID processId);

// The mark of a row toggled between "T" and "F".
void ToggleWireSettingMark(TpdWireDocDetail *row);

// Writes the rows marked "T" to the settings file of the class.
void SaveWireSettingRows(const TWireSettingRows &rows);
