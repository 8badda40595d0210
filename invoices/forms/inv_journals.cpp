/*
 * Two list forms, for invoices and for proformas, each set up with its stored classes and columns
 * and paired with a behaviour that decides which rows are read. The behaviour takes the tree node
 * from the form and turns it into SQL conditions: the invoice journal builds its condition in
 * code, while the proforma journal runs a script file with the node and the working period. The
 * proforma form also serves as a picker under list number 2, where the filter value passed to the
 * list replaces node and period. Registration at the end makes both forms available by class name.
 */
#include "forms/inv_journals.h"

#include "forms/inv_card_parts.h"

#include "dataset/pd_list_dataset.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "invoicestore/fin_account_store.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "nsi/ref_nsi.h"
#include "proformas/inv_proforma.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "form_services.h"

#include <QColor>

namespace {

// The node the journal was opened from; none for a journal opened as a picker.
TObjectID JournalNodeID(TFormFlowcxDoc *form)
{
    TFormTreeNode *node = form->ListNode();
    return node ? node->ID() : TObjectID();
}

} // namespace

// --- "Счета-фактуры" ---

class TFormAccount::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    using TFormFlowcxDoc::TBehaviour::TBehaviour;

    // The owner filter of the node, then the node's processes.
    TPDList *CreateDefaultList() override
    {
        // The parent's condition comes first and the tree condition is appended to the same
        // string. Without a node nothing is appended, so the parent's condition alone limits the
        // rows.
        QString condition = WhereCondition();
        const TObjectID node = JournalNodeID(&Owner());
        if (!node.isNull())
            condition += TpdFinAccountList::BuildTreeCondition(List().Session(), node);
        return TpdFinAccountList::CreateByCondition(List().Session(), condition);
    }
};

TFormAccount::TFormAccount(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Счета-фактуры"));
    ListController().SetObjectClass(&TpdFinAccount::Class());
    ListController().SetListClass(&TpdFinAccountList::Class());
    for (const auto &[caption, field] : {std::pair{"№", "Num"},
                                         {"Дата", "Dat"},
                                         {"№ счета", "NumReg"},
                                         {"Дата проведения", "DatWire"},
                                         {"Контрагент", "OrgCommonName"},
                                         {"Вал.", "Currency.Kod"},
                                         {"Сумма", "Psum"},
                                         {"НДС", "PsumNds"},
                                         {"с НДС", "PsumWithNds"},
                                         {"Примечание", "Rem"},
                                         {"Бизнес-процесс", "FlowProcessName"},
                                         {"Владелец", "Owner"},
                                         {"Изменен", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    // A marked row gets a pair of colours; other rows return a pair of invalid colours, which is
    // how QColor expresses "none set". The test runs whenever the grid asks, so it reads the row's
    // current registration date.
    Grid()->SetRowColors([this](int row) -> QPair<QColor, QColor> {
        if (RowInError(row))
            return {QColor(255, 200, 200), QColor(Qt::red)};
        return {};
    });
}

bool TFormAccount::RowInError(int sourceRow) const
{
    // A dataset of another kind gives null here, and its rows are left unmarked. The index must
    // lie inside the list: with 3 rows, 2 is accepted and 3 is refused.
    auto *dataset = dynamic_cast<TPDListDataset *>(ListController().Dataset());
    TPDList *rows = dataset ? dataset->PDList() : nullptr;
    if (!rows || sourceRow < 0 || sourceRow >= rows->GetCount())
        return false;
    auto *account = dynamic_cast<TpdFinAccount *>(rows->GetItem(sourceRow));
    // The date is compared as a number, so zero and negative values both count as missing. An item
    // that is not an invoice is not marked.
    return account && account->DatWire().value() <= 0;
}

std::unique_ptr<TListBehaviour> TFormAccount::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- "Проформа" ---

class TFormFinProforma::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    using TFormFlowcxDoc::TBehaviour::TBehaviour;

    // List 2 (a picker of an invoice): the payer's proformas; otherwise the
    // journal's script gives the node's processes in the working period.
    QString WhereCondition() override
    {
        // This branch leaves out the parent's condition and the script, so neither the node nor
        // the working period narrows a picker. The text starts with " and" because it continues a
        // condition begun elsewhere. A filter that is no identifier raises the exception from
        // PickerFilterID.
        if (List().ListNumber == 2)
            return QStringLiteral(" and org_id=") + IDToStr(PickerFilterID(&Owner()));
        // In packed mode the script goes by its relative name; otherwise the reports folder is put
        // in front of it.
        const QString file = QStringLiteral("SQL\\fin_proforma\\FilterByTreeAndDate.sql");
        // Year first and fixed width, independent of the user's locale. The time of day is
        // dropped: a period ending on 31 March 2024 at 23:59 is passed as 2024-03-31. The names
        // and values below pair up by position, so both lists must keep the same order.
        const QString date = QStringLiteral("yyyy-MM-dd");
        // The node's identifier and the dates come from the program.
        return TFormFlowcxDoc::TBehaviour::WhereCondition() +
               RunSQLScriptFile(
                   PackedMode ? file : ReportsFolder + QStringLiteral("\\") + file,
                   QVariantList{QStringLiteral("TreeId"), QStringLiteral("DatBeg"), QStringLiteral("DatEnd")},
                   QVariantList{IDToStr(JournalNodeID(&Owner())),
                                GetDateWPeriodBegin().toQDateTime().date().toString(date),
                                GetDateWPeriodEnd().toQDateTime().date().toString(date)});
    }

    // List 2: the payer's proformas no invoice continues yet.
    TPDList *CreateNumberedList() override
    {
        // The same filter value as in WhereCondition is used, but the rows come from the list
        // class's own finder. Other list numbers go to the parent.
        if (List().ListNumber == 2)
            return TpdFinProformaList::CreateOpenOfOrg(List().Session(), PickerFilterID(&Owner()));
        return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
    }
};

TFormFinProforma::TFormFinProforma(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Проформа"));
    ListController().SetObjectClass(&TpdFinProforma::Class());
    ListController().SetListClass(&TpdFinProformaList::Class());
    for (const auto &[caption, field] : {std::pair{"№", "Num"},
                                         {"Дата", "Dat"},
                                         {"Оплатить до", "DatEnd"},
                                         {"Организация", "Org.Name"},
                                         {"Плательщик", "OrgPlat.Name"},
                                         {"Вал.", "Currency.Kod"},
                                         {"Без НДС", "PSum"},
                                         {"НДС", "PSumNds"},
                                         {"С НДС", "PSumWithNds"},
                                         {"Примечание", "Info"},
                                         {"Бизнес-процесс", "FlowProcessName"},
                                         {"Владелец", "Owner"},
                                         {"Изменен", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
}

std::unique_ptr<TListBehaviour> TFormFinProforma::CreateBehaviour()
{
    // The caller owns the behaviour, which works on this form through Owner() and so must not be
    // used after the form is gone.
    return std::make_unique<TBehaviour>(this);
}

void RegisterInvoiceJournals()
{
    // Each form is looked up by class name before it is added, so a repeated call adds nothing,
    // and one form being present already does not keep the other from being registered.
    if (!FindFormClass(TFormAccount::Class().ClassName()))
        RegisterFormClass(TFormAccount::Class(), QStringLiteral("Счета-фактуры"));
    if (!FindFormClass(TFormFinProforma::Class().ClassName()))
        RegisterFormClass(TFormFinProforma::Class(), QString());
}
