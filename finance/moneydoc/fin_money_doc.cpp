/*
 * Keeps a money document's sums, rates, parties and payment lines consistent as its fields are
 * set, with further rules for bank, card and transfer documents. A typical setter stores its value
 * and, if it changed and IsIdle is true, sets the fields that follow from it, often through other
 * setters. The document sum gives the national-currency amount and the tax, the lines decide the
 * undistributed rest, and the cashier reports supply the opening cash rest. The payment form's
 * item at the end consists mainly of operations that throw until a derived class replaces them.
 */
#include "moneydoc/fin_money_doc.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "moneydoc/fin_kassir_store.h"
#include "moneydoc/fin_money_line.h"
#include "orgs/fin_bank_serv.h"
#include "pattern/flow_pd_pattern.h"
#include "processes/fin_process.h"
#include "settings/fin_settings.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <cmath>

namespace {

// std::round takes halves away from zero: 0.125 at 2 decimals becomes 12.5, then 13, and comes
// back as 0.13.
double RoundToDecimals(double value, int decimals)
{
    const double factor = std::pow(10.0, decimals);
    return std::round(value * factor) / factor;
}

// The loaded object of class T with the identifier, or null when there is none.
template<class T>
TFWPtr<T> LoadIfStored(TFWObject *owner, TObjectID id)
{
    if (id.isNull())
        return TFWPtr<T>();
    TFWPtr<T> object = MakeOwned(TFWObject::Create<T>(owner));
    object->Load(id);
    if (!object->HasID())
        return TFWPtr<T>();
    return object;
}

// Runs work with the document in lines mode 3, restoring the mode after.
template<class F>
void InProgramLinesMode(TpdFinMoneyDoc2 *doc, F &&work)
{
    const int mode = doc->LinesMode();
    doc->SetLinesMode(MoneyLinesMode::Program);
    try {
        work();
    } catch (...) {
        // Saving a line inside work can throw; without this the document would stay in Program
        // mode.
        doc->SetLinesMode(mode);
        throw;
    }
    doc->SetLinesMode(mode);
}

} // namespace

// --- TpdFinMoneyDoc2: plain properties ---

TpdOrg *TpdFinMoneyDoc2::CurrentOrg()
{
    return GetRefObject(m_currentOrg, GetOrgId());
}

TPickObject *TpdFinMoneyDoc2::TypeOplDataSet()
{
    if (!m_typeOplDataSet) {
        // Building the picker is no edit, so the modified flag is put back; CalcPSumOst uses it to
        // choose between the stored and the computed rest.
        const bool modified = Modified();
        m_typeOplDataSet = TPickObject::CreateWithNames(this, TpdMoneyControl::TypeOplNames());
        m_typeOplDataSet->SetValueIndex(m_typeOpl);
        // Connected only after the first SetValueIndex, so that showing the present value does not
        // call SetTypeOpl.
        m_typeOplDataSet->OnSetName = [this](int, int index) { SetTypeOpl(index); };
        SetModified(modified);
    }
    return m_typeOplDataSet;
}

QString TpdFinMoneyDoc2::ContrAgentName()
{
    if (!MolSrcId().isNull())
        return MolSrc()->Name();
    if (!OrgId().isNull())
        return Org()->Name();
    return m_employes;
}

QString TpdFinMoneyDoc2::LinesInfo()
{
    const TObjectID nds = GetFinArticleNdsId(GetSession());
    const TObjectID ndsIn = GetFinArticleNdsInId(GetSession());
    const TObjectID bankKom = GetArticleBankKomId(GetSession());
    QString text;
    for (TpdFinMoneyLine2Org *line : MoneyLines()) {
        const TObjectID article = line->FinArticleID();
        // The null test matters when a setting is empty: a line without an article would otherwise
        // equal the unset article and drop out of the text.
        if (!article.isNull() && (article == nds || article == ndsIn || article == bankKom))
            continue;
        text += line->Info() + QLatin1Char(' ');
    }
    return text;
}

QString TpdFinMoneyDoc2::OrgNumDat()
{
    return NumStr() + QStringLiteral(" от ") + Dat().toQDateTime().toString(QStringLiteral("dd.MM.yyyy")) +
           QLatin1Char(' ') + (OrgId().isNull() ? QString() : Org()->Name());
}

// Returns a separate list of the lines of the expected class and skips others. Callers must not
// free the pointers, but appending or deleting lines during a loop does not disturb the list
// itself.
QList<TpdFinMoneyLine2Org *> TpdFinMoneyDoc2::MoneyLines()
{
    QList<TpdFinMoneyLine2Org *> result;
    TpdFlowLineDatNumList *lines = GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        if (auto *line = dynamic_cast<TpdFinMoneyLine2Org *>(lines->GetItem(i)))
            result << line;
    }
    return result;
}

