/*
 * Builds the grid of payments and opens the current one for editing in its card. The constructor
 * binds the list to the payment classes, switches off insert, delete and copy, and sends both Edit
 * and Form to EditCurrentPay. That method edits a separately loaded payment and commits or rolls
 * back the session by the dialog's result before it rereads the grid. RegisterFinPayList adds the
 * form to the registry and the script for its tree node.
 */
#include "payments/cd_fin_pay_list.h"

#include "cashdesk_schema.h"
#include "db/db_schema.h"
#include "finpay/fin_pay.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "payments/cd_fin_pay_dlg.h"
#include "shell_session.h"

#include <QAction>
#include <QToolBar>

TFormFinPay::TFormFinPay(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdFinPay::Class());
    ListController().SetListClass(&TpdFinPayList::Class());
    setWindowTitle(QStringLiteral("Оплаты"));
    for (const TListAction action : {TListAction::Insert, TListAction::Delete, TListAction::Copy}) {
        // The empty handler takes the action's work away, so hiding the button is not the sole
        // thing that stops it. ListAction may return null, hence the check.
        SetActionHandler(action, {});
        if (QAction *item = ListAction(action)) {
            item->setProperty("tag", 1);
            item->setEnabled(false);
            item->setVisible(false);
        }
    }
    for (const TListAction action : {TListAction::Edit, TListAction::Form})
        SetActionHandler(action, [this](QObject *) { EditCurrentPay(); });
    // "Оплатить" stays on the toolbar without work of its own.
    m_payAction = new QAction(QStringLiteral("Оплатить"), this);
    m_payAction->setObjectName(QStringLiteral("actPay"));
    if (ToolButtonsPanel())
        ToolButtonsPanel()->addAction(m_payAction);

    // These two paths reach through a reference and are not properties of the payment itself, so
    // they are named beside its meta-object. The columns below use both.
    DeclareListFields(ListController().Dataset(), &TpdFinPay::staticMetaObject,
                      {QStringLiteral("Currency.Kod"), QStringLiteral("TypePay.Name")});
    const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("Вал. документа"), QStringLiteral("Currency.Kod")},
        {QStringLiteral("Сумма оплаты"), QStringLiteral("Psum")},
        {QStringLiteral("Владелец"), QStringLiteral("Owner")},
        {QStringLiteral("Время изменения"), QStringLiteral("ChangeTime")},
        {QStringLiteral("Дата оплаты"), QStringLiteral("AddDat")},
        {QStringLiteral("Тип оплаты"), QStringLiteral("TypePay.Name")},
        {QStringLiteral("Сумма в вал. оплаты"), QStringLiteral("PsumCurrOpl")}};
    for (const auto &[caption, field] : columns)
        AddDesignedColumn(caption, field);
}

void TFormFinPay::EditCurrentPay()
{
    TPDObject *current = ListController().CurrentObject();
    // An empty list has no current object, and one without an identifier could not be loaded
    // below.
    if (!current || !current->HasID())
        return;
    TDMSession *session = GetSession();
    const TObjectID id = current->GetID();
    // The card gets its own copy from the database, so a cancelled edit leaves the grid's object
    // as it was.
    TFWPtr<TpdFinPay> pay(TPDObject::CreateById<TpdFinPay>(session, id));
    const int result = ShowEditDialogInSession(TFormFinPayDlg::Class(), pay.get(), emEdit, session);
    if (result == 1)
        session->Commit();
    else
        session->Rollback();
    if (result != 1)
        return;
    // The identifier was copied before the dialog, so the row can be found again without touching
    // the old current object, which the reload may replace.
    RefreshExecute(true);
    ListController().LocateID(id.toDouble());
}

void RegisterFinPayList()
{
    if (!FindFormClass(TFormFinPay::Class().ClassName()))
        RegisterFormClass(TFormFinPay::Class(), QStringLiteral("Оплаты"));
    RegisterSchemaScript(QStringLiteral("cashdesk.payments.tree"), CashdeskDataOrder + 20,
                         TreeNodeInsertSQL(-TFormFinPay::GetTreeID(), CashdeskFolderID, QStringLiteral("Оплаты"),
                                           QString::fromLatin1(CashdeskLibrary), TFormFinPay::Class().ClassName(),
                                           TFormFinPay::GetTreeID(), 21));
}
