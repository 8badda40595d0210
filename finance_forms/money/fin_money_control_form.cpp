/*
 * Shows an organisation's debt records with a balance panel attached to the list, and opens the
 * document behind a row. The constructor takes insertion, deletion and copying away from the list
 * and points the form and edit commands at OpenCurrentDocument; the first FormShow creates the
 * balance adapter and wraps the refresh command so that both parts reload together. Opening from
 * the current row and from a double-clicked detail row both end in OpenDocument. The only change
 * to the data made here is the confirmed deletion in DeleteCurrentRecord.
 */
#include "money/fin_money_control_form.h"

#include "balance/fin_balance_frame.h"
#include "dataset/fw_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/list_services.h"
#include "money/fin_money_control.h"
#include "process/proc_operations.h"

#include <QAction>
#include <QMenu>

namespace {

// A row's identifier: null for an empty, zero or missing value.
TObjectID RowID(const QVariant &value)
{
    if (!value.isValid() || value.isNull() || value.toString().trimmed().isEmpty())
        return TObjectID();
    return IDFromValue(value);
}

} // namespace

TFormMoneyControl::TFormMoneyControl(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdMoneyControl::Class());
    ListController().SetListClass(&TpdMoneyControlList::Class());
    setWindowTitle(QStringLiteral("Баланс с организацией"));

    // The records are written by their documents: the list adds, deletes
    // and copies none.
    for (const TListAction action : {TListAction::Insert, TListAction::Delete, TListAction::Copy}) {
        // The handler is cleared even when ListAction finds no item; hiding the item alone would
        // leave the inherited handler in place.
        SetActionHandler(action, {});
        if (QAction *item = ListAction(action)) {
            item->setProperty("tag", 1);
            item->setEnabled(false);
            item->setVisible(false);
        }
    }
    SetActionHandler(TListAction::Form, [this](QObject *) { OpenCurrentDocument(false); });
    // The right is asked when the command runs, not when the form is built. Without it the same
    // command opens the document for viewing.
    SetActionHandler(TListAction::Edit,
                     [this](QObject *) { OpenCurrentDocument(ListServices().IsTreeNodeAdmin(ListNode())); });
    OnDetailDblClick = [this](TGridView *view, int sourceRow, int) { DetailDblClick(view, sourceRow); };

    // The deletion command exists only where the main menu has this administrator's submenu.
    if (QMenu *admin = MainMenu()->findChild<QMenu *>(QStringLiteral("btAdmin"))) {
        auto *item = new QAction(QStringLiteral("Удалить"), this);
        item->setObjectName(QStringLiteral("btDeleteRecord"));
        item->setToolTip(QStringLiteral("Удалить текущую запись"));
        item->setStatusTip(item->toolTip());
        connect(item, &QAction::triggered, this, [this] { Guarded([this] { DeleteCurrentRecord(); }); });
        admin->addAction(item);
    }
}

TFormMoneyControl::~TFormMoneyControl()
{
    // The frame lets the list go before the form does.
    DetailAdapter = nullptr;
    m_balance.reset();
}

void TFormMoneyControl::FormShow()
{
    TFormBaseCxGrid::FormShow();
    // The adapter also marks that the first showing is over. Without this return each further
    // showing would wrap the refresh handler once more, and one refresh would reload the balance
    // several times.
    if (m_balance)
        return;
    m_balance = TDetailAdapter::Create<TFormFrameAdapterBalance>(this);
    DetailAdapter = m_balance.get();
    // The list's refresh reloads the rows, then the balance of the
    // organisation and account the filter names.
    TListActionHandler reload = ActionHandler(TListAction::Refresh);
    // The earlier handler is captured by value before it is replaced, so the rows are still
    // reloaded by it and the new handler does not call itself.
    SetActionHandler(TListAction::Refresh, [this, reload](QObject *sender) {
        if (reload)
            reload(sender);
        if (m_balance)
            m_balance->RefreshFromFilter();
    });
    m_balance->RefreshFromFilter();
}

