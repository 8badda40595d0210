/*
 * Closes and opens offset money documents through procedures that the flow factories know by name.
 * Closing reads the rest of each debt the lines point at, caps both sides at the smaller total,
 * and has NetLine make one closed child document for each line it nets. Opening finds those
 * children by their parent, detaches, re-opens and deletes them, then gives the debts their
 * articles back. The way back relies on what NetLine leaves behind: the parent ID on the child and
 * the debt's former article on the source line.
 */
#include "money/inv_money_procs.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "money/inv_money_single.h"
#include "settings/fin_settings.h"
#include "shell_session.h"

#include <algorithm>
#include <cmath>

namespace {

TpdFinMoneyDoc2 *MoneyDocOf(TpdFlowDoc *doc)
{
    // A null document fails the cast as well and throws, so the procedures below use the result
    // without a test.
    auto *money = dynamic_cast<TpdFinMoneyDoc2 *>(doc);
    if (!money)
        throw Exception(QStringLiteral("Документ не является денежным документом"));
    return money;
}

// The record read afresh: the netting documents' closes may have changed it.
TFWPtr<TpdMoneyControl> FreshRecord(TDMSession *session, TObjectID id)
{
    return TFWPtr<TpdMoneyControl>(TPDObject::CreateById<TpdMoneyControl>(session, id));
}

// A netting document of the process's class (a money document without one).
TFWPtr<TpdFinMoneyDoc2> NewMoneyDocOfProcess(TDMSession *session, TObjectID process)
{
    const TPDClass *docClass = &TpdFinMoneyDoc2::Class();
    if (!process.isNull()) {
        TFWPtr<TpdProcessIn> definition(TPDObject::CreateById<TpdProcessIn>(session, process));
        const TPDClass *named = FindPDClass(definition->PDSClass());
        // A process whose class is unknown or does not derive from TpdFinMoneyDoc2 falls back to
        // the plain money document. This test is also what makes the static_cast below valid.
        if (named && named->InheritsFrom(TpdFinMoneyDoc2::Class()))
            docClass = named;
    }
    return TFWPtr<TpdFinMoneyDoc2>(static_cast<TpdFinMoneyDoc2 *>(docClass->Create(session)));
}

// One netting document for a line of the source: its amount is the line's
// debt rest within what is left of the budget of the rest's side.
void NetLine(TpdFinMoneyDoc2 *source, TpdFinMoneyLine2Org *sourceLine, double rest, double &budget)
{
    TDMSession *session = source->GetSession();
    const TObjectID recordId = sourceLine->StoredMoneyControlId();
    // The sign of the rest decides all that differs between the sides: the process, the side of
    // the line that takes the sum, and the X mark on the debt. Zero would fall to the negative
    // side, so the caller skips it.
    const bool owedToUs = rest > 0;
    TFWPtr<TpdFinMoneyDoc2> doc =
        NewMoneyDocOfProcess(session, owedToUs ? GetFinMoneyDocIn(session) : GetFinMoneyDocOut(session));
    doc->SetNum(doc->GetNextNumber());
    doc->SetDat(GetDateWork());
    doc->SetParentDocId(source->GetID());
    doc->SetProcessStatusID(FlowStatus::InWork);
    doc->SetFlowProcessInID(owedToUs ? GetFinMoneyDocIn(session) : GetFinMoneyDocOut(session));
    doc->SetOrgId(source->OrgId());
    doc->SetCurrencyId(source->CurrencyId());
    doc->SetTypeOpl(source->TypeOpl());
    doc->SetFinArticleID(source->FinArticleID());
    doc->SetMolTgtId(GetMolId());
    doc->SetOrgSobstvID(FreshRecord(session, recordId)->OrgSobstvID());
    doc->SetDistrib(QStringLiteral("T"));
    // Saved before the line is added, because AppendHeadLine copies the document's ID into the
    // line.
    doc->Save();

    TpdFinMoneyLine2Org *line = AppendHeadLine(doc.get(), source->Course(), recordId, source->FinArticleID());
    // Example: with a budget of 120 and rests of 100 and 50 on this side, the first line takes 100
    // and leaves 20, and the second takes min(50, 20) = 20.
    const double amount = std::min(std::fabs(rest), budget);
    if (owedToUs)
        line->SetPsumOut(amount);
    else
        line->SetPsumIn(amount);
    // The whole rest is taken off, not just the amount used, so the last line may push the budget
    // below zero (20 - 50 = -30). The caller treats zero and less alike as used up.
    budget -= std::fabs(rest);
    doc->SetPsum(amount);
    doc->SetParentDocId(source->GetID());
    TpdMoneyControl *record = line->MoneyControl();
    record->SetTypeOpl(doc->TypeOpl());
    if (owedToUs)
        record->SetX(1);
    record->Save();
    line->Save();
    doc->RecalcTotals();
    doc->UpdatePsumDoc();
    doc->Close();
    doc->Save();
    line->Save();

    // The debt is read again because the close above may have changed it. Its article moves to the
    // source line, where OpenMoneyDoc2Vz later finds it, and the debt takes the source's article
    // meanwhile.
    TFWPtr<TpdMoneyControl> after = FreshRecord(session, recordId);
    sourceLine->SetFinArticleID(after->ArticleID());
    after->SetArticleID(source->FinArticleID());
    after->Save();
}

// Nets the debts the lines point at: as much of what is owed to us as of
// what we owe, one closed money document per line.
bool CloseMoneyDoc2Vz(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *source = MoneyDocOf(flowDoc);
    TDMSession *session = source->GetSession();
    QList<TpdFinMoneyLine2Org *> lines;
    QList<double> rests;
    double positive = 0;
    double negative = 0;
    // All rests are read before the first netting document is made. Closing those documents may
    // change the debts, and the budgets must be worked out from the figures before that. Lines
    // without a debt take no part.
    for (TpdFinMoneyLine2Org *line : source->MoneyLines()) {
        if (line->StoredMoneyControlId().isNull())
            continue;
        const double rest = FreshRecord(session, line->StoredMoneyControlId())->PsumOst();
        lines << line;
        rests << rest;
        (rest > 0 ? positive : negative) += std::fabs(rest);
    }
    // Both sides get the smaller total. Rests of 100 and 50 against -120 give totals of 150 and
    // 120, so each side may net 120. If one side has no debts, both budgets are zero and no
    // document is made, yet the close still succeeds.
    double positiveBudget = std::min(positive, negative);
    double negativeBudget = positiveBudget;
    for (int i = 0; i < lines.size(); ++i) {
        TpdFinMoneyLine2Org *line = lines.at(i);
        if ((line->PSumOst() > 0 && positiveBudget <= 0) || (line->PSumOst() < 0 && negativeBudget <= 0))
            continue;
        // The rest read at the start, not the line's own, decides the side and the amount from
        // here on. The budget is a reference, so what NetLine takes off counts for the next line
        // of that side.
        const double rest = rests.at(i);
        double &budget = rest > 0 ? positiveBudget : negativeBudget;
        // Nothing to net on this side (or a settled debt): no empty document.
        if (rest == 0 || budget <= 0)
            continue;
        NetLine(source, line, rest, budget);
    }
    return true;
}

// Undoes the netting: its documents are re-opened and deleted, the debts
// get back the articles of the source's lines.
void OpenMoneyDoc2Vz(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *source = MoneyDocOf(flowDoc);
    TDMSession *session = source->GetSession();
    TFWPtr<TpdFinMoneyDoc2List> children(TpdFinMoneyDoc2List::CreateByDocIDPayOrParent(
        session, TpdFinMoneyDoc2::Class(), false, source->GetID(), TObjectID()));
    for (int i = 0; i < children->GetCount(); ++i) {
        TpdFinMoneyDoc2 *child = children->Item(i);
        // Both links are cleared before Open, because CanOpenFinMoneyDoc refuses a document that
        // still carries either of them.
        child->SetParentDocId(TObjectID());
        child->SetDocIDPay(TObjectID());
        child->Open();
        child->Delete();
    }
    for (TpdFinMoneyLine2Org *line : source->MoneyLines()) {
        if (line->StoredMoneyControlId().isNull())
            continue;
        // The debt is read only now, after the children are gone, so that saving the article does
        // not write back figures from before they were re-opened.
        TFWPtr<TpdMoneyControl> record = FreshRecord(session, line->StoredMoneyControlId());
        record->SetArticleID(line->FinArticleID());
        record->Save();
    }
}

void CanOpenFinMoneyDoc(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = MoneyDocOf(flowDoc);
    // Either link marks a document made by another one; NetLine sets the parent link on its
    // children. A document with neither link passes.
    if (!doc->ParentDocId().isNull() || !doc->DocIDPay().isNull())
        throw Exception(QStringLiteral("Документ не может быть открыт - он создан автоматически"));
}

} // namespace

void RegisterMoneyProcs()
{
    static bool registered = false;
    // The flag is set on the first call, so later calls return before anything is registered
    // twice; the register's close procedure below is covered by it too.
    if (registered)
        return;
    registered = true;
    TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("CreateMoneyDoc2Vz"), &CloseMoneyDoc2Vz,
                                                QStringLiteral("Взаимозачет"), &TpdFinMoneyDoc2::Class(),
                                                QStringLiteral("$Revision:1.5$"));
    TFlowOpenFactory *open = TFlowOpenFactory::Instance();
    const QString openRevision = QStringLiteral("$Revision:1.2$");
    // The same name in both factories pairs the netting with its undoing.
    open->RegisterProc(QStringLiteral("CreateMoneyDoc2Vz"), &OpenMoneyDoc2Vz, QStringLiteral("Взаимозачет"),
                       &TpdFinMoneyDoc2::Class(), openRevision);
    open->RegisterProc(QStringLiteral("CanOpenFinMoneyDoc"), &CanOpenFinMoneyDoc,
                       QStringLiteral("Открытие фин. документов"), &TpdFinMoneyDoc2::Class(), openRevision);
    RegisterFinDocReestrClose();
}
