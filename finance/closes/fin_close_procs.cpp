/*
 * Carries out the work and the checks tied to closing a money document. RegisterFinanceCloses
 * hands the flow factory a table of procedures that share one signature; each casts the document
 * to the class it needs, returns true when done and raises Exception to refuse. The turnover group
 * replaces a document's turnover records, the penalty group turns payments into penalty lines
 * through BuildFineLine and ComputeFinePayment, and the rest add lines, tie payments to debts or
 * receipts, or check sums, contracts and cash. Many of them save records as they go, so a refusal
 * halfway relies on the engine's rollback.
 */
#include "closes/fin_close_procs.h"

#include "fine/fin_fine_doc.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "kassabooks/fin_kassa_books.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "moneyold/fin_money_old.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "turnover/fin_money_oborot.h"

#include <algorithm>
#include <cmath>

TFinePayment ComputeFinePayment(double psumOpl, TDateTime paid, TDateTime fineDatEnd, double fine, double fineMax)
{
    TFinePayment result;
    // Without a penalty date fineDay keeps its initial 0, which makes both sums 0. The maximum
    // does the same for a payment before the date, where the difference would be negative and the
    // penalty with it.
    if (!fineDatEnd.isEmpty())
        result.fineDay = std::max(0.0, paid.value() - fineDatEnd.value());
    result.psumFineMax = fineMax * psumOpl * result.fineDay / 100;
    result.psumFine = psumOpl * fine * result.fineDay / 100;
    // A cap of 0 means that no limit is set, not that the penalty is forbidden. Without the first
    // test each debt with no limit would have its penalty cut to 0.
    if (result.psumFineMax != 0 && result.psumFineMax < result.psumFine)
        result.psumFine = result.psumFineMax;
    return result;
}

namespace {

template<class T>
T *DocAs(TpdFlowDoc *doc)
{
    // The cast gives null for a document of another class and for a null pointer alike, so both
    // end in the exception and callers may use the result unchecked. It is the same object, not a
    // copy.
    auto *typed = dynamic_cast<T *>(doc);
    if (!typed)
        throw Exception(QStringLiteral("Документ не является денежным документом"));
    return typed;
}

// Sums are compared to the precision the money tables keep rests: a
// difference of binary noise is no difference.
bool SameSum(double a, double b)
{
    // The difference is counted in units of 0.00001 and rounded: 0.1 + 0.2 against 0.3 rounds to 0
    // and is equal, while a difference of 0.01 gives 1000 and is not.
    return std::round((a - b) * 1e5) == 0;
}

// A record-state identifier of a system setting, the user's own value first.
TObjectID ConditionSetting(const char *code)
{
    return ConstTextToId(GetUserOrConstStr(QString::fromLatin1(code)));
}

// Puts each note on a line of its own, with no line break before the first. It does not save the
// document; that is left to the caller or to whoever saves it later.
void AppendRem(TpdFinMoneyDoc2 *doc, const QString &note)
{
    doc->SetRem(doc->Rem().isEmpty() ? note : doc->Rem() + QLatin1Char('\n') + note);
}

// --- turnovers of first-generation documents ---

enum class TurnoverSide
{
    Source,
    Target
};
enum class TurnoverSum
{
    // Selects which of the record's two sums receives the amount; AppendTurnover does not set the
    // other one.
    In,
    Out
};

// Adds one record to the document's turnover list and saves it. Date, currency, owner and change
// time come from the document; side decides whether holder, holder status and department are taken
// from its source or its target. The three are switched together so that a record never mixes the
// two sides.
TpdFinMoneyOborot *AppendTurnover(TpdFinMoneyDoc *doc, TurnoverSide side, TurnoverSum sum, double amount)
{
    auto *record = static_cast<TpdFinMoneyOborot *>(doc->MoneyOborotList()->Append());
    record->SetPrOborot(1);
    record->SetChangeTime(doc->GetChangeTime());
    record->SetOwner(doc->GetOwner());
    record->SetDat(doc->DatWire());
    record->SetCurrencyID(doc->CurrencyId());
    record->SetDocId(doc->GetID());
    if (side == TurnoverSide::Source) {
        record->SetMolId(doc->MolSrcId());
        record->SetStatusMol(doc->MolSrcStatus());
        record->SetPdrId(doc->PdrSrcId());
    } else {
        record->SetMolId(doc->MolTgtId());
        record->SetStatusMol(doc->MolTgtStatus());
        record->SetPdrId(doc->PdrTgtId());
    }
    if (sum == TurnoverSum::In)
        record->SetPsumIn(amount);
    else
        record->SetPsumOut(amount);
    // Saved before it is returned, because WriteLineTurnovers takes the record's id straight away
    // and stores it in a line.
    record->Save();
    return record;
}

// The records of an earlier close go first, so a document closed again
// keeps one set of them.
void DeleteTurnovers(TpdFinMoneyDoc *doc)
{
    doc->MoneyOborotList()->DeleteAllAndSave();
}

// One record per contract line at the source side, linked from its line.
void WriteLineTurnovers(TpdFlowDoc *flowDoc, bool &abort, TurnoverSum sum)
{
    abort = false;
    TpdFinMoneyDoc *doc = DocAs<TpdFinMoneyDoc>(flowDoc);
    TpdFinMoneyDocContractList *lines = doc->MoneyDocContractList();
    // The links are cleared and saved before the old records are deleted, so no stored line points
    // at a turnover that is gone. Below, the order is reversed: a new record is saved first and
    // the line that refers to it afterwards.
    for (int i = 0; i < lines->GetCount(); ++i)
        lines->Item(i)->SetMoneyOborotID(TObjectID());
    lines->SaveAll();
    DeleteTurnovers(doc);
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinMoneyDocContract *line = lines->Item(i);
        const double amount = sum == TurnoverSum::In ? line->PsumIn() : line->PsumOut();
        line->SetMoneyOborotID(AppendTurnover(doc, TurnoverSide::Source, sum, amount)->GetID());
    }
    // The first SaveAll stored empty links; this one stores the ids of the new records.
    lines->SaveAll();
    doc->MoneyOborotList()->SaveAll();
}

