/*
 * Lists registers in a journal whose columns show figures stored with each register. The
 * constructor names the object and list classes, then adds the columns and sets them read-only.
 * Registration makes the form available by its class name.
 */
#include "reestr/bank_reestr_journal.h"

#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "payment_forms/bank_pd_journals.h"
#include "reestr/bank_reestr.h"

QString TFormBankReestr::GetRevision()
{
    return CleanRevision(TFormFlowDoc2::GetRevision() + QStringLiteral("$Revision:1.0$"));
}

TFormBankReestr::TFormBankReestr(QWidget *owner) : TFormFlowDoc2(owner)
{
    setWindowTitle(QStringLiteral("Реестр платёжных требований"));
    ListController().SetObjectClass(&TpdBankReestr::Class());
    ListController().SetListClass(&TpdBankReestrList::Class());
    struct TColumn
    {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
        const char *format;
    };
    using K = TGridColumnKind;
    const TColumn columns[] = {
        {"Дата", "Dat", K::Date, ""},
        {"Номер", "Num", K::Number, ""},
        {"Сумма П/Т", "SummaPT", K::Number, ",0.##"},
        {"Кол-во П/Т", "KolPT", K::Number, ",0.00#####"},
        {"Изменен", "ChangeTime", K::Text, ""},
        {"Владелец", "Owner", K::Text, ""},
    };
    for (const TColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        // This is a copy of the column, so the kind, format and read-only flag take effect only
        // through UpdateColumn. The index must be the one AddDesignedColumn returned.
        TGridColumn column = Grid()->Column(index);
        column.Kind = c.kind;
        column.Format = QString::fromLatin1(c.format);
        column.ReadOnly = true;
        Grid()->UpdateColumn(index, column);
    }
}

void RegisterBankReestrJournal()
{
    // The lookup keeps a repeated call from registering the form twice.
    if (!FindFormClass(TFormBankReestr::Class().ClassName()))
        RegisterFormClass(TFormBankReestr::Class(), QStringLiteral("Реестр платёжных требований"));
}
