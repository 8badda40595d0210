/*
 * Puts inventory documents on the books as a creditor debt and copies balance articles from their
 * lines to the lines' turnover records. RegisterTmcProcs hands both procedures to the close
 * factory, and each checks the document's class through TmcDocOf before it touches anything. All
 * values then pass through Read, so a missing property ends the procedure with an exception.
 */
#include "procedures/inv_tmc_procs.h"

#include "document/flow_pd_doc.h"
#include "fw_pdlist.h"
#include "model/flow_registry.h"
#include "money/fin_money_control.h"

namespace {

const QString TmcDocClass = QStringLiteral("TpdTmcDoc");

// An invalid value is raised here with the class name, so a misspelt property cannot turn into a
// zero sum or a null identifier in the callers' conversions.
QVariant Read(TPDObject *object, const QString &name)
{
    const QVariant value = GetPropValueByPath(object, name);
    if (!value.isValid())
        throw Exception(QStringLiteral("Свойство ") + name + QStringLiteral(" не найдено в классе ") +
                        object->GetClass().ClassName());
    return value;
}

// The document as an inventory document, refused when it is none.
TpdFlowDoc *TmcDocOf(TpdFlowDoc *doc)
{
    // A class that is not registered refuses the document as well, and this test must come first
    // because tmcClass is dereferenced next.
    const TPDClass *tmcClass = FindPDClass(TmcDocClass);
    if (!tmcClass || !doc->GetClass().InheritsFrom(*tmcClass))
        throw Exception(QStringLiteral("Документ не является документом ТМЦ"));
    return doc;
}

TPDList *DetailsOf(TpdFlowDoc *doc)
{
    // The cast gives null for a missing object and for one that is no list, so callers may use the
    // result untested.
    auto *details = dynamic_cast<TPDList *>(PropertyObject(Read(doc, QStringLiteral("ListDetail"))));
    if (!details)
        throw Exception(QStringLiteral("Не найдены линии документа ТМЦ"));
    return details;
}

// The document's sum as a creditor debt of its organisation.
bool CloseTmcDoc(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TpdFlowDoc *doc = TmcDocOf(flowDoc);
    TMoneyControlOfDoc values;
    values.RecordID = Read(doc, QStringLiteral("MoneyControlID")).value<TObjectID>();
    values.OrgID = Read(doc, QStringLiteral("OrgId")).value<TObjectID>();
    values.CurrencyID = Read(doc, QStringLiteral("CurrencyId")).value<TObjectID>();
    values.PSum = Read(doc, QStringLiteral("PSumTotal")).toDouble();
    values.DatInvoice = Read(doc, QStringLiteral("DatReg")).value<TDateTime>();
    // Num is read as a double. Fifteen digits print 1234567 whole, where the default six would
    // give 1.23457e+06.
    values.NumDoc = QString::number(Read(doc, QStringLiteral("Num")).toDouble(), 'g', 15);
    values.Info = QStringLiteral("Всего мат. ценностей ") + QString::number(DetailsOf(doc)->GetCount()) +
                  QStringLiteral(" наименований");
    values.RequireTask = true;
    // The record the document already holds goes in as RecordID, and the returned identifier is
    // written back, so a repeated close passes the same record again.
    const TObjectID record = TpdMoneyControl::SaveMoneyControlOfDocument(2, nullptr, doc, values);
    SetPropValueByPath(doc, QStringLiteral("MoneyControlID"), QVariant::fromValue(record));
    return true;
}

// Each line's turnover record takes the line's balance article. An inventory
// line answers an empty record for a line without one: that is left alone.
bool FillBalanceArticle(TpdFlowDoc *flowDoc, bool &, TObjectID)
{
    TPDList *details = DetailsOf(TmcDocOf(flowDoc));
    for (int i = 0; i < details->GetCount(); ++i) {
        TPDObject *line = details->GetItem(i);
        auto *oborot = dynamic_cast<TPDObject *>(PropertyObject(Read(line, QStringLiteral("Oborot"))));
        if (!oborot || !oborot->HasID())
            continue;
        SetPropValueByPath(oborot, QStringLiteral("BalanceArticleID"), Read(line, QStringLiteral("BalanceArticleID")));
        oborot->Save();
    }
    return true;
}

} // namespace

void RegisterTmcProcs()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Null while the inventory module is not loaded.
    const TPDClass *tmcClass = FindPDClass(TmcDocClass);
    const QString revision = QStringLiteral("$Revision:1.0$");
    TFlowCloseFactory *factory = TFlowCloseFactory::Instance();
    // The procedures do not depend on the class found here: TmcDocOf looks it up again at each
    // close.
    factory->RegisterProc(QStringLiteral("CloseTmcDoc"), &CloseTmcDoc, QStringLiteral("Поставить на баланс"), tmcClass,
                          revision);
    factory->RegisterProc(QStringLiteral("FillBalanceArticle"), &FillBalanceArticle,
                          QStringLiteral("Заполнить бух. счет"), tmcClass, revision);
}
