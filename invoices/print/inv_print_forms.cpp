/*
 * Prints invoices and proformas by giving a template one document as the main row and its lines,
 * organisations, contract and currency as named detail datasets. ExecuteReport settles the
 * template file, BuildReportList loads the document by its key, and each scroll of the main
 * dataset rebuilds the details through the form's ShowDetails. AddTemplateDatasets then hands them
 * to the print engine under their declared names. A form must declare its names in the
 * constructor, because ShowList fills only declared ones. Values that are no dataset field come
 * from GetTemplateVariable.
 */
#include "print/inv_print_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_variant.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "invoicestore/fin_account_store.h"
#include "org/ref_org.h"
#include "print/print_engine.h"
#include "proformas/inv_proforma.h"
#include "rates/ref_currency.h"
#include "shell_session.h"

// One dataset of the document's details over a list of its own or of the
// document.
struct TFormInvoicePrintBase::TDetail
{
    QString name;
    // Holds the list only when the detail owns it, and is null for a list borrowed from the
    // document. It is declared before the dataset, so the dataset is destroyed first and never
    // outlives the list it reads.
    TFWPtr<TPDList> owned;
    TPDListDataset dataset;

    // Pass the same pointer twice to hand over ownership, or null as the second to borrow the
    // list.
    void Show(TPDList *list, TPDList *own)
    {
        // The dataset lets go of the old list before reset frees it; otherwise it would point at a
        // deleted list. With a null list it stays closed.
        dataset.Close();
        dataset.SetPDList(nullptr);
        owned.reset(own);
        dataset.SetPDList(list);
        if (list)
            dataset.Open();
    }
};

TFormInvoicePrintBase::TFormInvoicePrintBase(QWidget *owner) : TFormBaseReport(owner)
{
    // The details follow the document the rows stand on.
    Dataset()->AfterScroll = [this](TDataSet *) { RefreshDetails(); };
}

TFormInvoicePrintBase::~TFormInvoicePrintBase()
{
    // Borrowed lists belong to the document, so the datasets drop them here, before the members
    // and the base class are destroyed.
    for (auto &detail : m_details)
        detail->dataset.SetPDList(nullptr);
}

void TFormInvoicePrintBase::ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                          bool modal, TFormTreeNode *tree, const QString &templateFile, int reportKind,
                                          const QVariant &param, const QString &printKind, const QString &filterName,
                                          const QString &fileSuffix, const QString &templatePath)
{
    // A template named after the form class means that no particular file was chosen, so
    // templatePath is used instead. If the result is blank, the class name with .frf serves:
    // TFormAccountReport gives TFormAccountReport.frf.
    const bool byClass = templateFile.compare(formClass.ClassName(), Qt::CaseInsensitive) == 0;
    QString file = (byClass ? templatePath : templateFile).trimmed();
    if (file.isEmpty())
        file = formClass.ClassName() + QStringLiteral(".frf");
    // A leading slash or backslash, or a colon as the second character, marks a full path:
    // C:\forms\a.frf stays as it is, while a.frf is looked for in ReportsFolder.
    const bool absolute = file.startsWith(QLatin1Char('\\')) || file.startsWith(QLatin1Char('/')) ||
                          (file.size() > 1 && file.at(1) == QLatin1Char(':'));
    if (!absolute)
        file = ReportsFolder + QLatin1Char('\\') + file;
    // Checked before the base class starts the report, so a missing template stops it with the
    // full file name in the message.
    if (!DiskFilePresent(file))
        throw Exception(QStringLiteral("Не найден шаблон печатной формы: ") + file);
    TFormBaseReport::ExecuteReport(formClass, session, key, modal, tree, file, reportKind, param, printKind, filterName,
                                   fileSuffix, templatePath);
}

void TFormInvoicePrintBase::ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                            bool modal, TFormTreeNode *tree, const QString &templateFile,
                                            int reportKind, const QVariant &param, int, const QString &printKind,
                                            const QString &filterName, const QString &fileSuffix,
                                            const QString &templatePath)
{
    // The unnamed integer parameter is ignored; everything else goes on unchanged, so both entries
    // resolve the template in the same way.
    ExecuteReport(formClass, session, key, modal, tree, templateFile, reportKind, param, printKind, filterName,
                  fileSuffix, templatePath);
}