// One record of the document's sum at the source; a second one at the
// target when the target holder is a person of the cash desk (status 1).
void WriteDocTurnovers(TpdFlowDoc *flowDoc, bool &abort, TurnoverSum source, TurnoverSum target)
{
    abort = false;
    TpdFinMoneyDoc *doc = DocAs<TpdFinMoneyDoc>(flowDoc);
    // Old records are removed before new ones are appended; otherwise a second close would count
    // the document's sum twice.
    DeleteTurnovers(doc);
    const double amount = doc->Psum();
    AppendTurnover(doc, TurnoverSide::Source, source, amount);
    if (doc->MolTgtStatus() == 1)
        AppendTurnover(doc, TurnoverSide::Target, target, amount);
    doc->MoneyOborotList()->SaveAll();
}

// Registered under three names, for salary, advance reports and cash paid to organisations: these
// all write the out sum of each line.
bool CloseLineTurnoversOut(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    WriteLineTurnovers(doc, abort, TurnoverSum::Out);
    return true;
}

bool CloseLineTurnoversIn(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    WriteLineTurnovers(doc, abort, TurnoverSum::In);
    return true;
}

bool CloseKassaOutMol(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    // Money leaves the source and enters the target: for a document of 100 the source gets an out
    // record of 100 and, when the target's status is 1, the target gets an in record of 100.
    WriteDocTurnovers(doc, abort, TurnoverSum::Out, TurnoverSum::In);
    return true;
}

bool CloseKassaInMol(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    // The mirror of CloseKassaOutMol: the source side receives and the target side gives.
    WriteDocTurnovers(doc, abort, TurnoverSum::In, TurnoverSum::Out);
    return true;
}

// --- penalty lines for payments of overdue debts ---

