/*
 * Prints one reconciliation act. ExecuteReport settles the template's path on disk before the base
 * form runs, BuildReportList makes the act of the key the single report row, and LoadAct spreads
 * that act over six detail datasets. LoadAct runs when the act dataset scrolls and again when the
 * datasets are handed to the print engine. Some details show lists that belong to the act itself,
 * so they have to be let go before the act list is replaced. LoadAct finds the details by
 * position, other callers by name.
 */
#include "actsverki/fin_act_sverki_report.h"

#include "actsverki/fin_act_sverki.h"
#include "contracts/fin_contract.h"
#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "db/db_sqltext.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "org/ref_org.h"
#include "fw_errors.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "print/fin_doc_print.h"
#include "print/print_engine.h"
#include "shell_session.h"

namespace {

// Equal to the name ExecuteReport builds when no template is given: the class name plus ".frf".
const char ActTemplate[] = "TFormFinActSverkiReport.frf";

} // namespace

// One dataset of the act's details over a list of its own or of the act.
struct TFormFinActSverkiReport::TDetail
{
    QString name;
    // Holds the list only when the detail has to free it; empty while the dataset shows a list of
    // the act.
    TFWPtr<TPDList> owned;
    TPDListDataset dataset;

    // The second argument is the same pointer as the first when the detail takes ownership, and
    // null when the list stays with the act.
    void Show(TPDList *list, TPDList *own)
    {
        // The dataset is closed and detached before the reset below frees the previous list, so it
        // never stands on a deleted one.
        dataset.Close();
        dataset.SetPDList(nullptr);
        owned.reset(own);
        dataset.SetPDList(list);
        // A null list leaves the dataset closed, which is how BuildReportList lets go of the old
        // act.
        if (list)
            dataset.Open();
    }
};

TFormFinActSverkiReport::TFormFinActSverkiReport(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Акт сверки"));
    // The order is fixed: LoadAct addresses the details by index, 0 for the counterparty up to 5
    // for the act's own row. A new name belongs at the end, with its own line in both branches
    // there.
    for (const char *name :
         {"OrgDataset", "ContractDataset", "AccountDataset", "PaymentDataset", "OborotDataset", "ActDataset"}) {
        auto detail = std::make_unique<TDetail>();
        detail->name = QString::fromLatin1(name);
        // Held by pointer, so the dataset addresses given to the print engine stay the same
        // however the vector grows.
        m_details.push_back(std::move(detail));
    }
    // The details follow the act the rows stand on.
    Dataset()->AfterScroll = [this](TDataSet *) { LoadAct(CurrentAct()); };
}

TFormFinActSverkiReport::~TFormFinActSverkiReport()
{
    // Detached while the act's lists still exist; the base part, which holds ReportList, is
    // destroyed only after this body.
    for (auto &detail : m_details)
        detail->dataset.SetPDList(nullptr);
}

void TFormFinActSverkiReport::ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key,
                                            bool modal, TFormTreeNode *tree, const QString &templateFile,
                                            int reportKind, const QVariant &param, const QString &printKind,
                                            const QString &filterName, const QString &fileSuffix,
                                            const QString &templatePath)
{
    // An entry "-<class>" hands the class name and its file as the template path.
    const bool byClass = templateFile.compare(formClass.ClassName(), Qt::CaseInsensitive) == 0;
    // "act.frf" becomes "act.frf" below ReportsFolder, while "C:\act.frf" has a colon as its
    // second character and is kept as it is. When the template argument is just the class name, in
    // any case of letters, the path argument is used instead.
    QString file = (byClass ? templatePath : templateFile).trimmed();
    if (file.isEmpty())
        file = formClass.ClassName() + QStringLiteral(".frf");
    // The older report forms read their templates from the reports folder
    // on disk, where the packed ones are copied too.
    const bool absolute = file.startsWith(QLatin1Char('\\')) || file.startsWith(QLatin1Char('/')) ||
                          (file.size() > 1 && file.at(1) == QLatin1Char(':'));
    if (!absolute)
        file = ReportsFolder + QLatin1Char('\\') + file;
    // Checked before the base is called, so a missing template stops the print with the full path
    // in the message.
    if (!DiskFilePresent(file))
        throw Exception(QStringLiteral("Не найден шаблон печатной формы: ") + file);
    TFormBaseReport::ExecuteReport(formClass, session, key, modal, tree, file, reportKind, param, printKind, filterName,
                                   fileSuffix, templatePath);
}