const TPDClass *TpdFinMoneyDoc2::LineClass()
{
    return &TpdFinMoneyLine2Org::Class();
}

TpdFinMoneyLine2Org *TpdFinMoneyDoc2::AppendLine()
{
    auto *line = dynamic_cast<TpdFinMoneyLine2Org *>(GetLines()->Append());
    if (!line)
        throw Exception(QStringLiteral("Линия разноски не создана"));
    return line;
}

double TpdFinMoneyDoc2::RoundDoc(double value)
{
    return CurrencyId().isNull() ? value : Currency()->RoundSum(value);
}

// --- sums and rates ---

bool TpdFinMoneyDoc2::SetMoneyDocSum(double &field, double value)
{
    if (IsCash() && IsIdle())
        return SetFloatValue(field, RoundDoc(value));
    return SetDocSum(field, value);
}

void TpdFinMoneyDoc2::SetPsum(double value)
{
    if (!SetMoneyDocSum(m_psum, value) || !IsIdle())
        return;
    UpdatePSumCurr();
    SetPsumNds(CalcNds());
    UpdatePsumDoc();
}

// A direct rate multiplies and a reverse one divides: 10 at rate 80 gives 800, and so does 10 at
// reverse rate 0.0125, as 1 / 0.0125 is 80. A zero reverse rate gives 0 instead of a division by
// zero.
void TpdFinMoneyDoc2::UpdatePSumCurr()
{
    double ratio = Course();
    if (GetUseReverseCourse())
        ratio = ratio == 0 ? 0 : 1 / ratio;
    SetPSumCurr(GetNationalCurrency()->RoundSum(ratio * m_psum));
}

// The sum already contains the tax, so 120 at rate 20 gives 20 * 120 / 120 = 20. A rate of -100
// would make the divisor zero and yields 0.
double TpdFinMoneyDoc2::CalcNds()
{
    if (!IsIdle() || m_rateNds + 100 == 0)
        return 0;
    SetModified(true);
    return RoundDoc(m_rateNds * m_psum / (m_rateNds + 100));
}

void TpdFinMoneyDoc2::SetRateNds(double value)
{
    // Rounding comes before the comparison, so 20.004 entered over 20 counts as no change and
    // leaves the tax alone.
    if (IsIdle())
        value = RoundToDecimals(value, 2);
    if (SetFloatValue(m_rateNds, value) && IsIdle())
        SetPsumNds(CalcNds());
}

void TpdFinMoneyDoc2::SetCourse(double value)
{
    // The base setter may not take the value as given, so the effect is judged by reading the
    // property before and after. SetDat, SetCurrencyId, SetFlowProcessInID and SetMonitorLineID do
    // the same.
    const double old = Course();
    TpdFlowDocCur::SetCourse(value);
    if (Course() != old && IsIdle())
        UpdatePSumCurr();
}

void TpdFinMoneyDoc2::SetDat(TDateTime value)
{
    const TDateTime old = Dat();
    TpdFlowDocCur::SetDat(value);
    // A changed document date replaces the wire date, even one set separately before.
    if (Dat() != old && IsIdle())
        SetDatWire(Dat());
}

void TpdFinMoneyDoc2::SetCurrencyId(TObjectID value)
{
    const TObjectID old = CurrencyId();
    TpdFlowDocCur::SetCurrencyId(value);
    if (CurrencyId() != old)
        FillCashLedgerAccount();
}

void TpdFinMoneyDoc2::SetTypeOpl(int value)
{
    if (!SetIntegerValue(m_typeOpl, value))
        return;
    if (m_typeOplDataSet)
        m_typeOplDataSet->SetValueIndex(value);
    if (IsIdle())
        UpdateCourse();
}

void TpdFinMoneyDoc2::RecalcTotals()
{
    TpdFlowDocCur::RecalcTotals();
    UpdatePsumDoc();
}

// --- persons, departments, organisations ---

void TpdFinMoneyDoc2::SetMolSrcId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_molSrcId, m_molSrc), m_molSrc, value) || !IsIdle() || value.isNull())
        return;
    // Starts the chain from person to department to organisation. Clearing the person returns
    // earlier, so the department stays as it was.
    SetPdrSrcId(MolSrc()->PdrID());
}

void TpdFinMoneyDoc2::SetPdrSrcId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_pdrSrcId, m_pdrSrc), m_pdrSrc, value) || !IsIdle() || value.isNull())
        return;
    if (TakesOrgFromPdr())
        SetOrgId(PdrSrc()->OrgId());
}

