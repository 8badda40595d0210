/*
 * Calculates penalties, turns a presented penalty document into a debt record and undoes that on
 * re-opening. The lines carry the charged sums; RecalcTotals and Close add them up into the
 * document, and Close passes the total to TpdMoneyControl and keeps the returned record id.
 * CanReopen needs that id to remove the debt again. Deleting a document or a line also repairs
 * what depended on it, inside a save scope: the DocId link of a following document, or the penalty
 * date of the debt.
 */
#include "fine/fin_fine_doc.h"

#include "fine/fin_fine_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "moneydoc/fin_money_line.h"
#include "nsi/ref_nsi.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <cmath>

namespace {

// The tray notice's warning icon.
constexpr int WarningIcon = 2;

// Calendar days: a time of day never makes a penalty date differ.
double DayOf(TDateTime value)
{
    // Whole days are the integer part of the value, so 45000.25 and 45000.75 both give 45000.
    return std::floor(value.value());
}

} // namespace

// --- TpdFinMoneyFineDoc ---

const QStringList &TpdFinMoneyFineDoc::PrDocNames()
{
    // The positions must follow TFineDocState: entry 0 is fdsPresent and entry 3 is fdsNotify.
    static const QStringList names{QStringLiteral("Предъявить"), QStringLiteral("Аннулировать"),
                                   QStringLiteral("Пусто"), QStringLiteral("Уведомить")};
    return names;
}

void TpdFinMoneyFineDoc::SetPrDocIndex(int value)
{
    // The pick is created on first use and may not exist yet. Its handler calls this setter in
    // turn, so it is updated only when SetIntegerValue returns true.
    if (SetIntegerValue(m_prDoc, value) && m_prDocPick)
        m_prDocPick->SetValueIndex(value);
}

TPickObject *TpdFinMoneyFineDoc::PrDoc()
{
    if (!m_prDocPick) {
        // Merely reading the property builds the pick, which must not make the document look
        // edited; the flag is remembered here and put back below.
        const bool modified = Modified();
        m_prDocPick = TPickObject::CreateWithNames(this, PrDocNames());
        m_prDocPick->SetValueIndex(m_prDoc);
        // Attached after the initial index is set, so that filling the pick does not call back
        // into SetPrDocIndex.
        m_prDocPick->OnSetName = [this](int, int index) { SetPrDocIndex(index); };
        SetModified(modified);
    }
    return m_prDocPick;
}

double TpdFinMoneyFineDoc::PSumFineCalc()
{
    return PSumFineCalcAt(GetDateWork());
}

double TpdFinMoneyFineDoc::PSumFineCalcAt(TDateTime date)
{
    // Nothing has accrued up to and including FineDat; this also keeps the day difference below
    // positive.
    if (date.value() <= m_fineDat.value())
        return 0;
    const double unpaid = m_psumInvoice - m_psumOpl;
    // Without a currency the sums stay unrounded.
    TpdCurrency *currency = CurrencyId().isNull() ? nullptr : Currency();
    auto round = [currency](double value) { return currency ? currency->RoundSum(value) : value; };
    // Fine is a percentage per day. With an invoice of 1200, 200 paid and 0.1 percent, the unpaid
    // 1000 costs 1 a day, so 10 days give 10.
    double penalty = round((date.value() - m_fineDat.value()) * (unpaid * m_fine / 100));
    // FineMax is a percentage of the unpaid sum too, not an amount: 5 on 1000 caps the penalty at
    // 50, so 100 days at 1 a day give 50. A FineMax of 0 means no cap.
    const double limit = round(unpaid * m_fineMax / 100);
    if (penalty > limit && m_fineMax > 0)
        penalty = limit;
    return penalty;
}

const TPDClass *TpdFinMoneyFineDoc::LineClass()
{
    return &TpdFinMoneyFineLine::Class();
}

TpdFinMoneyFineLine *TpdFinMoneyFineDoc::FineLine(int index)
{
    // The cast relies on LineClass naming TpdFinMoneyFineLine as the class of this document's
    // lines.
    return static_cast<TpdFinMoneyFineLine *>(GetLines()->GetItem(index));
}