void TFormInvoicePrintBase::DeclareDetails(std::initializer_list<const char *> names)
{
    for (const char *name : names) {
        // Each detail is allocated on its own because Details and AddTemplateDatasets give out the
        // dataset's address, which must not move when the vector grows.
        auto detail = std::make_unique<TDetail>();
        detail->name = QString::fromLatin1(name);
        m_details.push_back(std::move(detail));
    }
}

void TFormInvoicePrintBase::BuildReportList()
{
    // The details stand on lists of the document about to go.
    for (auto &detail : m_details)
        detail->Show(nullptr, nullptr);
    TPDList *list = GetPDListClass()->Create(GetSession(), GetPDObjectClass());
    ReportList.reset(list);
    // Only kind 1 prints a single document by key; for other kinds the list stays empty here.
    if (ReportKind != 1)
        return;
    // A list of keys counts by its first element only. An empty list gives an invalid variant
    // here, not an out-of-range access.
    const QVariant key = ReportKey.typeId() == QMetaType::QVariantList ? ReportKey.toList().value(0) : ReportKey;
    const TObjectID id = StrToID(Variant::ToString(key));
    if (id.isNull())
        return;
    // A trial object is loaded first, so that a key which yields no stored document leaves the
    // report empty instead of adding a blank row.
    TFWPtr<TPDObject> stored(GetPDObjectClass()->CreateById(GetSession(), id));
    if (stored->HasID())
        list->Append()->Load(id);
}

bool TFormInvoicePrintBase::CheckSettings()
{
    // The base check still runs, but its result is not passed on.
    TFormBaseReport::CheckSettings();
    return true;
}

TPDObject *TFormInvoicePrintBase::CurrentDocument() const
{
    // Null while the dataset is missing or closed, so ShowDetails and the template variables must
    // cope with having no document.
    return Dataset() && Dataset()->Active() ? Dataset()->GetCurrentObject() : nullptr;
}

TPDListDataset *TFormInvoicePrintBase::Details(const QString &name) const
{
    // Case is ignored here, while ShowList wants the exact name. The dataset returned belongs to
    // the form; an undeclared name gives null.
    for (const auto &detail : m_details)
        if (detail->name.compare(name, Qt::CaseInsensitive) == 0)
            return &detail->dataset;
    return nullptr;
}

void TFormInvoicePrintBase::ShowList(const QString &name, TPDList *list, bool owned)
{
    for (auto &detail : m_details)
        if (detail->name == name)
            detail->Show(list, owned ? list : nullptr);
}

void TFormInvoicePrintBase::ShowRecord(const QString &name, const TPDClass &pdClass, TObjectID id)
{
    // The record is wrapped in a list of its own so that a template can read it like any other
    // detail. A null ID gives an open dataset with no rows, not a closed one.
    TPDList *list = TPDList::CreateFromDM<TPDList>(GetSession(), nullptr, &pdClass);
    if (!id.isNull())
        list->Append()->Load(id);
    ShowList(name, list, true);
}

void TFormInvoicePrintBase::RefreshDetails()
{
    ShowDetails(CurrentDocument());
}

void TFormInvoicePrintBase::AddTemplateDatasets(TPrintEngine &engine)
{
    // Brings the details in line with the current document even if the main dataset has not
    // scrolled since the last change. The engine receives pointers to datasets that the form owns.
    RefreshDetails();
    for (auto &detail : m_details)
        engine.SetDataset(detail->name, &detail->dataset);
}

bool OrgParamVariable(TDMSession *session, const QString &name, TObjectID src, TObjectID tgt, QVariant &value)
{
    // The name is a six-letter prefix in any case, one separator of any kind, and the parameter
    // name: OrgSrc.Phone asks the source organisation for Phone. Another prefix returns false and
    // leaves value untouched, so the caller knows the name was not handled.
    const QString prefix = name.left(6).toUpper();
    if (prefix != QLatin1String("ORGSRC") && prefix != QLatin1String("ORGTGT"))
        return false;
    const TObjectID id = prefix == QLatin1String("ORGSRC") ? src : tgt;
    // The name is recognised even without an organisation, so it prints as empty text and is not
    // reported as unknown.
    if (id.isNull()) {
        value = QString();
        return true;
    }
    TFWPtr<TpdOrg> org(TPDObject::CreateById<TpdOrg>(session, id));
    value = org->GetParamValue(name.mid(7));
    return true;
}