struct TPaymentLine
{
    // Lets both generations of documents share BuildFineLine. The callers fill it by position, and
    // the five identifiers have one type, so a changed field order would still compile while
    // linking the penalty to the wrong records.
    TObjectID orgId;
    TObjectID currencyId;
    TObjectID contractId;
    TObjectID lineId;
    TObjectID debtId;
    double psumCur = 0;
};

// The penalty line of a payment on the date against the debt (none: a line
// without penalty); not saved.
TFWPtr<TpdFinMoneyFineLine> BuildFineLine(TDMSession *session, const TPaymentLine &payment, TpdMoneyControl *debt,
                                          TDateTime paid)
{
    TFWPtr<TpdFinMoneyFineLine> line(TFWObject::Create<TpdFinMoneyFineLine>(session));
    line->SetOrgId(payment.orgId);
    line->SetCurrencyId(payment.currencyId);
    line->SetContractId(payment.contractId);
    line->SetMoneyDocContractId(payment.lineId);
    line->SetMoneyControlId(payment.debtId);
    line->SetDatOpl(paid);
    line->SetPsumOpl(payment.psumCur);
    // Without a debt the payment's own fields are still filled, and the penalty fields are left as
    // the new line has them.
    if (debt) {
        // The line's penalty period begins at the debt's FineDatEnd, the same date from which
        // ComputeFinePayment counts the days.
        line->SetDatFineBeg(debt->FineDatEnd());
        line->SetFine(debt->Fine());
        const TFinePayment fine =
            ComputeFinePayment(payment.psumCur, paid, debt->FineDatEnd(), debt->Fine(), debt->FineMax());
        line->SetFineDay(fine.fineDay);
        line->SetPsumFineMax(fine.psumFineMax);
        line->SetPsumFine(fine.psumFine);
    }
    return line;
}

// The penalty documents charged on the invoice; the first one is used.
TpdFinMoneyFineDocList *FineDocsOfInvoice(TDMSession *session, TObjectID invoiceId)
{
    // The callers hold the returned list in a TFWPtr, and a new caller should do the same. They
    // also make sure that the invoice id is not null before asking, since it goes straight into
    // the condition.
    return TpdFinMoneyFineDocList::CreateWhere(session, QStringLiteral("doc_id = ") + IDToStr(invoiceId));
}

// The line joins the penalty document, whose totals take it in.
void AddToFineDoc(TpdFinMoneyFineLine *line, TpdFinMoneyFineDoc *doc)
{
    // The order matters: the line is stored under the document's id before the document drops its
    // lines and recalculates, so that the new totals can include it, and the document is saved
    // last with those totals.
    line->SetDocId(doc->GetID());
    line->Save();
    doc->DropFineLines();
    doc->RecalcTotals();
    doc->Save();
}

// Handles lines independently: one without a debt, without an invoice on the debt, or without a
// penalty document for that invoice is passed over, and the next is still tried. Nothing is stored
// for a skipped line, unlike in CloseFinMoneyDoc4FineLine.
bool CloseFinMoneyDoc2Org4FineLine(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = DocAs<TpdFinMoneyDoc2>(flowDoc);
    TDMSession *session = doc->GetSession();
    for (TpdFinMoneyLine2Org *line : doc->MoneyLines()) {
        const TObjectID debtId = line->StoredMoneyControlId();
        if (debtId.isNull())
            continue;
        TpdMoneyControl *debt = line->MoneyControl();
        if (debt->IdAccount().isNull())
            continue;
        TFWPtr<TpdFinMoneyFineDocList> found(FineDocsOfInvoice(session, debt->IdAccount()));
        if (found->GetCount() == 0)
            continue;
        const TPaymentLine payment{line->OrgId(), line->CurrencyId(), line->ContractId(), line->GetID(),
                                   debtId,        line->PsumCur()};
        // The temporary pointer that BuildFineLine returns lives until the end of this full
        // expression, so the raw pointer from get() stays valid throughout AddToFineDoc. Taking
        // get() in a separate statement without keeping the TFWPtr would leave it dangling.
        AddToFineDoc(BuildFineLine(session, payment, debt, doc->Dat()).get(), found->Item(0));
    }
    return true;
}