void TpdFinMoneyFineDoc::RecalcTotals()
{
    TpdFlowDocCur::RecalcTotals();
    double fine = 0;
    double paid = 0;
    for (int i = 0; i < FineLineCount(); ++i) {
        fine += FineLine(i)->PsumFine();
        paid += FineLine(i)->PsumOpl();
    }
    SetPsumFine(fine);
    // PSumFineCalcAt subtracts this total from PsumInvoice, so a change in the lines' payments
    // also changes the calculated penalty.
    SetPsumOpl(paid);
}

bool TpdFinMoneyFineDoc::Close()
{
    if (m_prDoc == fdsPresent) {
        // Checked before anything is changed, so a refused close creates no debt. The other states
        // skip this block and go straight to the base class.
        if (Num() == 0 || Dat().value() <= 0)
            throw Exception(QStringLiteral("Не заполнены обязательные параметры документа."));
        // Summed afresh from the lines, so the debt matches them even if RecalcTotals has not run
        // since the last edit.
        double fine = 0;
        for (int i = 0; i < FineLineCount(); ++i)
            fine += FineLine(i)->PsumFine();
        SetPsumFine(fine);

        TMoneyControlOfDoc values;
        values.OrgID = OrgId();
        values.CurrencyID = CurrencyId();
        // The debt is passed with the opposite sign: a penalty of 150 goes in as -150.
        values.PSum = -PsumFine();
        values.DatInvoice = Dat();
        values.NumDoc = QString::number(Num(), 'g', 15);
        values.Info = FlowProcessName();
        values.RequireTask = true;
        const TObjectID record =
            TpdMoneyControl::SaveMoneyControlOfDocument(1, ContractId().isNull() ? nullptr : Contract(), this, values);
        // The id is saved with the document before the base class closes it; without it CanReopen
        // could not find the debt to remove.
        SetMoneyControlId(record);
        Save();
    }
    return TpdFlowDocCur::Close();
}

bool TpdFinMoneyFineDoc::CanReopen()
{
    // Both values are copied before the document is cleared, for use if the debt cannot be
    // removed.
    const TObjectID recordId = MoneyControlId();
    const double fine = m_psumFine;
    TFWPtr<TpdMoneyControl> record;
    if (!recordId.isNull())
        record.reset(TPDObject::CreateById<TpdMoneyControl>(GetSession(), recordId));

    // The document lets go of the debt and is saved before the deletion, because its
    // money_control_id column refers to the record about to go.
    SetPsumFine(0);
    SetMoneyControlId(TObjectID());
    Save();
    if (!record || record->DeleteWithContract(ContractId().isNull() ? nullptr : Contract()))
        return TpdFlowDocCur::CanReopen();

    // The debt stays on the balance: so does everything the document said
    // about it, the charged penalty included.
    SetMoneyControlId(recordId);
    // Written to the field directly, bypassing SetDocSum, so the exact former sum returns; the
    // change is therefore marked by hand on the next line.
    m_psumFine = fine;
    SetModified(true);
    Save();
    ShowTrayHint(QStringLiteral("Внимание"), QStringLiteral("Возобновление работы невозможно."), WarningIcon);
    return false;
}

void TpdFinMoneyFineDoc::Delete()
{
    // Relinking and deletion belong together, and Done is reached only if both finish without an
    // exception.
    TSaveScope scope(GetSession());
    if (HasID()) {
        // Keeps a chain of penalties connected. If document 9 has DocId 7 and document 7 has DocId
        // 5, deleting 7 makes 9 point to 5. A document that was never saved has no id to look for.
        TFWPtr<TpdFinMoneyFineDocList> charged(
            TpdFinMoneyFineDocList::CreateWhere(GetSession(), QStringLiteral("doc_id = ") + IDToStr(GetID())));
        if (charged->GetCount() > 0) {
            charged->Item(0)->SetDocId(m_docId);
            charged->Item(0)->Save();
        }
    }
    TpdFlowDocCur::Delete();
    scope.Done();
}

TpdFinMoneyFineDocList *TpdFinMoneyFineDocList::CreateWhere(TFWObject *owner, const QString &condition)
{
    return TPDList::CreateByFilter<TpdFinMoneyFineDocList>(owner, condition, &TpdFinMoneyFineDoc::Class());
}

// --- TpdFinMoneyFineLine ---

void TpdFinMoneyFineLine::SetMoneyDocContractId(TObjectID value)
{
    SetRefIDValue(SyncRefID(m_moneyDocContractId, m_moneyDocContract), m_moneyDocContract, value);
}

