/*
 * Turns the chosen money documents into the rows of a cash order and answers the names its
 * template asks for. BuildReportList reads the documents named by ReportKey, and
 * GetTemplateVariable then takes the current one from the dataset and leaves the answer to
 * DocumentValue. Apart from that, one table of report forms drives both the tree seeds and the
 * form registration, so a form added to the table gets both.
 */
#include "docreports/fin_doc_reports.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "fw_words.h"
#include "moneydoc/fin_money_doc.h"
#include "org/ref_org.h"
#include "report/report_values.h"
#include "sql/sql_object.h"
#include "staff/ref_employes.h"
#include "staff/ref_people.h"
#include "shell_session.h"

namespace {

const QString CashOrderCaption = QStringLiteral("Кассовый ордер");

// The form is kept as a function and not as a class reference, so the class object is asked for
// when seeding or registering and not while this table is being initialised.
struct TReportNode
{
    int num;
    const char *name;
    const TReportFormClass &(*form)();
};

const TReportNode ReportNodes[] = {
    {12090, "Финансовый отчет", &TFormFinRepFinReport::Class},
    {12011, "Реестр", &TFormFinRepFinReportReestr::Class},
    {12091, "Разноска платежей", &TFormFinRepMoneyLine2Org::Class},
    {12077, "Cверка пени", &TFormFinRepPenalty::Class},
    {12081, "Контроль задолженности по поставкам", &TFormRepPrimaryDoc::Class},
};

// The identifiers a key holds: a value or an array of them; an array only
// for report kind 99.
QVariantList KeysOf(const QVariant &key, int reportKind)
{
    // A list is tested first and so is taken for any kind. A single key 15 gives {15} for kind 1
    // but nothing for kind 99, and a null key gives nothing either.
    if (key.typeId() == QMetaType::QVariantList)
        return key.toList();
    if (reportKind == 99 || !key.isValid() || key.isNull())
        return {};
    return {key};
}

} // namespace

TFormFinRepMoneyDoc2CashMolDlg::TFormFinRepMoneyDoc2CashMolDlg(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(CashOrderCaption);
}

const TPDClass *TFormFinRepMoneyDoc2CashMolDlg::GetPDObjectClass() const
{
    return &TpdFinMoneyDoc2Bank::Class();
}

const TPDListClass *TFormFinRepMoneyDoc2CashMolDlg::GetPDListClass() const
{
    return &TpdFinMoneyDoc2List::Class();
}

void TFormFinRepMoneyDoc2CashMolDlg::BuildReportList()
{
    QStringList ids;
    QList<TObjectID> order;
    for (const QVariant &key : KeysOf(ReportKey, ReportKind)) {
        const TObjectID id = IDFromValue(key);
        // Keys 7, 3, 7 leave 7 and 3 in order and "7,3" for the statement: a document is printed
        // once, at its first place.
        if (id.isNull() || order.contains(id))
            continue;
        order << id;
        ids << QString::number(id.toInt());
    }
    TFWPtr<TPDList> list(TpdFinMoneyDoc2List::Class().Create(GetSession(), &TpdFinMoneyDoc2Bank::Class()));
    // Standard SQL has no empty "in ()", so without identifiers no statement is run and the report
    // gets the empty list made above.
    if (!ids.isEmpty()) {
        // One statement for the documents (identifiers are whole numbers),
        // then each moved into the rows in the order given; one that is not
        // there is left out.
        TFWPtr<TpdFinMoneyDoc2List> found(TPDList::CreateByFilter<TpdFinMoneyDoc2List>(
            GetSession(), QStringLiteral("money_doc_id in (") + ids.join(QLatin1Char(',')) + QLatin1Char(')'),
            &TpdFinMoneyDoc2Bank::Class()));
        // The documents moved to the list outlive found, which is freed at the end of this block
        // with whatever was not moved.
        for (const TObjectID &id : order)
            if (found->LocateByID(false, id))
                found->GetCurrent()->SetParent(list.get());
    }
    ReportList = std::move(list);
}

bool TFormFinRepMoneyDoc2CashMolDlg::CheckSettings()
{
    // The answer of the base check is not used, so this form does not refuse to print. Only kind 0
    // is replaced; kind 99 stays as it came.
    TFormBaseReport::CheckSettings();
    if (ReportKind == 0)
        ReportKind = 1;
    return true;
}

bool TFormFinRepMoneyDoc2CashMolDlg::GetTemplateVariable(const QString &name, QVariant &value)
{
    // Without an active dataset or a current row doc stays null, and the signatories' names can
    // still be answered.
    TPDObject *current = Dataset() && Dataset()->Active() ? Dataset()->GetCurrentObject() : nullptr;
    auto *doc = current && current->GetClass().InheritsFrom(TpdFinMoneyDoc2::Class())
                    ? static_cast<TpdFinMoneyDoc2 *>(current)
                    : nullptr;
    return DocumentValue(doc, name, value);
}