bool CloseFinMoneyDoc4FineLine(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc *doc = DocAs<TpdFinMoneyDoc>(flowDoc);
    TDMSession *session = doc->GetSession();
    TpdFinMoneyDocContractList *lines = doc->MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i) {
        TpdFinMoneyDocContract *line = lines->Item(i);
        const TObjectID debtId = line->GetMoneyControlIDValue();
        // The debt is asked for only when the line stores its id. A null debt makes BuildFineLine
        // produce a line without penalty, which is still saved below.
        TpdMoneyControl *debt = debtId.isNull() ? nullptr : line->GetMoneyControlValue();
        const TPaymentLine payment{line->OrgID(), line->CurrencyID(), line->ContractId(), line->GetID(),
                                   debtId,        line->PSumCur()};
        TFWPtr<TpdFinMoneyFineLine> fineLine = BuildFineLine(session, payment, debt, doc->Dat());
        if (debt && !debt->IdAccount().isNull()) {
            TFWPtr<TpdFinMoneyFineDocList> found(FineDocsOfInvoice(session, debt->IdAccount()));
            // Without its penalty document the statement's later lines get
            // no penalty either.
            if (found->GetCount() == 0)
                return true;
            AddToFineDoc(fineLine.get(), found->Item(0));
        }
        // For a payment with no debt, or whose debt has no invoice, this is the line's first save;
        // it belongs to no penalty document.
        fineLine->Save();
    }
    return true;
}

// --- second-generation documents ---

bool CloseCreditCheckNds(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    auto *doc = DocAs<TpdFinMoneyDoc2CrCheck>(flowDoc);
    TpdFlowLineDatNumList *lines = doc->GetLines();
    // The count is taken once, before AddNdsLine adds to the document, so the loop covers the
    // lines present at the start and does not go on to the added ones.
    const int count = lines->GetCount();
    for (int i = 0; i < count; ++i) {
        // AddNdsLine is not told which line to work on, so the list's current position has to be
        // set before each call.
        lines->SetPosition(i);
        doc->AddNdsLine(true);
    }
    return true;
}

bool CreatePrepayment(TpdFlowDoc *flowDoc, bool &, TObjectID processInID)
{
    // The process record names the concrete document class. The document is opened a second time
    // as that class under the same id, so the changes below are made on a separate object and not
    // on flowDoc.
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(flowDoc->GetSession(), processInID));
    const TPDClass *docClass = FindPDClass(process->PDSClass());
    if (!docClass)
        throw Exception(QStringLiteral("Класс ") + process->PDSClass() + QStringLiteral(" не найден"));
    // This check is what makes the static_cast below valid: a class that does not descend from
    // TpdFinMoneyDoc2 would be used through a wrong pointer type.
    if (!docClass->MetaObject()->inherits(&TpdFinMoneyDoc2::staticMetaObject))
        throw Exception(QStringLiteral("Класс ") + process->PDSClass() +
                        QStringLiteral(" не является классом денежного документа"));
    TFWPtr<TpdFinMoneyDoc2> doc(
        static_cast<TpdFinMoneyDoc2 *>(docClass->CreateById(flowDoc->GetSession(), flowDoc->GetID())));
    // With nothing left undistributed there is no prepayment to record, and the document stays as
    // it was.
    if (doc->CalcPSumOst() == 0)
        return true;
    doc->SetDistrib(QStringLiteral("T"));
    doc->SetPSumOst(doc->CalcPSumOst());
    auto *line = static_cast<TpdFinMoneyLine2Org *>(doc->GetLines()->Append());
    line->SetCurrencyId(doc->CurrencyId());
    line->SetCourse(doc->Course());
    line->SetFinArticleID(doc->FinArticleID());
    if (doc->GetDirection() == 1)
        line->SetPsumIn(doc->PSumOst());
    else if (doc->GetDirection() == 2)
        line->SetPsumOut(doc->PSumOst());
    doc->SetPSumOst(0);
    doc->Save();
    line->Save();
    // The engine goes on with the document it closes: it reads the stored
    // one again rather than write its older values back.
    flowDoc->Load(flowDoc->GetID());
    return true;
}