void TpdFinMoneyDoc2::SetMolTgtId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_molTgtId, m_molTgt), m_molTgt, value) || !IsIdle() || !IsCash())
        return;
    if (!value.isNull())
        SetPdrTgtId(MolTgt()->PdrID());
    FillCashLedgerAccount();
}

void TpdFinMoneyDoc2::SetPdrTgtId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_pdrTgtId, m_pdrTgt), m_pdrTgt, value) || !IsIdle() || value.isNull())
        return;
    if (TakesOrgFromPdr())
        SetOrgSobstvID(PdrTgt()->OrgId());
}

// Looks up the ledger account of the cashier's service in the document's currency. The first
// service found decides, and the account already in the document stays when there is no service or
// it names no account. Incoming documents (direction 1) store it as FinBalanceID, others as
// FinBalanceMolID.
void TpdFinMoneyDoc2::FillCashLedgerAccount()
{
    if (!IsIdle() || !IsCash() || MolTgtId().isNull() || CurrencyId().isNull())
        return;
    TFWPtr<TpdBankServList> services(CreateBankServListOfMol(GetSession(), MolTgtId(), CurrencyId()));
    if (services->GetCount() == 0)
        return;
    const TObjectID account = services->Item(0)->BalanceArticleId();
    if (account.isNull())
        return;
    if (GetDirection() == 1)
        SetFinBalanceID(account);
    else
        SetFinBalanceMolID(account);
}

void TpdFinMoneyDoc2::SetOrgId(TObjectID value)
{
    StoreOrgId(value);
}

void TpdFinMoneyDoc2::SetOrgSobstvID(TObjectID value)
{
    if (!StoreOrgSobstvID(value) || !IsIdle())
        return;
    if (m_typeOpl == 1 && ClearsCashierOnOwnOrgChange())
        SetMolTgtId(TObjectID());
}

void TpdFinMoneyDoc2::SetFinAnalyticsID(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_finAnalyticsId, m_finAnalytics), m_finAnalytics, value) || !IsIdle() ||
        value.isNull())
        return;
    // Overwrites an article chosen earlier, unlike SetFlowProcessInID, which only fills an empty
    // one.
    SetFinArticleID(FinAnalytics()->FinArticleID());
}

void TpdFinMoneyDoc2::SetFlowProcessInID(TObjectID value)
{
    const TObjectID old = FlowProcessInID();
    TpdFlowDocCur::SetFlowProcessInID(value);
    if (FlowProcessInID() == old || !IsIdle() || !FinArticleID().isNull())
        return;
    if (TFWPtr<TpdFinProcessIn> process = LoadIfStored<TpdFinProcessIn>(GetSession(), value))
        SetFinArticleID(process->ArticleID());
}

void TpdFinMoneyDoc2::SetMonitorLineID(TObjectID value)
{
    const TObjectID old = MonitorLineID();
    TpdFlowDocCur::SetMonitorLineID(value);
    if (MonitorLineID() == old || !IsIdle())
        return;
    if (TFWPtr<TpdFlowMonitorLine> line = LoadIfStored<TpdFlowMonitorLine>(GetSession(), value))
        SetOrgId(line->OrgID());
}

// --- computations ---

double TpdFinMoneyDoc2::CalcPSumOst()
{
    if (!Modified())
        return m_psumOst;
    double distributed = 0;
    for (TpdFinMoneyLine2Org *line : MoneyLines()) {
        // In a distributing document a line counts only once it has a debt record or is a
        // prepayment. With a sum of 1000 and line amounts of 600 and 100, the second without a
        // debt record, the rest is 400; in other documents it is 300.
        if (Distributes() && line->StoredMoneyControlId().isNull() && !line->IsPrePay())
            continue;
        distributed += line->PSumOst();
    }
    return RoundDoc(m_psum - distributed);
}