QVariant TFormMoneyControl::CurrentValue(const QString &field) const
{
    TDataSet *rows = const_cast<TFormMoneyControl *>(this)->ListController().GridDataSet();
    // No rows, like an unknown column, gives an invalid value; RowID makes a null identifier of it
    // and the callers then stop.
    if (!rows || !rows->Active() || rows->IsEmpty())
        return QVariant();
    const TField *column = rows->FindField(field);
    return column ? rows->ValueAt(rows->CurrentRow(), column) : QVariant();
}

void TFormMoneyControl::OpenCurrentDocument(bool forEdit)
{
    const TObjectID recordId = RowID(CurrentValue(QStringLiteral("ID")));
    const TObjectID documentId = RowID(CurrentValue(QStringLiteral("DOC_ID")));
    if (recordId.isNull() || documentId.isNull())
        return;
    // The process is read from the loaded record, while DetailDblClick finds it in the row itself
    // under FLOW_PROC_IN_ID.
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(GetSession(), recordId));
    if (record->FlowProcessInId().isNull())
        return;
    OpenDocument(documentId, record->FlowProcessInId(), forEdit);
}

void TFormMoneyControl::DetailDblClick(TGridView *view, int sourceRow)
{
    TDataSet *rows = view ? view->DataSet() : nullptr;
    if (!rows || sourceRow < 0)
        return;
    const TField *document = rows->FindField(QStringLiteral("DOC_ID"));
    const TField *process = rows->FindField(QStringLiteral("FLOW_PROC_IN_ID"));
    if (!document || !process)
        return;
    const TObjectID documentId = RowID(rows->ValueAt(sourceRow, document));
    const TObjectID processId = RowID(rows->ValueAt(sourceRow, process));
    if (documentId.isNull() || processId.isNull())
        return;
    IListServices &services = ListServices();
    // Wider than the edit command: a general administrator also opens for editing here, not only
    // the node's administrator.
    OpenDocument(documentId, processId, services.IsAdministrator() || services.IsTreeNodeAdmin(ListNode()));
}

void TFormMoneyControl::OpenDocument(TObjectID documentId, TObjectID processId, bool forEdit)
{
    TProcOperationsDoc operation(TListGeneration::CxGrid());
    operation.Session = GetSession();
    operation.Kind = forEdit ? pkEdit : pkView;
    operation.ByIdentifier = true;
    operation.DocumentID = documentId;
    operation.ProcessInID = processId;
    operation.AutoCommit = true;
    // The operation lives on this stack frame, so a hook must not keep the reference after it
    // returns.
    if (RunDocumentOperation)
        RunDocumentOperation(operation);
    else
        operation.Run();
}

void TFormMoneyControl::DeleteCurrentRecord()
{
    const QVariant id = CurrentValue(QStringLiteral("ID"));
    const TObjectID recordId = RowID(id);
    if (recordId.isNull())
        return;
    // Any answer other than yes, closing the question included, leaves the record alone.
    if (FormAsk(sMs_Question, QStringLiteral("Удалить запись id=") + IDToStr(recordId), TMsgKind::Confirmation,
                mbYes | mbNo, mbNo) != mrYes)
        return;
    TDMSession *session = GetSession();
    // The guard opens the transaction before the record is loaded; if Delete throws, Commit is not
    // reached. The refresh comes after the commit and, once the form has been shown, reloads the
    // balance as well.
    TTransactionGuard transaction(session);
    TFWPtr<TpdMoneyControl> record(TPDObject::CreateById<TpdMoneyControl>(session, recordId));
    record->Delete();
    transaction.Commit();
    RunAction(TListAction::Refresh, this);
}

void RegisterMoneyControlForm()
{
    if (!FindFormClass(TFormMoneyControl::Class().ClassName()))
        RegisterFormClass(TFormMoneyControl::Class(), QStringLiteral("Баланс с организацией"));
}
