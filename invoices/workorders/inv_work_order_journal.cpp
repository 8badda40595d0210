/*
 * Gives the order journal its marker column and three bulk commands, and docks the frame with the
 * current order's lines under the list. Each command hands a lambda to RunOnSelectedOrders, which
 * calls it with a document; the lambda works on the order's lines through GetAccountsLines and
 * then on the order itself. Changed lines are saved inside the lambda, while the order is only
 * given its new values there. Settling also asks TargetInvoice for the invoice, which may open a
 * picker while the run is under way.
 */
#include "workorders/inv_work_order_journal.h"

#include "form_registry.h"
#include "fw_errors.h"
#include "fw_variant.h"
#include "list/list_controller.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "workorders/inv_work_order.h"
#include "workorders/inv_work_order_lines_frame.h"

#include <QAction>
#include <QMenu>

namespace {

// The identifier a picker gave back; none when nothing was chosen.
TObjectID PickedID(const TSelectParams &params)
{
    // The key may be one value or a list of them, and only the first counts: a list of 5 and 7
    // gives 5. An empty list yields an invalid value, which is treated like an empty pick.
    const QVariant &value = params.KeyValue;
    const QVariant first = value.typeId() == QMetaType::QVariantList ? value.toList().value(0) : value;
    return StrToID(Variant::ToString(first));
}

} // namespace

TFormFinEntOrder::TFormFinEntOrder(QWidget *owner) : TFormFinOrder(owner)
{
    // The bulk handlers cast each document to TpdFinEntOrder with static_cast and no check, so the
    // list has to hold this class.
    ListController().SetObjectClass(&TpdFinEntOrder::Class());
    AddDesignedColumn(QStringLiteral("X"), QStringLiteral("X"));
    const std::pair<const char *, std::function<void()>> actions[] = {
        {"Удалить пустые ", [this] { DeleteEmptyExecute(); }},
        {"Добавить в счет", [this] { AddToAccountExecute(); }},
        {"Пересчитать суммы в линиях", [this] { RecalcLinesExecute(); }},
    };
    for (const auto &[caption, handler] : actions) {
        auto *action = new QAction(QString::fromUtf8(caption), this);
        // The first caption ends with a space; the object name is trimmed, so look the action up
        // as "Удалить пустые" without it.
        action->setObjectName(QString::fromUtf8(caption).trimmed());
        addAction(action);
        // The handler is copied into the lambda, because the actions array is gone once the
        // constructor returns.
        connect(action, &QAction::triggered, this, [handler = handler] { Guarded(handler); });
        if (MainMenu())
            MainMenu()->addAction(action);
    }
}

TFormFinEntOrder::~TFormFinEntOrder()
{
    // The frame lets the list go before the form does.
    DetailAdapter = nullptr;
    m_lines.reset();
}

void TFormFinEntOrder::FormShow()
{
    TFormFinOrder::FormShow();
    // The form can be shown more than once, but the frame is docked only the first time.
    if (m_lines)
        return;
    m_lines = TDetailAdapter::Create<TFormFrameFinEntAccountsLine>(this);
    // A borrowed pointer to the object m_lines owns, which is why the destructor clears it before
    // the reset.
    DetailAdapter = m_lines.get();
}

void TFormFinEntOrder::DeleteEmptyExecute()
{
    RunOnSelectedOrders([](TpdFinOrder *doc) {
        auto *order = static_cast<TpdFinEntOrder *>(doc);
        TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
        // Counting down keeps the indexes still to be visited valid even when a deletion shortens
        // the list. Only a quantity of exactly 0 is deleted; 0.5 stays.
        for (int i = lines->GetCount() - 1; i >= 0; --i)
            if (lines->Item(i)->Kol() == 0)
                lines->Item(i)->Delete();
        // The list just walked may still hold deleted lines, so the order must not go on using it.
        order->FreeLinesCache();
    });
}

