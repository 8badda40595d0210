#include "opens/fin_open_procs.h"

#include "fw_ptr.h"
#include "kassir/fin_kassir_doc.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "moneyold/fin_money_old.h"
#include "settings/fin_settings.h"
#include "turnover/fin_money_oborot.h"

#include <QSet>

namespace {

// Takes the document's sum back out of its cashier-report line. A document
// the export left out of the cash book (no line) has nothing to take back.
void OpenFinMoneyDoc2ToKassirDoc(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    auto *doc = dynamic_cast<TpdFinMoneyDoc2 *>(flowDoc);
    if (!doc || doc->FinKassirLineId().isNull())
        return;
    TFWPtr<TpdFinKassirLine> line(TPDObject::CreateById<TpdFinKassirLine>(doc->GetSession(), doc->FinKassirLineId()));
    const double sum = doc->PsumDoc();
    if (sum > 0)
        line->SetPsumCurrOborotIn(line->PsumCurrOborotIn() - sum);
    else
        line->SetPsumCurrOborotOut(line->PsumCurrOborotOut() + sum);
    line->SetPsumCurrOut(line->PsumCurrIn() + line->PsumCurrOborotIn() - line->PsumCurrOborotOut());
    line->Save();
    if (doc->X() == 1) {
        doc->SetFinKassirLineId(TObjectID());
        doc->Save();
    }
}

// The turnover records the close wrote for a first-generation document, read
// as they are stored now (not as a list the document loaded earlier).
void DeleteDocTurnovers(TpdFinMoneyDoc *doc)
{
    TFWPtr<TpdFinMoneyOborotList> turnovers(
        TpdFinMoneyOborot::CreateMoneyOborotListOfDoc(doc->GetSession(), doc->GetID()));
    turnovers->DeleteAllAndSave();
}

TpdFinMoneyDoc *OldDoc(TpdFlowDoc *doc)
{
    auto *money = dynamic_cast<TpdFinMoneyDoc *>(doc);
    if (!money)
        throw Exception(QStringLiteral("Документ не является денежным документом"));
    return money;
}

void OpenKassaDocMol(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    abort = false;
    DeleteDocTurnovers(OldDoc(doc));
}

void OpenFinDoc(TpdFlowDoc *doc, bool &abort, TObjectID)
{
    abort = false;
    TpdFinMoneyDoc *money = OldDoc(doc);
    TpdFinMoneyDocContractList *lines = money->MoneyDocContractList();
    for (int i = 0; i < lines->GetCount(); ++i)
        lines->Item(i)->SetMoneyOborotID(TObjectID());
    lines->SaveAll();
    DeleteDocTurnovers(money);
}

// The VAT and commission lines the close added: lines of the articles the
// settings name (an unset setting matches nothing).
TpdFinMoneyDoc2 *MoneyDoc(TpdFlowDoc *doc)
{
    auto *money = dynamic_cast<TpdFinMoneyDoc2 *>(doc);
    if (!money)
        throw Exception(QStringLiteral("Документ не является денежным документом"));
    return money;
}

void OpenCreditCheckNds(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc(flowDoc);
    TDMSession *session = doc->GetSession();
    QSet<TObjectID> added;
    for (TObjectID article : {GetFinArticleNdsId(session), GetFinArticleNdsInId(session), GetArticleBankKomId(session)})
        if (!article.isNull())
            added.insert(article);
    if (added.isEmpty())
        return;
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = lines->GetCount() - 1; i >= 0; --i) {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(lines->GetItem(i));
        if (added.contains(line->FinArticleID()))
            line->Delete();
    }
    // The loaded lines are read again without the deleted ones.
    doc->Load(doc->GetID());
}

// The lines' rests as they were before the statement paid them; the debt
// binding stays.
void OpenWebPay(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFinMoneyDoc2 *doc = MoneyDoc(flowDoc);
    TpdFlowLineDatNumList *lines = doc->GetLines();
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdFinMoneyLine2Org *>(lines->GetItem(i));
        const TObjectID debtID = line->StoredMoneyControlId();
        if (debtID.isNull())
            continue;
        TFWPtr<TpdMoneyControl> debt(TPDObject::CreateById<TpdMoneyControl>(doc->GetSession(), debtID));
        line->SetPsumMoneyControlIn(debt->PsumOst() - line->PsumIn());
        line->Save();
    }
}

} // namespace

void RegisterFinanceOpens()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    TFlowOpenFactory *factory = TFlowOpenFactory::Instance();
    const QString revision = QStringLiteral("$Revision:1.2$");
    factory->RegisterProc(QStringLiteral("OpenKassaDocMol"), &OpenKassaDocMol,
                          QStringLiteral("Возобновление работы с отчетом кассира"), &TpdFinMoneyDoc::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenFinDoc"), &OpenFinDoc,
                          QStringLiteral("Возобновление работы с банковской выпиской"), &TpdFinMoneyDoc::Class(),
                          revision);
    factory->RegisterProc(QStringLiteral("OpenFinMoneyDoc2ToKassirDoc"), &OpenFinMoneyDoc2ToKassirDoc,
                          QStringLiteral("Удалить из отчета кассира "), &TpdFinMoneyDoc2::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenCreditCheckNds"), &OpenCreditCheckNds,
                          QStringLiteral("Удалить доп линии "), &TpdFinMoneyDoc2CrCheck::Class(), revision);
    factory->RegisterProc(QStringLiteral("OpenWebPay"), &OpenWebPay,
                          QStringLiteral("Возобновление работы с выпиской WebPay"), &TpdFinMoneyDoc2CrCheck::Class(),
                          revision);
}
