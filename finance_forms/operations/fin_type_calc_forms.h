#pragma once

// Accounting operation types: the list and the card that edits a type with
// its balance settings.

#include "form_head_db_grid.h"
#include "list/list_behaviour.h"

#include <QPointer>

#include <optional>

class TpdBalanceSetting;
class TpdFinTypeCalc;
class TqrbDBEdit;

class TFormTypeCalc : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormTypeCalc, TFormBaseEQGrid)

public:
    explicit TFormTypeCalc(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static int GetTreeID() { return 12019; }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Просмотр": the card of the current type, read-only.
    void ViewExecute();
    // The process whose types the list shows (the opener's filter value);
    // none for all types.
    std::optional<TObjectID> FilterProcess() const;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// The types' list: the process filter, and insert and edit through the card
// (the rights asked, the lock held in the card's transaction).
class TFormTypeCalc::TBehaviour : public TFormBehaviour<TFormTypeCalc, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Opened with a process: the types that process names.
    QString WhereCondition() override;
    TPDList *CreateNumberedList() override { return CreateDefaultList(); }
    void InsertRecord(bool copy) override;
    void EditRecord() override;

private:
    // The row of the type, reloaded, shown and made current.
    void ShowType(TObjectID id, bool append);
};

class TFormTypeCalcDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTypeCalcDlg, TFormBaseDBGridDlg)

public:
    explicit TFormTypeCalcDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // The working copy of the type.
    TpdFinTypeCalc *TypeCalc() const;
    TpdBalanceSetting *CurrentSetting() const;

    void OpenEditing() override;
    // A posted or deleted setting is a change of the type.
    bool IsModified() const override;
    // A setting still being edited is posted first; its refusal keeps the
    // card open.
    bool ApplyChanges() override;

    // The button of a formula cell (tag 1 debit, tag 2 credit): the formula
    // editor on the cell's text; OK writes the result into that cell.
    void EditFormula(int tag);
    // The button of a column; nothing on a read-only card.
    void ColumnButton(int column);

    QPointer<TqrbDBEdit> edKod;
    QPointer<TqrbDBEdit> edName;
    QPointer<TqrbDBEdit> edShortName;
    QPointer<TqrbDBEdit> edInfo;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    int m_srAccountColumn = -1;
    int m_srFormulaColumn = -1;
    int m_obAccountColumn = -1;
    int m_obFormulaColumn = -1;
    int m_lineTypeColumn = -1;
    bool m_changed = false;
};

// The forms in the form registry. Safe to call again.
void RegisterTypeCalcForms();