// Adds up the closing rest of the latest closed report, the documents since then and this
// document, signed by its direction. From 500, with others of 200 and -50 and an outgoing 100, it
// gives 550. Without an earlier report the opening rest is 0 and the period starts at the default
// date.
double TpdFinMoneyDoc2::CalcCashRest()
{
    if (!IsIdle())
        return 0;
    TDMSession *session = GetSession();
    const TObjectID holder = GetMoneyHolderId();
    const TKassirReportInfo report = LatestClosedKassirReport(session, m_typeOpl, holder, CurrencyId(), Dat());
    TFWPtr<TpdFinMoneyDoc2List> docs(
        ListBySQLFile<TpdFinMoneyDoc2List>(session, TpdFinMoneyDoc2::Class(), QStringLiteral("CreateByPeriodForClose"),
                                           {{QStringLiteral("DatBeg"), report.dat.toQDateTime()},
                                            {QStringLiteral("DatEnd"), Dat().toQDateTime()},
                                            {QStringLiteral("ID"), IDValue(holder)},
                                            {QStringLiteral("CurrencyID"), IDValue(CurrencyId())},
                                            {QStringLiteral("TypeOpl"), m_typeOpl},
                                            {QStringLiteral("X"), m_x}},
                                           true));
    const bool byStatus = GetOstByStatus(session);
    double rest = 0;
    for (int i = 0; i < docs->GetCount(); ++i) {
        TpdFinMoneyDoc2 *doc = docs->Item(i);
        // This document's stored row may be in the list; it is skipped because its present,
        // perhaps unsaved, sum is added below.
        if (HasID() && doc->GetID() == GetID())
            continue;
        if (byStatus && doc->ProcessStatusID() != FlowStatus::Closed && doc->ProcessStatusID() != FlowStatus::Queued)
            continue;
        // PsumDoc is added as it stands and has to bring its own sign, whereas m_psum below takes
        // its sign from the direction.
        rest += doc->PsumDoc();
    }
    rest += GetDirection() == 1 ? m_psum : -m_psum;
    return RoundDoc(rest + report.psumCurrOut);
}

void TpdFinMoneyDoc2::AddNdsLine(bool incoming)
{
    TDMSession *session = GetSession();
    const bool in = GetDirection() == 1;
    const TObjectID article = in ? GetFinArticleNdsInId(session) : GetFinArticleNdsId(session);
    // The tax line is added only to a document without lines, so a second call does not add it
    // twice.
    if (m_psumNds > 0 && MoneyLines().isEmpty() && !article.isNull()) {
        InProgramLinesMode(this, [&] {
            TpdFinMoneyLine2Org *line = AppendLine();
            line->SetCurrencyId(CurrencyId());
            line->SetCourse(Course());
            line->SetDat(Dat());
            // The parameter chooses the column, while the direction has chosen the article and the
            // account.
            if (incoming)
                line->SetPsumIn(m_psumNds);
            else
                line->SetPsumOut(m_psumNds);
            line->SetFinArticleID(article);
            TpdBalanceArticle *account = in ? GetFinBalanceNdsIn(session) : GetFinBalanceNds(session);
            line->SetFinBalanceID(account ? account->GetID() : TObjectID());
            line->Save();
        });
        SetPSumOst(CalcPSumOst());
    }
    SetSumInKassa(CalcCashRest());
}

void TpdFinMoneyDoc2::RecalcLineRates(bool takeNewRate)
{
    if (takeNewRate)
        UpdateCourse();
    for (TpdFinMoneyLine2Org *line : MoneyLines()) {
        line->RecalcNde(LinesUseDocDate());
        line->Save();
    }
    Save();
    // Marked modified again after the save, so that CalcPSumOst adds up the recalculated lines
    // instead of returning the stored rest.
    SetModified(true);
}

// Offers to bring the lines back in step with the document's sum and tax. It acts only on a single
// line, or on two of which exactly one carries a tax article; in other layouts it is unclear which
// line to adjust, so they are left alone.
void TpdFinMoneyDoc2::OfferSumRecalc()
{
    const QList<TpdFinMoneyLine2Org *> lines = MoneyLines();
    if (lines.isEmpty() || lines.size() > 2)
        return;
    TpdFinMoneyLine2Org *main = nullptr;
    TpdFinMoneyLine2Org *nds = nullptr;
    if (lines.size() == 1) {
        main = lines.first();
    } else {
        const TObjectID ndsOut = GetFinArticleNdsId(GetSession());
        const TObjectID ndsIn = GetFinArticleNdsInId(GetSession());
        const auto isNds = [&](TpdFinMoneyLine2Org *line) {
            const TObjectID article = line->FinArticleID();
            return !article.isNull() && (article == ndsOut || article == ndsIn);
        };
        if (isNds(lines[0]) && !isNds(lines[1])) {
            nds = lines[0];
            main = lines[1];
        } else if (isNds(lines[1]) && !isNds(lines[0])) {
            nds = lines[1];
            main = lines[0];
        } else {
            return;
        }
    }
    const double target = m_psum - m_psumNds;
    const double amount = main->PsumIn() != 0 ? main->PsumIn() : main->PsumOut();
    // Comparing at 5 decimals keeps floating-point noise from raising the question when the lines
    // already fit.
    if (RoundToDecimals(CalcPSumOst(), 5) == 0 && RoundToDecimals(amount, 5) == RoundToDecimals(target, 5))
        return;
    if (AskUser(QStringLiteral("Внимание"), QStringLiteral("Пересчитать сумму?"), TMsgKind::Warning, mbYes | mbNo) !=
        mrYes)
        return;
    const bool in = GetDirection() == 1;
    if (in)
        main->SetPsumIn(target);
    else
        main->SetPsumOut(target);
    main->Save();
    if (nds) {
        if (in)
            nds->SetPsumIn(m_psumNds);
        else
            nds->SetPsumOut(m_psumNds);
        nds->Save();
    }
}