void TFormFinActSverkiReport::ExecuteReportEx(const TReportFormClass &formClass, TDMSession *session,
                                              const QVariant &key, bool modal, TFormTreeNode *tree,
                                              const QString &templateFile, int reportKind, const QVariant &param, int,
                                              const QString &printKind, const QString &filterName,
                                              const QString &fileSuffix, const QString &templatePath)
{
    // The unnamed integer argument is dropped; going through ExecuteReport gives this entry the
    // same template check.
    ExecuteReport(formClass, session, key, modal, tree, templateFile, reportKind, param, printKind, filterName,
                  fileSuffix, templatePath);
}

const TPDClass *TFormFinActSverkiReport::GetPDObjectClass() const
{
    return &TpdActSverkiDoc::Class();
}

const TPDListClass *TFormFinActSverkiReport::GetPDListClass() const
{
    return &TpdActSverkiDocList::Class();
}

void TFormFinActSverkiReport::BuildReportList()
{
    // The details stand on lists of the act about to go.
    for (auto &detail : m_details)
        detail->Show(nullptr, nullptr);
    // The key is either a bare identifier or a list that starts with it: [57, 1] and 57 both give
    // 57.
    const TObjectID key =
        IDFromValue(ReportKey.typeId() == QMetaType::QVariantList ? ReportKey.toList().value(0) : ReportKey);
    auto *list = TPDList::CreateFromDM<TpdActSverkiDocList>(GetSession(), nullptr, &TpdActSverkiDoc::Class());
    // The empty list is installed before the checks below, so an empty key or an unknown act gives
    // a report without rows.
    ReportList.reset(list);
    if (key.isNull())
        return;
    // The act's own class decides how it is read.
    TFWPtr<TpdActSverkiDoc> stored(TPDObject::CreateById<TpdActSverkiDoc>(GetSession(), key));
    // This object only proves that the act exists and is freed on return; the row itself is loaded
    // separately into the list.
    if (!stored->HasID())
        return;
    list->Append()->Load(key);
}