namespace {

TpdFlowLineDatNumList *LinesOf(TPDObject *doc)
{
    // A null document and one of another kind both give null, which the callers treat as having no
    // lines.
    auto *flowDoc = dynamic_cast<TpdFlowDocDatNum *>(doc);
    return flowDoc ? flowDoc->GetLines() : nullptr;
}

} // namespace

QVariant MeanLineRate(TPDObject *account)
{
    TpdFlowLineDatNumList *lines = LinesOf(account);
    // Without lines the result is an invalid variant, not zero, and the division below is avoided.
    if (!lines || lines->GetCount() == 0)
        return QVariant();
    double total = 0;
    for (int i = 0; i < lines->GetCount(); ++i)
        total += static_cast<TpdFinAccountLine *>(lines->Item(i))->RateNds();
    // A plain mean, not weighted by amount: lines at 20 and 10 percent give 15 whatever their
    // sums.
    return total / lines->GetCount();
}

QString JoinedJobNames(TPDObject *account)
{
    QString text;
    TpdFlowLineDatNumList *lines = LinesOf(account);
    for (int i = 0; lines && i < lines->GetCount(); ++i)
        text += static_cast<TpdFinAccountLine *>(lines->Item(i))->JobName() + QStringLiteral(". ");
    // The separator follows the last name too: Survey and Repair give "Survey. Repair. ". Without
    // lines the text is empty.
    return text;
}

// --- invoices ---

TFormAccountPrintBase::TFormAccountPrintBase(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    // These names must match those in ShowDetails letter for letter, and they are also the dataset
    // names the template sees.
    DeclareDetails(
        {"LinesDataset", "OrgFromDataset", "OrgToDataset", "OwnOrgDataset", "ContractDataset", "CurrencyDataset"});
}

void TFormAccountPrintBase::ShowDetails(TPDObject *doc)
{
    auto *account = dynamic_cast<TpdFinAccount *>(doc);
    // The lines are borrowed from the invoice, so changes to them show in print; the records below
    // are loaded afresh into lists the details own. Without an invoice the lines dataset closes
    // and the records are empty.
    ShowList(QStringLiteral("LinesDataset"), account ? account->GetLines() : nullptr, false);
    ShowRecord(QStringLiteral("OrgFromDataset"), TpdOrg::Class(), account ? account->OrgFromId() : TObjectID());
    ShowRecord(QStringLiteral("OrgToDataset"), TpdOrg::Class(), account ? account->OrgToId() : TObjectID());
    // The session's own organisation does not depend on the invoice, so it is shown even when
    // there is none.
    TPDObject *own = GetOrg(GetSession());
    ShowRecord(QStringLiteral("OwnOrgDataset"), TpdOrg::Class(), own ? own->GetID() : TObjectID());
    ShowRecord(QStringLiteral("ContractDataset"), TpdContract::Class(), account ? account->ContractId() : TObjectID());
    ShowRecord(QStringLiteral("CurrencyDataset"), TpdCurrency::Class(), account ? account->CurrencyId() : TObjectID());
}

// --- "Счета" ---

TFormAccountReport::TFormAccountReport(QWidget *owner) : TFormAccountPrintBase(owner)
{
    setWindowTitle(QStringLiteral("Счета"));
    // Printing one invoice is what the form is for.
    ReportKind = 1;
}

const TPDClass *TFormAccountReport::GetPDObjectClass() const
{
    // New rows are created as sale invoices, although the list class is the one for invoices in
    // general.
    return &TpdFinAccountSale::Class();
}

const TPDListClass *TFormAccountReport::GetPDListClass() const
{
    return &TpdFinAccountList::Class();
}

bool TFormAccountReport::GetTemplateVariable(const QString &name, QVariant &value)
{
    auto *account = dynamic_cast<TpdFinAccount *>(CurrentDocument());
    if (name.compare(QLatin1String("BossName"), Qt::CaseInsensitive) == 0) {
        // The name counts as handled whatever this call puts into value.
        GetReportVariable(QStringLiteral("BossName"), value);
        return true;
    }
    if (name.compare(QLatin1String("NDSRate"), Qt::CaseInsensitive) == 0) {
        value = MeanLineRate(account);
        return true;
    }
    if (name.compare(QLatin1String("NameJob"), Qt::CaseInsensitive) == 0) {
        value = JoinedJobNames(account);
        return true;
    }
    // The organisation in OrgToId answers the ORGSRC names here and the one in OrgFromId the
    // ORGTGT names; keep this order, as the templates depend on it.
    return OrgParamVariable(GetSession(), name, account ? account->OrgToId() : TObjectID(),
                            account ? account->OrgFromId() : TObjectID(), value);
}