void TpdFinMoneyDoc2::SyncLineContracts()
{
    for (TpdFinMoneyLine2Org *line : MoneyLines()) {
        const TObjectID debt = line->StoredMoneyControlId();
        if (debt.isNull())
            continue;
        TFWPtr<TpdMoneyControl> record = LoadIfStored<TpdMoneyControl>(GetSession(), debt);
        if (!record || record->ContractId() == line->ContractId())
            continue;
        line->SetContractId(record->ContractId());
        line->Save();
    }
}

// --- lifecycle ---

bool TpdFinMoneyDoc2::CanReopen()
{
    const TKassirReportInfo report = KassirReportOfLine(GetSession(), m_finKassirLineId);
    // A closed report stops reopening by an exception rather than by false, so that the message
    // can name the report. A document without a report line goes on to the base check.
    if (report.found && report.statusId == FlowStatus::Closed) {
        throw Exception(QStringLiteral("Документ включен в ") + report.processName + QStringLiteral(" № ") +
                        QString::number(report.num, 'g', 15) + QStringLiteral(" от ") +
                        report.dat.toQDateTime().toString(QStringLiteral("dd.MM.yyyy")) +
                        QStringLiteral(". Возобновление невозможно."));
    }
    return TpdFlowDocCur::CanReopen();
}

void TpdFinMoneyDoc2::InitNew()
{
    TpdFlowDocCur::InitNew();
    if (CurrencyId().isNull())
        SetCurrencyId(GetCurrencyId());
    // The cashier comes after the currency, because finding the ledger account needs both.
    SetMolTgtId(GetMolId());
}

void TpdFinMoneyDoc2::AfterImport()
{
    TpdFlowDocCur::AfterImport();
    SetFlowProcessInID(GetFinMoneyDocIn(GetSession()));
    SetProcessStatusID(FlowStatus::Imported);
}

void TpdFinMoneyDoc2::CopyFrom(TPDObject *source)
{
    auto *from = dynamic_cast<TpdFinMoneyDoc2 *>(source);
    // The copy never takes the source's cashier-report line.
    const TObjectID kassirLine = from ? from->FinKassirLineId() : TObjectID();
    // The source is saved without its report line for the time of the copy, so both ways out
    // below, success and failure, have to put the line back.
    if (!kassirLine.isNull()) {
        from->SetFinKassirLineId(TObjectID());
        from->Save();
    }
    const auto restore = [&] {
        if (!kassirLine.isNull()) {
            from->SetFinKassirLineId(kassirLine);
            from->Save();
        }
    };
    try {
        TpdFlowDocCur::CopyFrom(source);
        SetFinKassirLineId(TObjectID());
        if (from && !Distributes()) {
            // The copy needs a stored row before its lines, as money_doc_id in the line table
            // refers to it.
            Save();
            InProgramLinesMode(this, [&] {
                for (TpdFinMoneyLine2Org *sourceLine : from->MoneyLines()) {
                    TpdFinMoneyLine2Org *line = AppendLine();
                    line->SetCurrencyId(sourceLine->CurrencyId());
                    // Rate and date come from the copy, not from the source line. No debt record
                    // or contract is set here, so these lines do not take over the source's
                    // payment of a debt.
                    line->SetCourse(Course());
                    line->SetDat(Dat());
                    line->SetPsumIn(sourceLine->PsumIn());
                    line->SetPsumOut(sourceLine->PsumOut());
                    line->SetFinArticleID(sourceLine->FinArticleID());
                    line->SetFinBalanceID(sourceLine->FinBalanceID());
                    line->SetPsumBankPercent(sourceLine->PsumBankPercent());
                    line->SetPsumNds(sourceLine->PsumNds());
                    line->SetInfo(sourceLine->Info());
                    line->Save();
                }
            });
        }
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

// --- bank kinds ---

void TpdFinMoneyDoc2Bank::SetBankAccId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_bankAccId, m_bankAcc), m_bankAcc, value) || !IsIdle())
        return;
    // This calls the bank version of SetCurrencyId, which finds account and currency equal and
    // keeps the account.
    if (!value.isNull())
        SetCurrencyId(BankAcc()->CurrencyId());
    SetSumInKassa(CalcCashRest());
}

