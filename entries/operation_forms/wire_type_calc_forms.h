#pragma once

// The accounting operations of the business processes: the list (filtered
// by the process given as filter value) and the dialog that edits one
// operation with its entry settings, whose formula cells take the fields of
// the process's documents from the field picker.

#include "form_head_db_grid.h"
#include "list/list_behaviour.h"

#include <QPointer>

class QPushButton;
class TpdBalanceSettingNew;
class TpdFinTypeCalcNew;
class TqrbDBEdit;
class QLineEdit;

class TFormTypeCalcNew : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormTypeCalcNew, TFormBaseEQGrid)

public:
    explicit TFormTypeCalcNew(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static int GetTreeID() { return 12019; }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The process the form was opened with (its filter value); 0 for none.
    TObjectID FilterProcess() const;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// List 1 and 2: the operations of the filter process by the named queries;
// insert and edit through the dialog, the lock taken before it opens; copy
// takes the operation with its settings and opens the copy.
class TFormTypeCalcNew::TBehaviour : public TFormBehaviour<TFormTypeCalcNew, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override;
    TPDList *CreateDefaultList() override;
    void InsertRecord(bool copy) override;
    void EditRecord() override;

private:
    void Insert();
    void Copy();
    // The list read again, standing on the operation when it lists it.
    void ShowOperation(TObjectID id);
};

class TFormTypeCalcDlgNew : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    FORM_CLASS(TFormTypeCalcDlgNew, TFormBaseGridDetailsDB)

public:
    explicit TFormTypeCalcDlgNew(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static QString GetRevision() { return TFormBaseGridDetailsDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdFinTypeCalcNew *TypeCalc() const;
    TpdBalanceSettingNew *CurrentSetting() const;

    void OpenEditing() override;
    bool IsModified() const override;
    // A line still being edited is posted first; after the head is saved
    // the whole session commits.
    bool ApplyChanges() override;

    // The field picker of a formula cell: the document fields (list 1) or
    // the line fields (list 2) of the operation's process. The cell takes
    // the picked field's reference; a cancelled pick leaves it as it was.
    void PickField(const QString &field, bool lineField);
    // The process of the operation, picked from the finance processes.
    void PickProcess();
    // "Проводки": the entry-field settings of the operation's process.
    void RunWireSettingExport();
    // The double click: the base one, then the edit command.
    void DBGridDblClick();

    QPointer<TqrbDBEdit> edKod;
    QPointer<TqrbDBEdit> edShortName;
    QPointer<TqrbDBEdit> edName;
    QPointer<TqrbDBEdit> edInfo;
    QPointer<QLineEdit> edFinProcess;
    QPointer<QPushButton> btFinProcess;
    QPointer<QPushButton> btRunWireSettingExport;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    // The two pickers of a formula cell, offered as a menu under its button.
    void ColumnButton(int column);
    void ShowProcess();

    bool m_changed = false;
};

void RegisterWireTypeCalcForms();
void UnregisterWireTypeCalcForms();
