/*
 * Builds the grid books of organisation groups, parameter definitions and their attachments. Each
 * constructor sets the window title and adds its columns, and every column passes through
 * SetBookColumnKind, which gives it an editor kind, a read-only mark and optional pick items. The
 * class getters tell the base form which objects and list to load. Posting is watched in two
 * places: the groups book warns after a row is posted, and the parameters book checks the record
 * just before.
 */
#include "ref_org_books.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "ref_org.h"

TFormOrgBook::TFormOrgBook(QWidget *owner) : TFormBaseCxGrid(owner) {}

void SetBookColumnKind(TGridView *grid, int index, TGridColumnKind kind, bool readOnly, const QStringList &items)
{
    // This is a local copy of the column, so nothing set below reaches the grid until UpdateColumn
    // writes it back.
    TGridColumn column = grid->Column(index);
    column.Kind = kind;
    column.ReadOnly = readOnly;
    if (kind == TGridColumnKind::Check) {
        column.CheckedValue = 1;
        column.UncheckedValue = 0;
    }
    // The item serves as both key and shown text, so "A" becomes the pair {A, A}. Items are
    // appended to those the column already has, so a second call for the same column would list
    // them twice; an empty list adds nothing.
    for (const QString &item : items)
        column.Items << TGridLookupItem{item, item};
    grid->UpdateColumn(index, column);
}

int TFormOrgBook::AddColumn(const QString &caption, const QString &field, TGridColumnKind kind, bool readOnly,
                            const QStringList &items)
{
    // The column has to exist before its kind can be set, because the kind is applied by the index
    // returned here.
    const int index = AddDesignedColumn(caption, field);
    SetBookColumnKind(Grid(), index, kind, readOnly, items);
    return index;
}

// --- groups ---

TFormOrgTree::TFormOrgTree(QWidget *owner) : TFormOrgBook(owner)
{
    setWindowTitle(QStringLiteral("Типы организаций"));
    AddColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddColumn(QStringLiteral("Kod"), QStringLiteral("Kod"));
    // Access group and parent are reached by a path through a linked object and only show its
    // name, hence read-only.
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
    // One message covers the three cases, so a group lacking both parent and name warns once. With
    // no current object, or one of another class, nothing is shown.
    if (node && (node->ParentID().isNull() || node->UserGroupsId().isNull() || node->Name().isEmpty()))
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Не все поля заполнены."), TMsgKind::Warning);
}

// --- parameter definitions ---

TFormOrgParams::TFormOrgParams(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdOrgParams::Class(), &TpdOrgParamsList::Class())
{
    setWindowTitle(QStringLiteral("Параметры организаций"));
    // The table keeps caption, field and kind of a column side by side, and its order is the order
    // in which the columns are added. Captions hold Cyrillic text and are decoded as UTF-8, while
    // the field names are plain ASCII, for which Latin-1 is enough.
    const struct {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
    } columns[] = {
        {"Наименование русское ", "NameRus", TGridColumnKind::Text},
        {"Признак закрытия параметра ", "FlClose", TGridColumnKind::Check},
        {"Номер для кода", "NumForKod", TGridColumnKind::Number},
        {"Параметр", "Parameter", TGridColumnKind::Memo},
        {"Вес", "OrderNum", TGridColumnKind::Number},
        {"ReadOnly", "FlReadonly", TGridColumnKind::Check},
        {"Тип", "TypeEdit.Name", TGridColumnKind::Lookup},
        {"Настройка", "EditParams", TGridColumnKind::Memo},
        {"Составной", "FlComposite", TGridColumnKind::Check},
        {"Вкл./выкл", "CompositeParams", TGridColumnKind::Memo},
    };
    for (const auto &column : columns) {
        const QString field = QString::fromLatin1(column.field);
        // Only TypeEdit.Name gets pick items; the other fields pass an empty list. None of these
        // columns is read-only, not even this one with its dotted path.
        SetBookColumnKind(Grid(), AddDesignedColumn(QString::fromUtf8(column.caption), field), column.kind, false,
                          field == QLatin1String("TypeEdit.Name") ? TpdOrgParams::TypeEditNames() : QStringList());
    }
}

void TFormOrgParams::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    // The base FormCreate has run by now, so a handler it set is picked up here. The lambda keeps
    // its own copy of that handler, because BeforePost itself is overwritten on the next line. The
    // earlier handler runs first and CheckFilled after it, on the current record.
    auto inherited = Dataset()->BeforePost;
    Dataset()->BeforePost = [this, inherited](TDataSet *data) {
        if (inherited)
            inherited(data);
        if (auto *params = dynamic_cast<TpdOrgParams *>(CurrentObject()))
            params->CheckFilled();
    };
}

// --- attachments ---

TFormOrgParamsAndTree::TFormOrgParamsAndTree(QWidget *owner) : TFormOrgBook(owner)
{
    setWindowTitle(QStringLiteral("Настройка параметров организации"));
    // The names of the group and of the parameter are read-only because they belong to the linked
    // objects; only the two check boxes of the attachment can be changed here.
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
    // The registered titles repeat the window titles set in the constructors, so a renamed book
    // has to be changed in both places.
    RegisterFormClass(TFormOrgTree::Class(), QStringLiteral("Типы организаций"));
    RegisterFormClass(TFormOrgParams::Class(), QStringLiteral("Параметры организаций"));
    RegisterFormClass(TFormOrgParamsAndTree::Class(), QStringLiteral("Настройка параметров организации"));
}
