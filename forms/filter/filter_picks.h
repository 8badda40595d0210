#pragma once

// Picking the records of reference-book filter parameters, choosing files,
// and the value-choice form, shared by the grid rows and the controls.

#include <QString>

class QWidget;
class TqrbcxDBButtonEdit;

#include <functional>

class TDMSession;
class TFilterObject;
class TFilterRows;

// Single pick: SelectFromReferenceBook with key fields "ID;" + displayField,
// single selection, list number 0. On a choice the stored identifier is the
// first returned value and the text the second ("ПУСТО" for an empty one
// when markEmpty). False when the user chose nothing.
bool PickSingleReference(TFilterRows &rows, int index, int treeNum, const QString &displayField,
                         const QString &treeFilterName, const QString &condition, bool markEmpty);
// Multiple pick: button 0 adds from the reference book (key "ID", multiple
// selection, list number -100) every record not yet picked; button 1 opens
// the value-choice form. Afterwards the text is the picked display values.
void PickMultipleReferences(TFilterRows &rows, int index, int button, const QString &condition,
                            TDMSession *session);

// The value-choice form over a filter object; the form of this library
// unless replaced (tests replace it).
using TFilterChoiceRunner = std::function<void(TFilterObject *object, TDMSession *session, const QString &condition)>;
void SetFilterChoiceRunner(TFilterChoiceRunner runner);
void RunFilterChoice(TFilterObject *object, TDMSession *session, const QString &condition);

// The open dialog of the file kinds; empty when cancelled.
using TFilterFileChooser = std::function<QString(const QString &current)>;
void SetFilterFileChooser(TFilterFileChooser chooser);
QString ChooseFilterFile(const QString &current);

// The button editor of the reference-book, file and multiple-pick kinds:
// buttons buttons (the second opens the value-choice form), each pressing
// onButton with its index in place of the editor's own picker.
TqrbcxDBButtonEdit *CreateFilterButtonEdit(QWidget *parent, int buttons, const std::function<void(int button)> &onButton);