bool TFormFinActSverkiReport::CheckSettings()
{
    TFormBaseReport::CheckSettings();
    // Kind 0 counts as not set and becomes 1; a kind chosen by the caller is kept.
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

TpdActSverkiDoc *TFormFinActSverkiReport::CurrentAct() const
{
    // Null while the dataset is closed or its current object is no act, so callers have to test
    // the result.
    return Dataset() && Dataset()->Active() ? dynamic_cast<TpdActSverkiDoc *>(Dataset()->GetCurrentObject()) : nullptr;
}

TPDListDataset *TFormFinActSverkiReport::Details(const QString &name) const
{
    for (const auto &detail : m_details)
        if (detail->name.compare(name, Qt::CaseInsensitive) == 0)
            return &detail->dataset;
    // An unknown name gives null; a found dataset stays owned by the form.
    return nullptr;
}

void TFormFinActSverkiReport::LoadAct(TpdActSverkiDoc *act)
{
    TDMSession *session = GetSession();
    // A list of its own: the record of id, none for an empty id.
    const auto own = [session](const TPDClass &pdClass, TObjectID id) {
        TPDList *list = TPDList::CreateFromDM<TPDList>(session, nullptr, &pdClass);
        if (!id.isNull())
            list->Append()->Load(id);
        return list;
    };
    const auto show = [](TDetail &detail, TPDList *list, bool owned) { detail.Show(list, owned ? list : nullptr); };
    // Without an act the datasets are still opened, over empty lists of the right classes, so the
    // template finds each of them with no rows.
    if (!act) {
        show(*m_details[0], own(TpdOrg::Class(), {}), true);
        show(*m_details[1], own(TpdContract::Class(), {}), true);
        show(*m_details[2], own(TpdActSverkiLine::Class(), {}), true);
        show(*m_details[3], own(TpdActSverkiLine::Class(), {}), true);
        show(*m_details[4], own(TpdFinActSverkiDocOborot::Class(), {}), true);
        show(*m_details[5], own(TpdActSverkiDoc::Class(), {}), true);
        return;
    }
    show(*m_details[0], own(TpdOrg::Class(), act->OrgId()), true);
    show(*m_details[1], own(TpdContract::Class(), act->ContractId()), true);
    TpdActSverkiLineList *accounts = act->AccountLines();
    // Sorts the act's own list in place, so the order changes for whoever reads the act object
    // afterwards.
    accounts->Sort(QStringLiteral("DatLine"));
    show(*m_details[2], accounts, false);
    TpdActSverkiLineList *payments = act->LinesVyp();
    // Merged before sorting, so that the sort works on the final rows. Both steps change the act's
    // list in memory, and LoadAct can run more than once for one act, so the merge also meets rows
    // it has already merged.
    payments->MergeSameMoneyDoc();
    payments->Sort(QStringLiteral("CurrencyOplId;DatLine"));
    show(*m_details[3], payments, false);
    show(*m_details[4], act->LinesOborot(), false);
    // One row of the act, for the headings of the sections.
    show(*m_details[5], own(TpdActSverkiDoc::Class(), act->GetID()), true);
}

void TFormFinActSverkiReport::AddTemplateDatasets(TPrintEngine &engine)
{
    // Loaded again here, so the details match the current act even if no scroll came before the
    // print.
    LoadAct(CurrentAct());
    for (auto &detail : m_details)
        engine.SetDataset(detail->name, &detail->dataset);
}

bool TFormFinActSverkiReport::GetTemplateVariable(const QString &name, QVariant &value)
{
    if (!name.startsWith(QStringLiteral("ORG"), Qt::CaseInsensitive))
        return false;
    TpdActSverkiDoc *act = CurrentAct();
    // Four characters are cut off, the prefix and one separator: "ORG_ABC" asks for the parameter
    // "ABC". Without an act or a counterparty the value is an empty string, yet the name still
    // counts as handled.
    value = act && !act->OrgId().isNull() ? act->Org()->GetParamValue(name.mid(4)) : QString();
    return true;
}

void RegisterActSverkiReport()
{
    // Both registries are asked first, so a repeated call does not register the form twice.
    if (!FindReportForm(TFormFinActSverkiReport::Class().ClassName()))
        RegisterFlowReportForm(TFormFinActSverkiReport::Class(), QStringLiteral("Акт сверки"));
    if (!FindFormClass(TFormFinActSverkiReport::Class().ClassName()))
        RegisterFormClass(TFormFinActSverkiReport::Class(), QStringLiteral("Акт сверки"));
    // The printed act's node, and a print entry on every act process of the
    // new database, after the journal's node and processes.
    const QString entries =
        PrintEntrySeedSQL(QStringLiteral("tree_num = 12041"), QStringLiteral("Акт сверки"),
                          TFormFinActSverkiReport::Class().ClassName(), QString::fromLatin1(ActTemplate));
    RegisterSchemaScript(QStringLiteral("finance_forms.actsverki.print"), FinanceDocumentsDataOrder + 10,
                         TreeNodeInsertSQL(-12044, FinanceFolderID, QStringLiteral("Акт сверки"),
                                           TFormFinActSverkiReport::GetPackageName(),
                                           TFormFinActSverkiReport::Class().ClassName(), 12044, 44) +
                             entries);
}
