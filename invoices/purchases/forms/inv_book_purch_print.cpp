/*
 * Feeds the print template of the purchases book. The form declares one detail data set, fills it
 * with the lines of the document being printed and answers the template's variables from that same
 * document. KODOPER follows the current detail row, while the totals walk the book's whole line
 * list and so do not depend on the row being printed.
 */
#include "purchases/forms/inv_book_purch_print.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "purchases/fin_book_purch.h"

TFormRepFinBookPurchases::TFormRepFinBookPurchases(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    setWindowTitle(QStringLiteral("Печать книги покупок"));
    DeclareDetails({"frDBDataSetDetail"});
}

const TPDClass *TFormRepFinBookPurchases::GetPDObjectClass() const
{
    return &TpdFinEntBookPurchasesDoc::Class();
}

const TPDListClass *TFormRepFinBookPurchases::GetPDListClass() const
{
    return &TpdFinEntBookPurchasesDocList::Class();
}

void TFormRepFinBookPurchases::ShowDetails(TPDObject *doc)
{
    auto *book = dynamic_cast<TpdFinEntBookPurchasesDoc *>(doc);
    // A document that is no purchases book gives a null list here.
    ShowList(QStringLiteral("frDBDataSetDetail"), book ? book->GetLines() : nullptr, false);
}

bool TFormRepFinBookPurchases::GetTemplateVariable(const QString &name, QVariant &value)
{
    // Case and outer blanks do not matter: " itogo_all " matches ITOGO_ALL.
    const QString key = name.trimmed().toUpper();
    auto *book = dynamic_cast<TpdFinEntBookPurchasesDoc *>(CurrentDocument());
    if (key == QLatin1String("TYPEBOOK")) {
        value = book ? book->TypeBook()->GetName() : QString();
        return true;
    }
    if (key == QLatin1String("KODOPER")) {
        TPDListDataset *rows = Details(QStringLiteral("frDBDataSetDetail"));
        auto *line = rows ? dynamic_cast<TpdFinEntBookPurchasesDocLine *>(rows->GetCurrentObject()) : nullptr;
        value = line ? line->KodOper()->GetName() : QString();
        return true;
    }
    using TSum = double (TpdFinEntBookPurchasesDocLine::*)() const;
    // Each name is paired with the getter it sums: two lines with PsumAll 100 and 20.5 make
    // ITOGO_ALL 120.5, and a missing book or list makes 0.
    static const std::pair<const char *, TSum> totals[] = {
        {"ITOGO_ALL", &TpdFinEntBookPurchasesDocLine::PsumAll},
        {"ITOGO_NDS20", &TpdFinEntBookPurchasesDocLine::PsumNds20},
        {"ITOGO_NDS10", &TpdFinEntBookPurchasesDocLine::PsumNds10},
        {"ITOGO_RETAIL", &TpdFinEntBookPurchasesDocLine::PsumNdsRetail}};
    for (const auto &[total, sum] : totals) {
        if (key != QLatin1String(total))
            continue;
        double result = 0;
        TpdFlowLineDatNumList *lines = book ? book->GetLines() : nullptr;
        for (int i = 0; lines && i < lines->GetCount(); ++i)
            if (auto *line = dynamic_cast<TpdFinEntBookPurchasesDocLine *>(lines->GetItem(i)))
                result += (line->*sum)();
        value = result;
        return true;
    }
    return TFormInvoicePrintBase::GetTemplateVariable(name, value);
}

void RegisterBookPurchasesPrint()
{
    // The lookup by class name keeps a repeated call from registering the form twice.
    if (!FindReportForm(TFormRepFinBookPurchases::Class().ClassName()))
        RegisterFlowReportForm(TFormRepFinBookPurchases::Class(), QString());
}