void TpdFinMoneyDoc2Bank::SetCurrencyId(TObjectID value)
{
    const TObjectID old = CurrencyId();
    TpdFinMoneyDoc2::SetCurrencyId(value);
    if (CurrencyId() == old || !IsIdle() || BankAccId().isNull())
        return;
    // An account in another currency gives way to the own organisation's first one in the new
    // currency; if there is none, the null identifier clears the account. SetOrgSobstvID follows
    // the same rule when the owner changes.
    if (BankAcc()->CurrencyId() != CurrencyId())
        SetBankAccId(TpdOrgBankAccList::GetFirstIdByOrgCurrency(GetSession(), OrgSobstvID(), CurrencyId()));
}

void TpdFinMoneyDoc2Bank::SetOrgSobstvID(TObjectID value)
{
    const TObjectID old = OrgSobstvID();
    TpdFinMoneyDoc2::SetOrgSobstvID(value);
    if (OrgSobstvID() == old || !IsIdle() || BankAccId().isNull())
        return;
    if (BankAcc()->OrgId() != OrgSobstvID())
        SetBankAccId(TpdOrgBankAccList::GetFirstIdByOrgCurrency(GetSession(), OrgSobstvID(), CurrencyId()));
}

void TpdFinMoneyDoc2Bank::SetOrgId(TObjectID value)
{
    if (!StoreOrgId(value) || !IsIdle())
        return;
    // Ends the exchange with SetBankAccOrgId, which sets the organisation from the account: the
    // account then already belongs to it and is kept, not replaced by the organisation's first
    // one.
    if (!BankAccOrgId().isNull() && BankAccOrg()->OrgId() == OrgId())
        return;
    const TObjectID account = OrgId().isNull()
                                  ? TObjectID()
                                  : TpdOrgBankAccList::GetFirstIdByOrgCurrency(GetSession(), OrgId(), CurrencyId());
    SetBankAccOrgId(account);
    // SetBankAccOrgId returns early for a null account and leaves the bank code, so it is cleared
    // here.
    if (account.isNull())
        m_bankAccOrgBankKod.clear();
}

void TpdFinMoneyDoc2Bank::SetBankAccOrgId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_bankAccOrgId, m_bankAccOrg), m_bankAccOrg, value) || !IsIdle() || value.isNull())
        return;
    SetOrgId(BankAccOrg()->OrgId());
    m_bankAccOrgBankKod = BankAccOrg()->BankId().isNull() ? QString() : BankAccOrg()->Bank()->Kod();
}

void TpdFinMoneyDoc2Bank::SetBankAccOrgBankKod(const QString &value)
{
    m_bankAccOrgBankKod = value;
    if (!IsIdle())
        return;
    // The number is read through the present account, so this has to happen before that account is
    // cleared.
    const QString number = BankAccOrgBankAcc();
    const TObjectID account =
        value.isEmpty() || number.isEmpty() ? TObjectID() : FindCounterpartyAccount(value, number);
    if (account.isNull())
        StoreBankAccOrgId(TObjectID());
    else
        SetBankAccOrgId(account);
}

QString TpdFinMoneyDoc2Bank::BankAccOrgBankAcc()
{
    return BankAccOrgId().isNull() ? QString() : BankAccOrg()->BankAcc();
}

// The account number has no field of its own here; setting it means finding the account that has
// this number under the current bank code.
void TpdFinMoneyDoc2Bank::SetBankAccOrgBankAcc(const QString &value)
{
    if (!IsIdle() || value == BankAccOrgBankAcc())
        return;
    if (value.isEmpty() || m_bankAccOrgBankKod.isEmpty()) {
        StoreBankAccOrgId(TObjectID());
        return;
    }
    const TObjectID account = FindCounterpartyAccount(m_bankAccOrgBankKod, value);
    // An unknown number leaves the field as it was, without a message.
    if (account.isNull())
        return;
    SetBankAccOrgId(account);
}

TObjectID TpdFinMoneyDoc2Bank::FindCounterpartyAccount(const QString &bankKod, const QString &bankAcc)
{
    TFWPtr<TpdOrgBankAccList> accounts(ListBySQLFile<TpdOrgBankAccList>(
        GetSession(), TpdOrgBankAcc::Class(), QStringLiteral("CreateByAccBankKod"),
        {{QStringLiteral("BankKod"), bankKod}, {QStringLiteral("BankAcc"), bankAcc}}, true));
    return accounts->GetCount() == 0 ? TObjectID() : accounts->Item(0)->GetID();
}

