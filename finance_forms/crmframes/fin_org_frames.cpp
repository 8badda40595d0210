/*
 * Fills grids with the contracts, debt-control rows, money documents or bank accounts of one
 * organisation. The frame constructors settle only columns and first sorting, while the row
 * functions turn a session and an organisation identifier into a new list. TOrgRowsBinding joins
 * the two: it calls the row function it was given, lends the list to the frame and keeps the
 * ownership. The frame's refresh action runs through the same path, so the order of lending and
 * freeing matters in one place.
 */
#include "crmframes/fin_org_frames.h"

#include "bank/ref_bank_acc.h"
#include "contracts/fin_contract.h"
#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_columns.h"
#include "moneydoc/fin_money_doc.h"

// --- contracts ---

TFrameFinContract::TFrameFinContract(QWidget *owner) : TFrameBasecxGrid(owner)
{
    BuildMoneyColumns(Grid(), {QStringLiteral("Договоры")},
                      {{"№", "NumContract"},
                       {"Дата", "Dat"},
                       {"Название", "Name"},
                       {"Организация", "OrgName"},
                       {"Контрагент", "OrgKontrName"},
                       {"Вал.", "CurrencyKod"},
                       {"Сумма", "PSum", 0, true, ",0.00"},
                       {"Выставлено", "PSumAccount", 0, true, ",0.00"},
                       {"Действует до", "DatEnd"},
                       {"Примечание", "Rem"}});
    // The columns have to exist by now: the fields are declared from the grid, and the sort below
    // looks its column up by field name.
    DeclareMoneyColumnFields(Dataset(), &TpdContract::staticMetaObject, Grid());
    Grid()->SortBy(MoneyColumnOf(Grid(), QStringLiteral("Dat")), Qt::DescendingOrder);
}

const TPDClass *TFrameFinContract::GetPDObjectClass() const
{
    return &TpdContract::Class();
}

TpdContract *TFrameFinContract::CurrentContract() const
{
    // Null without a current row, and also when the current object is of another class.
    return dynamic_cast<TpdContract *>(CurrentObject());
}

TPDList *TFrameFinContract::CreateRowsOf(TDMSession *session, TObjectID orgId)
{
    return TpdContract::CreateContractListOfOrg(session, orgId);
}

// --- debt control ---

TFrameMoneyControl::TFrameMoneyControl(QWidget *owner) : TFrameBasecxGrid(owner)
{
    // The number after a field name picks a caption by its index: "PsumAccount" with 0 stands
    // under "Контроль оплат", "PsumOst" with 1 under "Оплата".
    BuildMoneyColumns(Grid(), {QStringLiteral("Контроль оплат"), QStringLiteral("Оплата")},
                      {{"Документ", "NumDoc"},
                       {"Дата", "DatInvoice"},
                       {"Процесс", "FlowProcessIn.Name"},
                       {"Договор", "ContractInfo"},
                       {"Вал.", "Currency.Kod"},
                       {"Сумма", "PsumAccount", 0, true, ",0.00"},
                       {"Оплачено", "PsumOpl", 1, true, ",0.00"},
                       {"Остаток", "PsumOst", 1, true, ",0.00"},
                       {"Дата оплаты", "DatOpl", 1},
                       {"Примечание", "Info", 1}});
    DeclareMoneyColumnFields(Dataset(), &TpdMoneyControl::staticMetaObject, Grid());
    Grid()->SortBy(MoneyColumnOf(Grid(), QStringLiteral("DatInvoice")), Qt::DescendingOrder);
}

const TPDClass *TFrameMoneyControl::GetPDObjectClass() const
{
    return &TpdMoneyControl::Class();
}

TPDList *TFrameMoneyControl::CreateRowsOf(TDMSession *session, TObjectID orgId)
{
    return TPDList::CreateByFilterValues<TpdMoneyControlList>(session, {QVariant::fromValue(orgId)},
                                                              QStringLiteral("OrgID"), &TpdMoneyControl::Class());
}

// --- the rows of one organisation ---

TOrgRowsBinding::TOrgRowsBinding(TFrameBasecxGrid *frame, TRowsOf rowsOf) : m_frame(frame), m_rowsOf(std::move(rowsOf))
{
    // The frame's own refresh reads the same organisation's rows again.
    m_frame->SetHandler(QStringLiteral("aRefresh"), [this] { Refresh(); });
}

TOrgRowsBinding::~TOrgRowsBinding()
{
    // The frame may have been destroyed first, and then the QPointer is null. Otherwise it must
    // drop its pointer here, because m_rows is freed right after this body.
    if (m_frame)
        m_frame->SetList(nullptr);
}

void TOrgRowsBinding::Show(TObjectID orgId)
{
    m_orgId = orgId;
    // The row is remembered by identifier, since every row object is about to be replaced. The
    // frame must still exist when Show is called.
    const TObjectID current = m_frame->CurrentID();
    TFWPtr<TPDList> rows(m_rowsOf(m_frame->Session(), orgId));
    // The frame lets the old rows go before they are freed.
    m_frame->SetList(rows.get());
    m_rows = std::move(rows);
    // After a refresh this returns to the same row. For another organisation the identifier may be
    // absent, and the result of the search is not used.
    if (!current.isNull())
        m_frame->LocateID(current);
}

TPDList *MoneyDocRowsOf(TDMSession *session, TObjectID orgId)
{
    return TPDList::CreateByFilterValues<TpdFinMoneyDoc2List>(session, {QVariant::fromValue(orgId)},
                                                              QStringLiteral("OrgId"), &TpdFinMoneyDoc2::Class());
}

TPDList *BankAccountRowsOf(TDMSession *session, TObjectID orgId)
{
    return TPDList::CreateByFilterValues<TpdOrgBankAccList>(session, {QVariant::fromValue(orgId)},
                                                            QStringLiteral("OrgId"), &TpdOrgBankAcc::Class());
}