TpdFinMoneyLine2Org *TpdFinMoneyFineLine::MoneyDocContract()
{
    return GetRefObject(m_moneyDocContract, m_moneyDocContractId);
}

void TpdFinMoneyFineLine::InitNew()
{
    TpdFlowLineCur::InitNew();
    auto *doc = dynamic_cast<TpdFinMoneyFineDoc *>(OwningDoc());
    if (!doc)
        return;
    // Sums on the line are rounded to its own currency, so the currency is in place before sums
    // are entered. A line without a penalty document returns above with nothing copied.
    SetCurrencyId(doc->CurrencyId());
    SetOrgId(doc->OrgId());
    SetContractId(doc->ContractId());
}

bool TpdFinMoneyFineLine::RestChanged()
{
    // A line not tied to a debt has no rest to compare.
    if (MoneyControlId().isNull())
        return false;
    // Rests are compared to the precision the debts keep them.
    return std::round((MoneyControl()->PsumOst() - m_psumRest) * 1e5) != 0;
}

void TpdFinMoneyFineLine::Delete()
{
    TSaveScope scope(GetSession());
    if (!MoneyControlId().isNull()) {
        TpdMoneyControl *record = MoneyControl();
        TpdFinMoneyFineDoc *doc = DocFine();
        const TDateTime docDat = doc ? doc->Dat() : TDateTime();
        // Equal days mean this document was the last to move the debt's penalty date. If the
        // document is dated 10 May and the debt says 20 May, a later charge builds on this one and
        // the line has to stay.
        if (DayOf(docDat) != DayOf(record->FineDatEnd()))
            throw Exception(QStringLiteral("Удаление невозможно. Есть более новый документ пени."));
        // Returns the debt to the start of the period this line charged, so those days can be
        // charged again.
        record->SetFineDatEnd(m_datFineBeg);
        record->Save();
    }
    TpdFlowLineCur::Delete();
    scope.Done();
}

QString TpdFinMoneyFineLineList::OrgPeriodCondition(TDMSession *session, TObjectID orgId, TDateTime start,
                                                    TDateTime end)
{
    // Dates are formatted by the session, so the literals follow its date format.
    auto literal = [session](TDateTime date) {
        return QLatin1Char('\'') + session->DateToStrSession(date) + QLatin1Char('\'');
    };
    // BETWEEN includes both ends, so invoices dated exactly at start or end are selected.
    return QStringLiteral("FIN_MONEY_FINE_DOC_ID in (select FIN_MONEY_FINE_DOC_ID from FIN_MONEY_FINE_DOC where "
                          "dat_invoice between ") +
           literal(start) + QStringLiteral(" and ") + literal(end) + QStringLiteral(" and org_id = ") + IDToStr(orgId) +
           QLatin1Char(')');
}

QString TpdFinMoneyFineLineList::FreeCondition()
{
    // Both 0 and null count as having no document.
    return QStringLiteral("fin_money_fine_doc_id = 0 or fin_money_fine_doc_id is null");
}

TpdFinMoneyFineLineList *TpdFinMoneyFineLineList::CreateByOrgPeriod(TFWObject *owner, TObjectID orgId, TDateTime start,
                                                                    TDateTime end)
{
    // The list is held by an owning pointer while it is sorted, so an exception from Sort does not
    // leak it; release then hands it to the caller.
    auto list = MakeOwned(TPDList::CreateByFilter<TpdFinMoneyFineLineList>(
        owner, OrgPeriodCondition(FindSession(owner), orgId, start, end), &TpdFinMoneyFineLine::Class()));
    list->Sort(QStringLiteral("CurrencyId;DocId;MoneyDocContract.Doc.Dat"));
    return list.release();
}

TpdFinMoneyFineLineList *TpdFinMoneyFineLineList::CreateFree(TFWObject *owner)
{
    return TPDList::CreateByFilter<TpdFinMoneyFineLineList>(owner, FreeCondition(), &TpdFinMoneyFineLine::Class());
}

void RegisterFineDocuments()
{
    // Set before the registrations run, so a repeated call returns without registering classes,
    // mappers or scripts twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinMoneyFineDoc::Class(), TpdFinMoneyFineDoc::GetClassCaption());
    RegisterPDClass(TpdFinMoneyFineLine::Class(), TpdFinMoneyFineLine::GetClassCaption());
    RegisterFineMappers();
    RegisterFineTree();
}
