/*
 * Provides two report forms on money and registers them. The first prints a money document and,
 * for each one shown, fills four detail datasets with its organisation, currency and two persons.
 * The second lists money rests for one date: changing the date marks the data stale,
 * BuildReportList loads the rows for the chosen date, and the grid shows them grouped by
 * organisation.
 */
#include "money/inv_money_reports.h"

#include "form_registry.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "moneydoc/fin_money_doc.h"
#include "reports/fin_money_rest.h"
#include "reports/fin_rep_mcosv_form.h"
#include "shell_session.h"
#include "sql/sql_session.h"
#include "staff/ref_people.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QVBoxLayout>

// --- "Печать доверенности" ---

TFormRepFinMoneyDoc::TFormRepFinMoneyDoc(QWidget *owner) : TFormInvoicePrintBase(owner)
{
    setWindowTitle(QStringLiteral("Печать доверенности"));
    // ShowDetails fills the datasets by these same names, so the two lists must be changed
    // together.
    DeclareDetails({"OrgSobstvDataset", "CurrencyDataset", "MolSrcDataset", "MolTgtDataset"});
}

const TPDClass *TFormRepFinMoneyDoc::GetPDObjectClass() const
{
    return &TpdFinMoneyDoc2::Class();
}

const TPDListClass *TFormRepFinMoneyDoc::GetPDListClass() const
{
    return &TpdFinMoneyDoc2List::Class();
}

void TFormRepFinMoneyDoc::ShowDetails(TPDObject *doc)
{
    // A document of another class, or none, does not skip the datasets: each is still set, with a
    // null ID.
    auto *money = dynamic_cast<TpdFinMoneyDoc2 *>(doc);
    ShowRecord(QStringLiteral("OrgSobstvDataset"), TpdOrg::Class(), money ? money->OrgSobstvID() : TObjectID());
    ShowRecord(QStringLiteral("CurrencyDataset"), TpdCurrency::Class(), money ? money->CurrencyId() : TObjectID());
    // The cashiers as persons: their names and passports.
    const auto person = [](TpdEmployes *employee) {
        // An employee object without an ID counts as nobody, so its person is not asked for.
        return employee && employee->HasID() ? employee->PeopleID() : TObjectID();
    };
    // The stored ID is tested before the employee object is requested, so an empty link never
    // leads to MolSrc or, below, MolTgt.
    ShowRecord(QStringLiteral("MolSrcDataset"), TpdPeople::Class(),
               money && !money->MolSrcId().isNull() ? person(money->MolSrc()) : TObjectID());
    ShowRecord(QStringLiteral("MolTgtDataset"), TpdPeople::Class(),
               money && !money->MolTgtId().isNull() ? person(money->MolTgt()) : TObjectID());
}

// --- "Остатки в кассе" ---

TFormFinRepMoneyRest::TFormFinRepMoneyRest(QWidget *owner) : TFormBaseReport(owner)
{
    setWindowTitle(QStringLiteral("Остатки в кассе"));
    auto *layout = new QVBoxLayout(SettingsPage());
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_date = NewReportDateEdit(SettingsPage());
    m_date->setObjectName(QStringLiteral("edDate"));
    form->addRow(QStringLiteral("Дата"), m_date);
    layout->addStretch();
    // The rows on screen still belong to the former date until the report is built again.
    connect(m_date, &QDateEdit::dateChanged, this, [this] { DataStale = true; });
    DefaultTitle = QStringLiteral("Остатки в кассе");
    SetTitle(DefaultTitle);
    // The dotted name reaches through the row's currency object, so it is declared besides the
    // properties of the row class itself.
    DeclareListFields(Dataset(), &TpdFinRepMoneyRest::staticMetaObject, {QStringLiteral("Currency.Kod")});
    TGridView *grid = Grid();
    for (const auto &[field, caption] : {std::pair{"Org", "Организация"}, std::pair{"Currency.Kod", "Валюта"},
                                         std::pair{"TypeOpl", "Тип"}, std::pair{"PSum", "Сумма"}}) {
        TGridColumn column;
        column.FieldName = QString::fromLatin1(field);
        column.Name = column.FieldName;
        column.Caption = QString::fromUtf8(caption);
        grid->AddColumn(column);
    }
    // The column must have been added above to be found here. Rows are sorted and grouped by
    // organisation, so the column itself would only repeat the group and is hidden.
    const int org = grid->FindColumn(QStringLiteral("Org"));
    grid->SortBy(org, Qt::AscendingOrder, true);
    grid->GroupBy(org);
    grid->SetColumnVisible(org, false);
}

const TPDClass *TFormFinRepMoneyRest::GetPDObjectClass() const
{
    return &TpdFinRepMoneyRest::Class();
}

const TPDListClass *TFormFinRepMoneyRest::GetPDListClass() const
{
    return &TpdFinRepMoneyRestList::Class();
}

bool TFormFinRepMoneyRest::CheckSettings()
{
    ReportKind = 1;
    return true;
}

void TFormFinRepMoneyRest::BuildReportList()
{
    // The form owns the list: reset frees the rows of the previous run when the new ones take
    // their place.
    ReportList.reset(TpdFinRepMoneyRestList::CreateByDate(GetSession(), ReportDateOf(m_date)));
}

void TFormFinRepMoneyRest::FormShow()
{
    // The working date is set before the base shows the form, so whatever the base does on showing
    // meets a filled date. The groups are expanded last, after the base has finished.
    SetReportDate(m_date, GetDateWork());
    TFormBaseReport::FormShow();
    Grid()->Model()->ExpandAll();
}

void RegisterMoneyReports()
{
    for (const auto &[form, caption] : {std::pair{&TFormRepFinMoneyDoc::Class(), QStringLiteral("Печать доверенности")},
                                        std::pair{&TFormFinRepMoneyRest::Class(), QStringLiteral("Остатки в кассе")}}) {
        // Each form goes into two registries, the report forms and the general form classes. Each
        // is checked by class name on its own, so a repeated call adds nothing.
        if (!FindReportForm(form->ClassName()))
            RegisterFlowReportForm(*form, QString());
        if (!FindFormClass(form->ClassName()))
            RegisterFormClass(*form, QString());
    }
}