bool CheckSumInLines(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = DocAs<TpdFinMoneyDoc2>(flowDoc);
    double total = 0;
    for (TpdFinMoneyLine2Org *line : doc->MoneyLines())
        total += line->PSumInOut();
    // A document without lines has a total of 0 and so passes only when its own sum is 0 as well.
    // SameSum keeps rounding noise from the additions from refusing a correct document.
    if (!SameSum(total, doc->Psum()))
        throw Exception(QStringLiteral("Сумма по линиям не совпадает с суммой документа!"));
    return true;
}

bool CheckContract(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    // Stops at the first line without a contract; a document with no lines passes.
    for (TpdFinMoneyLine2Org *line : DocAs<TpdFinMoneyDoc2>(flowDoc)->MoneyLines()) {
        if (line->ContractId().isNull())
            throw Exception(QStringLiteral("Не заполнен договор в линии"));
    }
    return true;
}

bool CloseWebPay(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = DocAs<TpdFinMoneyDoc2>(flowDoc);
    for (TpdFinMoneyLine2Org *line : doc->MoneyLines()) {
        TFWPtr<TpdMoneyControlList> debts(TpdMoneyControlList::CreateMoneyControlListByFlowProcIn(
            doc->GetSession(), 1, 0, line->Info(), QString(), TObjectID(), doc->CurrencyId(), TObjectID(),
            doc->OrgId()));
        // One unmatched transaction refuses the whole close. Lines handled before it have already
        // been saved, so undoing them depends on the engine's rollback.
        if (debts->GetCount() == 0)
            throw Exception(QStringLiteral("Не найдены данные в таблице баланса транз №") + line->Info());
        TpdMoneyControl *debt = debts->Item(0);
        line->SetMoneyControlId(debt->GetID());
        // The line's dependent sums are computed again against the debt.
        const double paid = line->PsumIn();
        line->SetPsumIn(0);
        line->SetPsumIn(paid);
        // Keeps on the line the debt's open rest as it stands at this moment.
        line->SetPsumMoneyControlIn(debt->PsumOst());
        line->Save();
    }
    return true;
}

// The line's currency amount as the receipt counts it: a refund lowers it.
double ReceiptAmount(TpdFinMoneyLine2Org *line)
{
    // A nonzero out sum marks a refund: a currency amount of 50 counts as -50 then, and as 50
    // otherwise.
    return line->PsumCur() * (line->PsumOut() != 0 ? -1 : 1);
}

// The receipt's amount and its open rest grow together: what was already
// allocated of a receipt found again stays allocated.
void AddToReceipt(TpdScsSpCreditCheck *receipt, double amount)
{
    // A receipt of 100 with 40 open has 60 allocated; adding 20 makes it 120 with 60 open, and 60
    // is still allocated. The rest is read before SetPsumCurr, so the result does not depend on
    // whether that setter changes it.
    const double rest = receipt->PsumOstCurr();
    receipt->SetPsumCurr(receipt->PsumCurr() + amount);
    receipt->SetPsumOstCurr(rest + amount);
}

// Copies the line's data to a new receipt and gives both their "bad" states. The line is saved
// here but the receipt is not: callers still have to add the amount and the organisation and save
// it.
void FillMissingReceipt(TpdScsSpCreditCheck *receipt, TpdFinMoneyLine2Org *line)
{
    receipt->SetDatOper(line->Dat());
    receipt->SetNumCreditCheck(line->Info());
    receipt->SetCurrencyId(line->CurrencyId());
    receipt->SetOrderNumber(line->AddInfo());
    receipt->SetConditionID(ConditionSetting("FIN_CREDIT_CHECK_BAD"));
    line->SetConditionID(ConditionSetting("FIN_LINE_BAD"));
    line->Save();
}

