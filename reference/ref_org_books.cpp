#include "ref_org_books.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "ref_org.h"

TFormOrgBook::TFormOrgBook(QWidget *owner) : TFormBaseCxGrid(owner) {}

int TFormOrgBook::AddColumn(const QString &caption, const QString &field, TGridColumnKind kind, bool readOnly,
                            const QStringList &items)
{
    const int index = AddDesignedColumn(caption, field);
    TGridColumn column = Grid()->Column(index);
    column.Kind = kind;
    column.ReadOnly = readOnly;
    if (kind == TGridColumnKind::Check) {
        column.CheckedValue = 1;
        column.UncheckedValue = 0;
    }
    for (const QString &item : items)
        column.Items << TGridLookupItem{item, item};
    Grid()->UpdateColumn(index, column);
    return index;
}

// --- groups ---

TFormOrgTree::TFormOrgTree(QWidget *owner) : TFormOrgBook(owner)
{
    setWindowTitle(QStringLiteral("Типы организаций"));
    AddColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddColumn(QStringLiteral("Kod"), QStringLiteral("Kod"));
    AddColumn(QStringLiteral("Доступ"), QStringLiteral("UserGroups.Name"), TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("Включается"), QStringLiteral("Parent.Name"), TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("Счета"), QStringLiteral("SettAccount"), TGridColumnKind::Check);
    AddColumn(QStringLiteral("Сотрудники"), QStringLiteral("People"), TGridColumnKind::Check);
    AddColumn(QStringLiteral("Тип"), QStringLiteral("Group"), TGridColumnKind::Check);
    AddColumn(QStringLiteral("ID"), QStringLiteral("ID"), TGridColumnKind::Text, true);
}

const TPDClass *TFormOrgTree::GetPDObjectClass() const
{
    return &TpdOrgTree::Class();
}

const TPDListClass *TFormOrgTree::GetPDListClass() const
{
    return &TpdOrgTreeList::Class();
}

void TFormOrgTree::AfterPostRecord()
{
    auto *node = dynamic_cast<TpdOrgTree *>(CurrentObject());
    if (node && (node->ParentID().isNull() || node->UserGroupsId().isNull() || node->Name().isEmpty()))
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Не все поля заполнены."), TMsgKind::Warning);
}

// --- parameter definitions ---

TFormOrgParams::TFormOrgParams(QWidget *owner) : TFormOrgBook(owner)
{
    setWindowTitle(QStringLiteral("Параметры организаций"));
    AddColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddColumn(QStringLiteral("Наименование русское "), QStringLiteral("NameRus"));
    AddColumn(QStringLiteral("Признак закрытия параметра "), QStringLiteral("FlClose"), TGridColumnKind::Check);
    AddColumn(QStringLiteral("Номер для кода"), QStringLiteral("NumForKod"), TGridColumnKind::Number);
    AddColumn(QStringLiteral("Параметр"), QStringLiteral("Parameter"), TGridColumnKind::Memo);
    AddColumn(QStringLiteral("Вес"), QStringLiteral("OrderNum"), TGridColumnKind::Number);
    AddColumn(QStringLiteral("ReadOnly"), QStringLiteral("FlReadonly"), TGridColumnKind::Check);
    AddColumn(QStringLiteral("Тип"), QStringLiteral("TypeEdit.Name"), TGridColumnKind::Lookup, false,
              TpdOrgParams::TypeEditNames());
    AddColumn(QStringLiteral("Настройка"), QStringLiteral("EditParams"), TGridColumnKind::Memo);
    AddColumn(QStringLiteral("Составной"), QStringLiteral("FlComposite"), TGridColumnKind::Check);
    AddColumn(QStringLiteral("Вкл./выкл"), QStringLiteral("CompositeParams"), TGridColumnKind::Memo);
}

const TPDClass *TFormOrgParams::GetPDObjectClass() const
{
    return &TpdOrgParams::Class();
}

const TPDListClass *TFormOrgParams::GetPDListClass() const
{
    return &TpdOrgParamsList::Class();
}

// --- attachments ---

TFormOrgParamsAndTree::TFormOrgParamsAndTree(QWidget *owner) : TFormOrgBook(owner)
{
    setWindowTitle(QStringLiteral("Настройка параметров организации"));
    AddColumn(QStringLiteral("Тип организации "), QStringLiteral("OrgTree.Name"), TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("Параметр организации (англ)"), QStringLiteral("OrgParams.Kod"), TGridColumnKind::Text,
              true);
    AddColumn(QStringLiteral("Параметр организации (рус) "), QStringLiteral("OrgParams.NameRus"),
              TGridColumnKind::Text, true);
    AddColumn(QStringLiteral("Обязательность заполнения "), QStringLiteral("FlOb"), TGridColumnKind::Check);
    AddColumn(QStringLiteral("Проверять на уникальность"), QStringLiteral("FlUniq"), TGridColumnKind::Check);
}

const TPDClass *TFormOrgParamsAndTree::GetPDObjectClass() const
{
    return &TpdOrgParamsAndTree::Class();
}

const TPDListClass *TFormOrgParamsAndTree::GetPDListClass() const
{
    return &TpdOrgParamsAndTreeList::Class();
}

void RegisterOrgBooks()
{
    RegisterFormClass(TFormOrgTree::Class(), QStringLiteral("Типы организаций"));
    RegisterFormClass(TFormOrgParams::Class(), QStringLiteral("Параметры организаций"));
    RegisterFormClass(TFormOrgParamsAndTree::Class(), QStringLiteral("Настройка параметров организации"));
}