void TFormFinEntOrder::RecalcLinesExecute()
{
    RunOnSelectedOrders([](TpdFinOrder *doc) {
        auto *order = static_cast<TpdFinEntOrder *>(doc);
        TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
        double sum = 0;
        for (int i = lines->GetCount() - 1; i >= 0; --i) {
            TpdFinEntAccountsLine *line = lines->Item(i);
            // Remembered first, as the next step wipes it from the line.
            const TObjectID work = line->FinEntRabotyId();
            // The work chosen anew: its price, rate and discount again.
            line->SetFinEntRabotyId(TObjectID());
            line->SetFinEntRabotyId(work);
            line->SetRegDat(order->DatFakt());
            line->Save();
            // Read after the work was set again, so the total is made of the new sums: lines of
            // 100 and 250 give the order 350, and an order without lines gets 0.
            sum += line->Psum();
        }
        order->SetPSumPrice(sum);
    });
}

TObjectID TFormFinEntOrder::TargetInvoice(TpdFinEntOrder *order, TDateTime workDate)
{
    TDMSession *session = GetSession();
    TFWPtr<TpdFinEntAccountsDocList> open(
        TpdFinEntAccountsDocList::CreateOpenedByOrg(session, TpdFinEntAccountsDocBn::Class(), order->OrgID()));
    // A single open invoice is taken without asking; the user is asked only when there are several
    // or none.
    if (open->GetCount() == 1)
        return open->Item(0)->GetID();
    TSelectParams params;
    params.Session = session;
    if (open->GetCount() > 1) {
        params.ListNumber = OpenInvoicesList;
        params.FilterValue = IDToStr(order->OrgID());
        return SelectFromReferenceBook(InvoiceBook, params) ? PickedID(params) : TObjectID();
    }
    params.ListNumber = ProcessList;
    params.FilterValue = QStringLiteral("TpdFinEntAccountsDocBn");
    if (!SelectFromReferenceBook(ProcessBook, params))
        return TObjectID();
    const TObjectID process = PickedID(params);
    // A pick confirmed without a usable identifier counts as cancelled, and no invoice is created.
    if (process.isNull())
        return TObjectID();
    TFWPtr<TpdFinEntAccountsDocBn> invoice(TFWObject::Create<TpdFinEntAccountsDocBn>(session));
    invoice->SetFlowProcessInID(process);
    invoice->SetOrgId(order->OrgID());
    // The two dates differ in source: DatReg comes from the end of the order, Dat from the working
    // date handed in.
    invoice->SetDatReg(order->DatEnd());
    invoice->SetDat(workDate);
    invoice->SetProcessStatusID(TObjectID::fromInt(1));
    invoice->SetNum(invoice->GetNextNumber());
    // Fifteen significant digits keep long numbers whole: 1234567 stays "1234567", while the
    // default precision of six would give "1.23457e+06".
    invoice->SetBlankNum(QString::number(invoice->Num(), 'g', 15));
    invoice->Save();
    return invoice->GetID();
}

void TFormFinEntOrder::AddToAccountExecute()
{
    // Read once before the run, so all orders settled together carry the same date.
    const TDateTime workDate = GetDateWork();
    RunOnSelectedOrders([&](TpdFinOrder *doc) {
        auto *order = static_cast<TpdFinEntOrder *>(doc);
        // Orders without an organisation or not in the closed status are passed over before any
        // picker opens.
        if (order->OrgID().isNull() || order->ProcessStatusID() != TObjectID::fromInt(TpdFinEntOrder::ClosedStatus))
            return;
        const TObjectID target = TargetInvoice(order, workDate);
        // Without an invoice the order stays as it was, to be settled later.
        if (target.isNull())
            return;
        TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
        // The order's number goes before each remark, so the line can be traced in the invoice:
        // order 152 with the remark "срочно" gives "152 срочно".
        const QString prefix = QString::number(order->Num(), 'g', 15) + QStringLiteral(" ");
        for (int i = lines->GetCount() - 1; i >= 0; --i) {
            TpdFinEntAccountsLine *line = lines->Item(i);
            line->SetInfo(prefix + line->Info());
            line->Save();
        }
        // Going through empty makes the target a change of value even when the order already names
        // that invoice.
        order->SetAccountsID(TObjectID());
        order->SetAccountsID(target);
        // With the closed status gone, a second run skips the order and does not put the prefix on
        // its lines again.
        order->SetProcessStatusID(TObjectID::fromInt(TpdFinEntOrder::PostedStatus));
        order->SetDatSettling(workDate);
    });
}

void RegisterWorkOrderJournal()
{
    if (!FindFormClass(TFormFinEntOrder::Class().ClassName()))
        RegisterFormClass(TFormFinEntOrder::Class(), QStringLiteral("Заказ"));
}