void MarkLineFound(TpdFinMoneyLine2Org *line)
{
    line->SetConditionID(ConditionSetting("FIN_LINE_OK"));
    line->Save();
}

bool CreateCCChecksWithoutMoney(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = DocAs<TpdFinMoneyDoc2>(flowDoc);
    for (TpdFinMoneyLine2Org *line : doc->MoneyLines()) {
        TFWPtr<TpdScsSpCreditCheck> receipt(
            LoadCreditCheck(doc->GetSession(), line->Info(), line->CurrencyId(), line->Dat()));
        // LoadCreditCheck returns an object in either case; having an id is what tells a stored
        // receipt from a new one.
        if (receipt->HasID()) {
            MarkLineFound(line);
        } else {
            FillMissingReceipt(receipt.get(), line);
            AppendRem(doc, QStringLiteral("Не найдено продажи по ид транзакции ") + receipt->NumCreditCheck() +
                               QStringLiteral(" карта ") + line->AddInfo());
            receipt->Save();
        }
        // Runs for found and new receipts alike, so several lines that lead to one receipt add up
        // in it: a sale of 50 and a refund of 20 come to 30.
        AddToReceipt(receipt.get(), ReceiptAmount(line));
        receipt->SetOrgID(doc->OrgId());
        receipt->Save();
    }
    return true;
}

bool CreateChecksFullInfo(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = DocAs<TpdFinMoneyDoc2>(flowDoc);
    TDMSession *session = doc->GetSession();
    for (TpdFinMoneyLine2Org *line : doc->MoneyLines()) {
        TFWPtr<TpdScsSpCreditCheckList> found(ListBySQLFile<TpdScsSpCreditCheckList>(
            session, TpdScsSpCreditCheck::Class(), QStringLiteral("CreatebyInfo&ApprovalCode"),
            {{QStringLiteral("aInfo"), line->Info()},
             {QStringLiteral("aAddInfo"), line->AddInfo()},
             {QStringLiteral("aDat"), QVariant::fromValue(line->Dat())}},
            true));
        // A receipt found by number, code and date is left untouched and its amount does not grow;
        // the line alone is marked. CreateCCChecksWithoutMoney, by contrast, adds the line's
        // amount to a found receipt too.
        if (found->GetCount() > 0) {
            MarkLineFound(line);
            continue;
        }
        TFWPtr<TpdScsSpCreditCheck> receipt(TFWObject::Create<TpdScsSpCreditCheck>(session));
        FillMissingReceipt(receipt.get(), line);
        // The line's AddInfo serves twice: FillMissingReceipt has stored it as the order number,
        // and here it becomes the approval code.
        receipt->SetApprovalCode(line->AddInfo());
        receipt->SetTransactionType(2);
        AddToReceipt(receipt.get(), ReceiptAmount(line));
        receipt->SetOrgID(doc->OrgId());
        AppendRem(doc, QStringLiteral("Не найдено продажи по номеру ") + receipt->NumCreditCheck() +
                           QStringLiteral(" код автор.") + line->AddInfo());
        receipt->Save();
        // AppendRem changes the document only in memory, so it is saved here for the remark to be
        // stored.
        doc->Save();
    }
    return true;
}

bool CloseFinKassirOrd(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = DocAs<TpdFinMoneyDoc2>(flowDoc);
    // The foundation needs at least four characters; three or fewer count as not filled in.
    if (doc->Foundation().length() <= 3)
        throw Exception(QStringLiteral("Не заполнено основание!"));
    doc->SetSumInKassa(doc->CalcCashRest());
    // Rounded to units of 0.00001 like SameSum, so noise such as -0.000001 counts as zero and
    // passes, while -0.01 becomes -1000 and refuses the close. A rest of exactly 0 is allowed.
    if (std::round(doc->SumInKassa() * 1e5) < 0)
        throw Exception(QStringLiteral("Остаток в кассе отрицательный!"));
    return true;
}

} // namespace

