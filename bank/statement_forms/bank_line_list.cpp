/*
 * Shows bank statement lines in a read-only grid and supplies the query behind list 1. The
 * constructor binds the form to its object and list classes and lays out the columns. When the
 * list is built, the behaviour object reads the grid's filter values and turns them into named SQL
 * parameters. Registration makes the form known by class name and adds a tree node that refers to
 * it by that name.
 */
#include "statement_forms/bank_line_list.h"

#include "statements/bank_statement.h"

#include "bank_schema.h"
#include "db/db_schema.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_object.h"

// Replaces the query for list 1 alone; other list numbers keep the inherited one.
class TFormBankMoneyLine::TBehaviour : public TFormBehaviour<TFormBankMoneyLine, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override
    {
        if (List().ListNumber != 1)
            return TListBehaviour::CreateNumberedList();
        TParamsCxGrid *params = Owner().GridParams();
        // Without grid parameters the filter is an empty list, so the three ids become 0 and the
        // date is passed as an invalid QVariant. The positions are fixed: 0 currency, 1 date, 2
        // balance article, 3 account.
        const QVariantList filter = params ? params->FilterValue.toList() : QVariantList();
        // Identifiers only: a missing one is 0 and matches nothing.
        const auto id = [&filter](int index) { return IDToStr(IDFromValue(filter.value(index))).toLongLong(); };
        return ListBySQLFile<TpdBankMoneyLineList>(List().Session(), TpdBankMoneyLine::Class(),
                                                   QStringLiteral("CreateByCurrencyIdExport"),
                                                   {{QStringLiteral("CurrencyId"), id(0)},
                                                    {QStringLiteral("Dat"), filter.value(1)},
                                                    {QStringLiteral("BalanceArticle"), id(2)},
                                                    {QStringLiteral("BankAcc"), id(3)}},
                                                   true);
    }
};

TFormBankMoneyLine::TFormBankMoneyLine(QWidget *owner) : TFormBaseCxGrid(owner)
{
    setWindowTitle(Caption());
    ListController().SetObjectClass(&TpdBankMoneyLine::Class());
    ListController().SetListClass(&TpdBankMoneyLineList::Class());
    struct TColumn
    {
        const char *caption, *field;
    };
    const TColumn columns[] = {
        {"ID", "ID"},
        {"Автор", "Owner"},
        {"Изменен", "ChangeTime"},
        {"Организация", "Org.Name"},
        {"Р/с", "BankAccOrg.BankAcc"},
        {"Сумма Дт", "PsumObDt"},
        {"Сумма Кт", "PsumObKt"},
        {"Дата", "DocDat"},
        {"Наименование", "DocName"},
        {"Основание", "DocFoundation"},
        {"Номер", "Num"},
    };
    for (const TColumn &c : columns) {
        // The captions are Cyrillic and need UTF-8 decoding; the field names are plain ASCII.
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        // This is a copy of the column, so the settings below take effect only through
        // UpdateColumn.
        TGridColumn column = Grid()->Column(index);
        column.ReadOnly = true;
        // ID stays in the grid as a hidden column.
        column.Visible = QByteArray(c.field) != "ID";
        Grid()->UpdateColumn(index, column);
    }
}

std::unique_ptr<TListBehaviour> TFormBankMoneyLine::CreateBehaviour()
{
    // Needs the full definition of TBehaviour, so it has to stay below the class.
    return std::make_unique<TBehaviour>(this);
}

void RegisterBankLineList()
{
    // The check covers the form class only; the schema script is handed over on every call under
    // the same name. The tree id goes in twice, negated as the first argument and plain further
    // on: -6148 and 6148.
    if (!FindFormClass(TFormBankMoneyLine::Class().ClassName()))
        RegisterFormClass(TFormBankMoneyLine::Class(), TFormBankMoneyLine::Caption());
    // The node the statement card picks free lines from, beside the statements'.
    RegisterSchemaScript(QStringLiteral("bank.statements.lines"), BankDataOrder + 11,
                         TreeNodeInsertSQL(-TFormBankMoneyLine::GetTreeID(), FinanceFolderID,
                                           TFormBankMoneyLine::Caption(), QString::fromLatin1(BankLibrary),
                                           TFormBankMoneyLine::Class().ClassName(), TFormBankMoneyLine::GetTreeID(),
                                           58));
}