void TpdFinMoneyDoc2Bank::SelectSingleOwnBankAcc()
{
    TFWPtr<TpdOrgBankAccList> accounts(TpdOrgBankAccList::CreateByOrg(GetSession(), GetOrgId()));
    // With no account or several there is no clear choice, so the field is left as it is.
    if (accounts->GetCount() == 1)
        SetBankAccId(accounts->Item(0)->GetID());
}

// --- card payments ---

void TpdFinMoneyDoc2CrCheck::SetBankCom(double value)
{
    if (!SetFloatValue(m_bankCom, value) || !IsIdle())
        return;
    double total = 0;
    for (TpdFinMoneyLine2Org *line : MoneyLines()) {
        // Each share is rounded on its own and the total adds the rounded shares, so the two
        // agree: 2 percent of 1000 and 500 gives 20 and 10, total 30. The lines are changed but
        // not saved here.
        line->SetPsumBankPercent(RoundDoc(line->PsumIn() * m_bankCom / 100));
        total += line->PsumBankPercent();
    }
    SetPSumBankCom(total);
}

// Splits tax and bank commission off the current line, or the first when none is current, as
// negative incoming lines: tax 20 and commission 3 become -20 and -3. Amounts and rate are read
// before anything is appended; without a line only the cash rest is refreshed.
void TpdFinMoneyDoc2CrCheck::AddNdsLine(bool incoming)
{
    Q_UNUSED(incoming);
    SetLinesMode(MoneyLinesMode::Normal);
    TDMSession *session = GetSession();
    double bankPercent = 0;
    double nds = 0;
    double rate = 0;
    TpdFinMoneyLine2Org *current = nullptr;
    if (TpdFlowLineDatNumList *lines = GetLines(); lines->GetCount() > 0)
        current = dynamic_cast<TpdFinMoneyLine2Org *>(lines->GetCurrent() ? lines->GetCurrent() : lines->GetItem(0));
    if (current) {
        bankPercent = current->PsumBankPercent();
        nds = current->PsumNds();
        rate = current->Course();
        current->Save();
    }
    const auto append = [&](TObjectID article, TpdBalanceArticle *account, double sum) {
        TpdFinMoneyLine2Org *line = AppendLine();
        line->SetCurrencyId(CurrencyId());
        line->SetCourse(rate);
        line->SetDat(Dat());
        line->SetFinArticleID(article);
        line->SetFinBalanceID(account ? account->GetID() : TObjectID());
        line->SetInfo(line->FinArticle()->Name());
        line->SetPsumIn(sum);
        line->Save();
    };
    const TObjectID ndsArticle = GetFinArticleNdsInId(session);
    if (!ndsArticle.isNull() && nds != 0)
        append(ndsArticle, GetFinBalanceNdsIn(session), -nds);
    const TObjectID komArticle = GetArticleBankKomId(session);
    if (!komArticle.isNull() && bankPercent != 0)
        append(komArticle, GetBankBuchAccount(session), -bankPercent);
    SetSumInKassa(CalcCashRest());
}

// Reads the commission from the copied lines before they are deleted, turning round the sign
// AddNdsLine gave it: a line of -3 gives m_psumCom 3. The deletion applies only to a document that
// does not distribute.
void TpdFinMoneyDoc2CrCheck::CopyFrom(TPDObject *source)
{
    TpdFinMoneyDoc2Bank::CopyFrom(source);
    const TObjectID komArticle = GetArticleBankKomId(GetSession());
    m_psumCom = 0;
    for (TpdFinMoneyLine2Org *line : MoneyLines()) {
        if (!komArticle.isNull() && line->FinArticleID() == komArticle)
            m_psumCom = -line->PsumIn();
    }
    if (!Distributes()) {
        for (TpdFinMoneyLine2Org *line : MoneyLines())
            line->Delete();
        DropLines();
    }
}

// --- transfer ---