void RegisterFinanceCloses()
{
    // The flag lives for the whole run, so later calls return at once and no procedure is
    // registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    struct Entry
    {
        const char *name;
        TFlowCloseProc *proc;
        const char *caption;
        // Held by reference so that the address passed to the factory is that of the object
        // Class() returned. A copy here would give the factory a pointer into this local table,
        // which is gone when the function returns.
        const TPDClass &pdClass;
        const char *revision;
    };
    const char *older = "$Revision:1.5$";
    const char *newer = "$Revision:1.0$";
    // The first string is the name under which a procedure is registered, and it may differ from
    // the function's own, as with CloseSalaryOut. Business processes refer to procedures by name,
    // so renaming an entry breaks those that use it.
    const Entry entries[] = {
        {"CloseSalaryOut", &CloseLineTurnoversOut, "Закрытие работы с зарплатой", TpdFinMoneyDoc::Class(), older},
        {"CloseAvansReport", &CloseLineTurnoversOut, "Закрытие работы с авансовым отчетом", TpdFinMoneyDoc::Class(),
         older},
        {"CloseKassaOutOrg", &CloseLineTurnoversOut, "Закрытие работы с касса (выб) орг.", TpdFinMoneyDoc::Class(),
         older},
        {"CloseKassaInOrg", &CloseLineTurnoversIn, "Закрытие работы с касса (пост) орг.", TpdFinMoneyDoc::Class(),
         older},
        {"CloseKassaOutMol", &CloseKassaOutMol, "Закрытие работы с касса (выб) МОЛ", TpdFinMoneyDoc::Class(), older},
        {"CloseKassaInMol", &CloseKassaInMol, "Закрытие работы с касса (пост) МОЛ", TpdFinMoneyDoc::Class(), older},
        {"CloseFinMoneyDoc2Org4FineLine", &CloseFinMoneyDoc2Org4FineLine, "Закрытие работы с разноской",
         TpdFinMoneyDoc2::Class(), older},
        {"CloseCreditCheckNds", &CloseCreditCheckNds, "Добавить линии комиссия банка и НДС",
         TpdFinMoneyDoc2CrCheck::Class(), older},
        {"CreatePrepayment", &CreatePrepayment, "Создавать линии предоплаты", TpdFinMoneyDoc2::Class(), older},
        {"CheckSumInLines", &CheckSumInLines, "Проверять суммы в линиях", TpdFinMoneyDoc2::Class(), older},
        {"CheckContract", &CheckContract, "Проверять договор в линиях", TpdFinMoneyDoc2::Class(), older},
        {"CloseWebPay", &CloseWebPay, "Закрытие работы с выпиской WebPay", TpdFinMoneyDoc2::Class(), older},
        {"CreateCCChecksWithoutMoney", &CreateCCChecksWithoutMoney, "Создание кредитных чеков без постановки на баланс",
         TpdFinMoneyDoc2::Class(), older},
        {"CreateChecksFullInfo", &CreateChecksFullInfo,
         "Создание кредитных чеков по номеру и коду авторизации для ненайденных", TpdFinMoneyDoc2::Class(), older},
        {"CloseFinMoneyDoc4FineLine", &CloseFinMoneyDoc4FineLine, "Закрытие работы с банковской выпиской",
         TpdBankDK::Class(), newer},
        {"CloseFinKassirOrd", &CloseFinKassirOrd, "Проверка остатка в кассе ", TpdFinMoneyDoc2::Class(), newer},
    };
    TFlowCloseFactory *factory = TFlowCloseFactory::Instance();
    // Captions hold Cyrillic text and must be decoded as UTF-8; names and revisions are plain
    // ASCII, for which Latin-1 is enough.
    for (const Entry &e : entries)
        factory->RegisterProc(QString::fromLatin1(e.name), e.proc, QString::fromUtf8(e.caption), &e.pdClass,
                              QString::fromLatin1(e.revision));
}