// --- "Печать исполнительного счета" ---

TFormRepFinAccount::TFormRepFinAccount(QWidget *owner) : TFormAccountPrintBase(owner)
{
    // ReportKind is not set here, unlike in the invoice form, so the caller has to pass 1 for a
    // document to be loaded.
    setWindowTitle(QStringLiteral("Печать исполнительного счета"));
}

const TPDClass *TFormRepFinAccount::GetPDObjectClass() const
{
    return &TpdFinAccount::Class();
}

const TPDListClass *TFormRepFinAccount::GetPDListClass() const
{
    return &TpdFinAccountList::Class();
}

// --- "Печать проформы" ---

TFormRepProforma::TFormRepProforma(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    setWindowTitle(QStringLiteral("Печать проформы"));
    DeclareDetails({"LinesDataset", "OrgDataset", "ContractDataset", "BankAccInDataset", "BankAccOutDataset",
                    "MoneyControlDataset", "CurrencyDataset"});
}

const TPDClass *TFormRepProforma::GetPDObjectClass() const
{
    return &TpdFinProforma::Class();
}

const TPDListClass *TFormRepProforma::GetPDListClass() const
{
    return &TpdFinProformaList::Class();
}

void TFormRepProforma::ShowDetails(TPDObject *doc)
{
    // A null document gives a null proforma, which closes the lines and empties the records, so
    // nothing remains from the row shown before.
    auto *proforma = dynamic_cast<TpdFinProforma *>(doc);
    ShowList(QStringLiteral("LinesDataset"), proforma ? proforma->GetLines() : nullptr, false);
    ShowRecord(QStringLiteral("OrgDataset"), TpdOrg::Class(), proforma ? proforma->OrgId() : TObjectID());
    ShowRecord(QStringLiteral("ContractDataset"), TpdContract::Class(),
               proforma ? proforma->ContractId() : TObjectID());
    ShowRecord(QStringLiteral("BankAccInDataset"), TpdOrgBankAcc::Class(),
               proforma ? proforma->BankAccInId() : TObjectID());
    ShowRecord(QStringLiteral("BankAccOutDataset"), TpdOrgBankAcc::Class(),
               proforma ? proforma->BankAccOutId() : TObjectID());
    ShowRecord(QStringLiteral("MoneyControlDataset"), TpdMoneyControl::Class(),
               proforma ? proforma->MoneyControlID() : TObjectID());
    ShowRecord(QStringLiteral("CurrencyDataset"), TpdCurrency::Class(),
               proforma ? proforma->CurrencyId() : TObjectID());
}

bool TFormRepProforma::GetTemplateVariable(const QString &name, QVariant &value)
{
    auto *proforma = dynamic_cast<TpdFinProforma *>(CurrentDocument());
    TPDObject *own = GetOrg(GetSession());
    // ORGSRC names read the proforma's organisation and ORGTGT names the session's own one.
    return OrgParamVariable(GetSession(), name, proforma ? proforma->OrgId() : TObjectID(),
                            own ? own->GetID() : TObjectID(), value);
}

void RegisterInvoicePrintForms()
{
    // The flag tells whether the form also goes into the report registry; the second form is
    // registered as a form class only.
    const std::tuple<const TReportFormClass *, QString, bool> forms[] = {
        {&TFormAccountReport::Class(), QStringLiteral("Счета"), true},
        {&TFormRepFinAccount::Class(), QStringLiteral("Печать исполнительного счета"), false},
        {&TFormRepProforma::Class(), QStringLiteral("Печать проформы"), true},
    };
    for (const auto &[form, caption, asReport] : forms) {
        if (asReport && !FindReportForm(form->ClassName()))
            RegisterFlowReportForm(*form, caption);
        // Looked up after the report registration, so a class already entered by that step is not
        // registered twice. Both lookups also make repeated calls harmless.
        if (!FindFormClass(form->ClassName()))
            RegisterFormClass(*form, caption);
    }
}