void TpdFinMoneyDoc2Transfer::SetMoneyDocParentId(TObjectID value)
{
    if (!SetRefIDValue(SyncRefID(m_parentId, m_parent), m_parent, value) || !IsIdle() || value.isNull())
        return;
    TpdFinMoneyDoc2 *parent = MoneyDocParent();
    // Taken over first, because the parent's own value is changed at the end.
    SetDistrib(parent->Distrib());
    SetPsum(parent->Psum());
    // Follows SetPsum, which ends by updating PsumDoc and could otherwise overwrite the parent's
    // value.
    SetPsumDoc(parent->PsumDoc());
    SetOrgSobstvID(parent->OrgSobstvID());
    SetFinArticleID(parent->FinArticleID());
    SetFinAnalyticsID(parent->FinAnalyticsID());
    SetTypeOpl(parent->TypeOpl());
    SetFinBalanceID(parent->FinBalanceID());
    SetFinBalanceMolID(parent->FinBalanceMolID());
    SetRem(parent->Rem());
    SetFoundation(parent->Foundation());
    SetMolSrcId(parent->MolSrcId());
    SetX(parent->X());
    parent->SetLinesMode(MoneyLinesMode::Program);
    // Each line is saved once without sums and debt, so that its payment
    // leaves the debt record, then with its sums again.
    for (TpdFinMoneyLine2Org *line : parent->MoneyLines()) {
        const double in = line->PsumIn();
        const double out = line->PsumOut();
        const double cur = line->PsumCur();
        line->SetPsumIn(0);
        line->SetPsumOut(0);
        line->SetPsumCur(0);
        line->SetMoneyControlId(TObjectID());
        // For a line of 100 in, this save makes the line trigger take 100 off the debt record. The
        // second save finds no record on the line and moves nothing, so the sums return without
        // the debt.
        line->Save();
        line->SetPsumIn(in);
        line->SetPsumOut(out);
        line->SetPsumCur(cur);
        line->Save();
    }
    parent->SetDistrib(QStringLiteral("F"));
    parent->Save();
}

// --- the payment form's item ---

namespace {

// noreturn lets the value-returning operations below end in this call without a return statement.
[[noreturn]] void AbstractCall(const char *name)
{
    throw Exception(QStringLiteral("Абстрактная операция TpdFinMoneyDocPay.") + QString::fromLatin1(name));
}

} // namespace

// Works only in a class that supplies UseMoneyDocIn, since the version here throws.
TObjectID TpdFinMoneyDocPay::GetMoneyProcessID()
{
    return UseMoneyDocIn() ? GetFinMoneyDocIn(GetSession()) : GetFinMoneyDocOut(GetSession());
}

// This and the operations below are placeholders for a derived class; calling one that was not
// replaced throws with the operation's name instead of returning a made-up value.
TObjectID TpdFinMoneyDocPay::GetFinArticleID()
{
    AbstractCall("GetFinArticleID");
}
TPDObject *TpdFinMoneyDocPay::GetMolSrc()
{
    AbstractCall("GetMolSrc");
}
TPDObject *TpdFinMoneyDocPay::GetMolTgt()
{
    AbstractCall("GetMolTgt");
}
TObjectID TpdFinMoneyDocPay::GetProcessID()
{
    AbstractCall("GetProcessID");
}
TPDObject *TpdFinMoneyDocPay::GetOrgSobstv()
{
    AbstractCall("GetOrgSobstv");
}
double TpdFinMoneyDocPay::GetPSumMoneyRest()
{
    AbstractCall("GetPSumMoneyRest");
}
void TpdFinMoneyDocPay::SetPSumMoneyRest(double)
{
    AbstractCall("SetPSumMoneyRest");
}
TDateTime TpdFinMoneyDocPay::GetDat()
{
    AbstractCall("GetDat");
}
double TpdFinMoneyDocPay::GetCourse()
{
    AbstractCall("GetCourse");
}
TPDObject *TpdFinMoneyDocPay::GetCurrency()
{
    AbstractCall("GetCurrency");
}
TPDObject *TpdFinMoneyDocPay::GetMoneyControl()
{
    AbstractCall("GetMoneyControl");
}
TPDObject *TpdFinMoneyDocPay::GetOrg()
{
    AbstractCall("GetOrg");
}
double TpdFinMoneyDocPay::GetPSumMoneyAll()
{
    AbstractCall("GetPSumMoneyAll");
}
double TpdFinMoneyDocPay::GetPSumMoneyOpl()
{
    AbstractCall("GetPSumMoneyOpl");
}
void TpdFinMoneyDocPay::SetPSumMoneyAll(double)
{
    AbstractCall("SetPSumMoneyAll");
}
void TpdFinMoneyDocPay::SetPSumMoneyOpl(double)
{
    AbstractCall("SetPSumMoneyOpl");
}
double TpdFinMoneyDocPay::GetPsumSNdsCurr()
{
    AbstractCall("GetPsumSNdsCurr");
}
void TpdFinMoneyDocPay::SetPsumSNdsCurr(double)
{
    AbstractCall("SetPsumSNdsCurr");
}
// GetMoneyProcessID asks this to choose between the incoming and the outgoing process, so a class
// that needs the process must replace it.
bool TpdFinMoneyDocPay::UseMoneyDocIn()
{
    AbstractCall("UseMoneyDocIn");
}
int TpdFinMoneyDocPay::GetDirection()
{
    AbstractCall("GetDirection");
}