bool TFormFinRepMoneyDoc2CashMolDlg::DocumentValue(TpdFinMoneyDoc2 *doc, const QString &name, QVariant &value)
{
    // A name that GetReportVariable leaves unset comes out as empty text. The template's
    // "BossPostName" is asked for there as "BossPost".
    const auto common = [&](const char *variable) {
        QVariant text;
        GetReportVariable(QString::fromLatin1(variable), text);
        return text.toString();
    };
    if (name == QLatin1String("BossName")) {
        value = common("BossName");
        return true;
    }
    if (name == QLatin1String("BookKeeperName")) {
        value = common("BookKeeperName");
        return true;
    }
    if (name == QLatin1String("BossPostName")) {
        value = common("BossPost");
        return true;
    }
    // The names above belong to the whole report; those below need a document, and without one
    // they count as unknown.
    if (!doc)
        return false;
    // The sum in words is empty when there is no values provider, when the document has no
    // currency or when the provider gives no words.
    const auto inWords = [&](double sum) {
        IReportValues *values = ReportValues();
        if (!values || doc->CurrencyId().isNull())
            return QString();
        return values->SumInWords(GetSession(), doc->CurrencyId(), sum, false).value_or(QString());
    };
    // Only the "ORGSRC" and "ORGTGT" prefixes are matched in any letter case; the other names must
    // match exactly.
    const QString upper = name.toUpper();
    if (name == QLatin1String("PSumSpelledOut")) {
        value = inWords(doc->Psum());
    } else if (name == QLatin1String("PSumNDSSpelledOut")) {
        value = inWords(doc->PsumNds());
    } else if (name == QLatin1String("Mounth")) {
        value = doc->Dat().isEmpty() ? QString() : GetMonth(doc->Dat().date().month(), false);
    } else if (name == QLatin1String("KontragentFull")) {
        // The person comes before the organisation: when MolSrc is set, its name and passport are
        // printed even if the document also has an organisation.
        if (!doc->MolSrcId().isNull()) {
            TpdEmployes *mol = doc->MolSrc();
            const QString passport = mol->PeopleID().isNull() ? QString() : mol->People()->Passport();
            value = mol->Name() + QLatin1Char(' ') + passport;
        } else {
            value = doc->OrgId().isNull() ? QString() : doc->Org()->Name();
        }
    } else if (upper.startsWith(QLatin1String("ORGSRC")) || upper.startsWith(QLatin1String("ORGTGT"))) {
        // "ORGSRC_<code>": the code follows the first seven characters.
        const bool source = upper.startsWith(QLatin1String("ORGSRC"));
        const TObjectID orgId = source ? doc->OrgId() : doc->OrgSobstvID();
        TpdOrg *org = orgId.isNull() ? nullptr : (source ? doc->Org() : doc->OrgSobstv());
        // The code is cut from name and not from upper, so it keeps the case of the template:
        // "OrgSrc_Abc" asks for "Abc". Without an organisation the value is empty, but the name
        // still counts as known.
        value = org ? org->GetParamValue(name.mid(7)) : QString();
    } else {
        return false;
    }
    return true;
}

// --- seeds and registration ---

QString FinDocReportNodesSQL()
{
    QString sql;
    // Entry 12090 is inserted as node -12090 and ends with the numbers 12090 and 90. The last one
    // stays positive only while the table's numbers are above 12000.
    for (const TReportNode &node : ReportNodes)
        sql +=
            TreeNodeInsertSQL(-node.num, FinanceFolderID, QString::fromUtf8(node.name),
                              QString::fromLatin1(FinanceLibrary), node.form().ClassName(), node.num, node.num - 12000);
    return sql;
}

void RegisterFinDocReports()
{
    // The lookup leaves a form that is already registered alone, so a repeated call does not
    // register it twice.
    for (const TReportNode &node : ReportNodes)
        if (!FindFormClass(node.form().ClassName()))
            RegisterFormClass(node.form(), QString::fromUtf8(node.name));
    // A print entry of a money process names it ("TFormFinRepMoneyDoc2CashMolDlg",
    // template "TFormFinRepMoneyDoc2CashMolDlg.frf") to print from the journals.
    if (!FindReportForm(TFormFinRepMoneyDoc2CashMolDlg::Class().ClassName()))
        RegisterFlowReportForm(TFormFinRepMoneyDoc2CashMolDlg::Class(), CashOrderCaption);
    RegisterSchemaScript(QStringLiteral("finance_forms.docreports.nodes"), FinanceDocumentsDataOrder,
                         FinDocReportNodesSQL());
}

void UnregisterFinDocReports()
{
    // Takes back the two forms listed here; the other forms of the table and the cash order stay
    // registered.
    for (const TReportFormClass *form : {&TFormFinRepPenalty::Class(), &TFormRepPrimaryDoc::Class()})
        if (FindFormClass(form->ClassName()))
            UnRegisterFormClass(*form);
}
