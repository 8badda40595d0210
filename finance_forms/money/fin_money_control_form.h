#pragma once

// "Баланс с организацией": the debt records of an organisation, as the
// node's list definition selects them, with the organisation's balance
// docked under the list. A row opens the document its debt was written for.

#include "list/form_base_cx_grid.h"

#include <functional>
#include <memory>

class TFormFrameAdapterBalance;
class TProcOperationsDoc;

class TFormMoneyControl : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormMoneyControl, TFormBaseCxGrid)

public:
    explicit TFormMoneyControl(QWidget *owner = nullptr);
    ~TFormMoneyControl() override;
    static int GetTreeID() { return 12071; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    // Runs the document controller the form filled; the operation's own
    // Run when empty (a test looks at the controller instead).
    std::function<void(TProcOperationsDoc &operation)> RunDocumentOperation;

    // The balance under the list; null until the form is first shown.
    TFormFrameAdapterBalance *BalanceAdapter() const { return m_balance.get(); }

    // Opens the source document of the current row: for editing only with
    // forEdit, else for viewing. Nothing without a debt record with a
    // process or without a document.
    void OpenCurrentDocument(bool forEdit);
    // The administrator's deletion of the current row's record, asked first
    // ("no" preselected); plain, the contract is not corrected.
    void DeleteCurrentRecord();

protected:
    void FormShow() override;

private:
    void OpenDocument(TObjectID documentId, TObjectID processId, bool forEdit);
    void DetailDblClick(TGridView *view, int sourceRow);
    // The current row's value of a column of the list; invalid without it.
    QVariant CurrentValue(const QString &field) const;

    std::unique_ptr<TFormFrameAdapterBalance> m_balance;
};

// The form in the form registry; safe to call again.
void RegisterMoneyControlForm();
