/*
 * Builds the windows for four reference books, all on one base form that adds banded columns,
 * picker columns and password columns showing a mask until the user switches them. Each
 * constructor declares the dataset's fields first and then adds the grid columns bound to them.
 * The base form remembers its password columns as they are added; showing the form adds the toggle
 * button if there are such columns, and the toggle rebinds them. The two forms with numbered lists
 * hand out a behaviour object that builds the list from the owner form's filter value.
 * RegisterDlkBookForms makes the four form classes known to the form registry.
 */
#include "desk_forms/dlk_book_forms.h"

#include "dataset/pd_list_dataset.h"
#include "desk/dlk_desk.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "model/flow_process.h"
#include "reference_pickers.h"

#include <QAction>

namespace {

// Accepts a filter value either as a ready TObjectID or as something with a text form, so callers
// need not know which one they hold.
TObjectID IDOfValue(const QVariant &value)
{
    // The type test is exact: a variant holding the string "15" fails it and is parsed from its
    // text instead.
    if (value.metaType() == QMetaType::fromType<TObjectID>())
        return value.value<TObjectID>();
    return StrToID(Variant::ToString(value));
}

// Chains a dataset event so that first runs before the handler already set.
void RunBefore(TDataSet::TDataSetNotify &event, TDataSet::TDataSetNotify first)
{
    // The capture copies the old handler before the assignment replaces it, so the wrapper calls
    // the old one and not itself. An exception from first leaves the lambda at once, and the
    // previous handler is then not run.
    event = [first = std::move(first), previous = event](TDataSet *data) {
        first(data);
        if (previous)
            previous(data);
    };
}

} // namespace

// --- the common list ---

TFormDlkBook::TFormDlkBook(QWidget *owner, const TPDClass *pdClass, const TPDListClass *listClass)
    : TFormBaseCxGridNSI(owner, pdClass, listClass, nullptr)
{}

void TFormDlkBook::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    // The action pointer doubles as a "done" mark: a form shown a second time keeps its one
    // button. Books that added no password column get no button.
    if (m_passwords.isEmpty() || m_showPasswords)
        return;
    m_showPasswords = new QAction(QStringLiteral("Показать пароли"), this);
    m_showPasswords->setObjectName(QStringLiteral("actShowPasswords"));
    m_showPasswords->setCheckable(true);
    // Only a user who may change the book may read the credentials in it.
    m_showPasswords->setEnabled(!IsReadOnly());
    // The toggled signal carries the new checked state, so one handler serves both showing and
    // hiding. With this as context, the connection ends with the form.
    connect(m_showPasswords, &QAction::toggled, this, [this](bool on) { SetPasswordsShown(on); });
    ToolButtonsPanel()->addAction(m_showPasswords);
}

// Switches every remembered password column between its real field and its mask field. The column
// stays in place; only its binding and its read-only state change.
void TFormDlkBook::SetPasswordsShown(bool shown)
{
    // The right is tested before anything is changed, so a refused call leaves the flag and the
    // columns as they were. Hiding is always allowed.
    if (shown && IsReadOnly())
        throw Exception(QStringLiteral("Нет прав на просмотр паролей"));
    m_passwordsShown = shown;
    for (const TPasswordColumn &password : m_passwords) {
        // This is a local copy of the column settings; the new field name reaches the grid only
        // through UpdateColumn.
        TGridColumn column = Grid()->Column(password.column);
        column.FieldName = shown ? password.field : password.maskField;
        Grid()->UpdateColumn(password.column, column);
        // A masked column is always read-only, so nobody types over the mask. When shown,
        // UserPassC (readOnly false) becomes editable, while UserPassWeb (readOnly true) stays
        // locked.
        Grid()->SetColumnReadOnly(password.column, !shown || password.readOnly);
    }
}

// Adds a column and puts it in the band with the given caption, creating that band on first use.
// For example, the "IP-адрес" column creates the connection band and the "Логин" column after it
// joins the same one. An empty band name leaves the column where AddDesignedColumn put it.
int TFormDlkBook::AddBandColumn(const QString &band, const QString &caption, const QString &field)
{
    const int column = AddDesignedColumn(caption, field);
    if (band.isEmpty())
        return column;
    int index = -1;
    for (int i = 0; i < Grid()->BandCount(); ++i)
        if (Grid()->Band(i).Caption == band)
            index = i;
    if (index < 0) {
        TGridBand added;
        added.Caption = band;
        index = Grid()->AddBand(added);
    }
    // The index is returned after the move and callers go on using it, so this code counts on
    // MoveColumn leaving column indexes unchanged.
    Grid()->MoveColumn(column, index);
    return column;
}

// Adds a column that starts out bound to the mask field and registers it for SetPasswordsShown. No
// band is chosen here; callers move the column afterwards.
int TFormDlkBook::AddPasswordColumn(const QString &caption, const QString &field, const QString &maskField,
                                    bool readOnly)
{
    const int column = AddDesignedColumn(caption, maskField);
    TGridColumn value = Grid()->Column(column);
    // Layouts keep the column by the password's name, whichever field it shows.
    value.Name = field;
    Grid()->UpdateColumn(column, value);
    Grid()->SetColumnReadOnly(column, true);
    // The column is remembered by index, so that index must stay valid for as long as the form can
    // toggle passwords.
    m_passwords.append({column, field, maskField, readOnly});
    return column;
}

// Adds a column that displays one field while its picker button targets another: the organisation
// column shows Org.Name, and the pick is aimed at OrgId. refreshField may name several fields
// separated by semicolons.
int TFormDlkBook::AddPickColumn(const QString &band, const QString &caption, const QString &field, int bookNum,
                                const QString &targetField, const QString &refreshField, int listNum,
                                const QString &filterField, bool pickReadOnly)
{
    const int column = AddBandColumn(band, caption, field);
    PickOnGridButton(this, column, bookNum, targetField, refreshField, {}, listNum, filterField, pickReadOnly);
    return column;
}

// --- departments ---

class TFormDlkClientPdr::TBehaviour : public TFormBehaviour<TFormDlkClientPdr, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the departments of the organisation of the filter value.
    TPDList *CreateNumberedList() override
    {
        // Only list 1 is built here; any other number gives a null pointer.
        if (List().ListNumber != 1)
            return nullptr;
        // The filter value is turned into a TObjectID and wrapped again, so the query parameter
        // has the same type whether the value came as an id or as text.
        return TPDList::CreateByFilterValues<TpdDlkClientPdrList>(
            List().Session(), {QVariant::fromValue(IDOfValue(Owner().FilterValue()))}, QStringLiteral("OrgId"),
            &TpdDlkClientPdr::Class());
    }
};

TFormDlkClientPdr::TFormDlkClientPdr(QWidget *owner)
    : TFormDlkBook(owner, &TpdDlkClientPdr::Class(), &TpdDlkClientPdrList::Class())
{
    setWindowTitle(QStringLiteral("Подразделения заказчика"));
    // Only the dotted path through the related organisation is listed by hand; plain fields such
    // as Name or Tel, used by the columns below, are not.
    DeclareListFields(ListController().Dataset(), &TpdDlkClientPdr::staticMetaObject, {QStringLiteral("Org.Name")});
    AddPickColumn(QString(), QStringLiteral("Организация"), QStringLiteral("Org.Name"), 6001, QStringLiteral("OrgId"),
                  QStringLiteral("Org.Name"));
    AddColumns({{QStringLiteral("Наименование"), QStringLiteral("Name")},
                {QStringLiteral("Адрес"), QStringLiteral("Adres")},
                {QStringLiteral("Телефон"), QStringLiteral("Tel")}});
    SetGridColumnKind(Grid(),
                      AddDesignedColumn(QStringLiteral("Параметры для подключения"), QStringLiteral("ParamsNet")),
                      TGridColumnKind::Memo);
}

std::unique_ptr<TListBehaviour> TFormDlkClientPdr::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- client employees ---

class TFormDlkClientEmployes::TBehaviour : public TFormBehaviour<TFormDlkClientEmployes, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Lists 1 and 2 narrow the employees by department and by organisation, both taking an id from
    // the filter value. List 4 is a search that the owner form resolves by the type of the value.
    TPDList *CreateNumberedList() override
    {
        const QVariant value = Owner().FilterValue();
        switch (List().ListNumber) {
        case 1: return TpdDlkClientEmployesList::CreateByPdr(List().Session(), IDOfValue(value));
        case 2:
            return TPDList::CreateByFilterValues<TpdDlkClientEmployesList>(
                List().Session(), {QVariant::fromValue(IDOfValue(value))}, QStringLiteral("OrgId"),
                &TpdDlkClientEmployes::Class());
        case 3:
            // This list ignores the filter value. The 1 is the same value that the "Админ" check
            // column stores when ticked.
            return TPDList::CreateByFilterValues<TpdDlkClientEmployesList>(
                List().Session(), {1}, QStringLiteral("PrAdmin"), &TpdDlkClientEmployes::Class());
        case 4: return Owner().FindByValue(4, value);
        default: return nullptr;
        }
    }
};

TFormDlkClientEmployes::TFormDlkClientEmployes(QWidget *owner)
    : TFormDlkBook(owner, &TpdDlkClientEmployes::Class(), &TpdDlkClientEmployesList::Class())
{
    setWindowTitle(QStringLiteral("Сотрудники организации - заказчика "));
    DeclareListFields(ListController().Dataset(), &TpdDlkClientEmployes::staticMetaObject,
                      {QStringLiteral("Org.Name"), QStringLiteral("DlkClientPdr.Name"), QStringLiteral("Task.Name")});
    const QString user = QStringLiteral("Пользователь");
    const QString connection = QStringLiteral("Параметры для подключения");
    const QString info = QStringLiteral("Инфо");
    const QString web = QStringLiteral("Web");
    AddPickColumn(QString(), QStringLiteral("Организация"), QStringLiteral("Org.Name"), 6001, QStringLiteral("OrgId"),
                  QStringLiteral("Org.Name"));
    // Departments are offered through list 1 with OrgId as the filter field, which matches list 1
    // of the departments form, where rows are selected by OrgId.
    AddPickColumn(QString(), QStringLiteral("Подразделение"), QStringLiteral("DlkClientPdr.Name"), DlkClientPdrNum,
                  QStringLiteral("DlkClientPdrId"), QStringLiteral("DlkClientPdr.Name"), 1, QStringLiteral("OrgId"));
    AddColumns({{QStringLiteral("Ф.И.О."), QStringLiteral("FioUser")},
                {QStringLiteral("Телефон"), QStringLiteral("Tel")},
                {QStringLiteral("EMail"), QStringLiteral("EMail")}});
    AddBandColumn(connection, QStringLiteral("IP-адрес"), QStringLiteral("IpAdr"));
    AddBandColumn(connection, QStringLiteral("Логин"), QStringLiteral("UserLoginC"));
    // The target band is found through the IpAdr column, so that column has to be added before
    // this line.
    Grid()->MoveColumn(AddPasswordColumn(QStringLiteral("Пароль"), QStringLiteral("UserPassC"),
                                         QStringLiteral("UserPassCMask"), false),
                       Grid()->BandOfColumn(Grid()->FindColumn(QStringLiteral("IpAdr"))));
    TGridColumn admin = Grid()->Column(AddBandColumn(info, QStringLiteral("Админ"), QStringLiteral("PrAdmin")));
    admin.Kind = TGridColumnKind::Check;
    admin.CheckedValue = 1;
    admin.UncheckedValue = 0;
    // FindColumn leads back to the column just added, because its settings were copied out and
    // must be written back.
    Grid()->UpdateColumn(Grid()->FindColumn(QStringLiteral("PrAdmin")), admin);
    AddPickColumn(info, QStringLiteral("Задача"), QStringLiteral("Task.Name"), 19003, QStringLiteral("TaskID"),
                  QStringLiteral("Task.Name"));
    Grid()->SetColumnReadOnly(AddBandColumn(web, QStringLiteral("Логин"), QStringLiteral("UserLoginWeb")), true);
    // The last argument keeps the web password read-only even while it is shown, in line with the
    // read-only web login beside it.
    const int webPass = AddPasswordColumn(QStringLiteral("Пароль"), QStringLiteral("UserPassWeb"),
                                          QStringLiteral("UserPassWebMask"), true);
    Grid()->MoveColumn(webPass, Grid()->BandOfColumn(Grid()->FindColumn(QStringLiteral("UserLoginWeb"))));
}

void TFormDlkClientEmployes::FormCreate()
{
    TFormDlkBook::FormCreate();
    // The first band names the user's own columns, not the book.
    TGridBand first = Grid()->Band(0);
    first.Caption = QStringLiteral("Пользователь");
    Grid()->SetBand(0, first);
}

// Text is treated as part of a name and searched with CreateLikeName, whatever the list number. A
// value of any other type, such as an id, goes to the base form's search.
TPDList *TFormDlkClientEmployes::FindByValue(int listNumber, const QVariant &value)
{
    if (value.metaType().id() != QMetaType::QString)
        return TFormDlkBook::FindByValue(listNumber, value);
    return TpdDlkClientEmployesList::CreateLikeName(GetSession(), value.toString());
}

std::unique_ptr<TListBehaviour> TFormDlkClientEmployes::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// --- the tasks of client employees ---

TFormDlkClientEmployesTasks::TFormDlkClientEmployesTasks(QWidget *owner)
    : TFormDlkBook(owner, &TpdDlkClientEmployesTasks::Class(), &TpdDlkClientEmployesTasksList::Class())
{
    setWindowTitle(QStringLiteral("Задачи пользователей Заказчика "));
    DeclareListFields(ListController().Dataset(), &TpdDlkClientEmployesTasks::staticMetaObject,
                      {QStringLiteral("DlkClientEmployes.Org.Name"), QStringLiteral("DlkClientEmployes.FioUser"),
                       QStringLiteral("DlkClientEmployes.DlkClientPdr.Name"), QStringLiteral("DlkClientPdr.Name"),
                       QStringLiteral("Task.Name"), QStringLiteral("Task.Kod"), QStringLiteral("FlowProgram.Name")});
    const QString tasks = QStringLiteral("Задачи");
    // The organisation is reached through the employee, so it is not edited here; it is among the
    // fields refreshed when an employee is picked below.
    Grid()->SetColumnReadOnly(
        AddDesignedColumn(QStringLiteral("Организация"), QStringLiteral("DlkClientEmployes.Org.Name")), true);
    AddPickColumn(QString(), QStringLiteral("Ф.И.О."), QStringLiteral("DlkClientEmployes.FioUser"),
                  DlkClientEmployesNum, QStringLiteral("DlkClientEmployesId"),
                  QStringLiteral("DlkClientEmployes.Org.Name;DlkClientEmployes.DlkClientPdr.Name;"
                                 "DlkClientEmployes.FioUser"));
    AddPickColumn(QString(), QStringLiteral("Подразделение"), QStringLiteral("DlkClientPdr.Name"), DlkClientPdrNum,
                  QStringLiteral("DlkClientPdrId"), QStringLiteral("DlkClientPdr.Name"));
    // Picking a task refreshes its code and program name, which are shown in read-only columns of
    // the same band.
    AddPickColumn(tasks, QStringLiteral("Наименование"), QStringLiteral("Task.Name"), 19003, QStringLiteral("TaskId"),
                  QStringLiteral("Task.Kod;FlowProgram.Name"), 0, QString(), true);
    Grid()->SetColumnReadOnly(AddBandColumn(tasks, QStringLiteral("Программа"), QStringLiteral("FlowProgram.Name")),
                              true);
    AddBandColumn(tasks, QStringLiteral("Логин"), QStringLiteral("UserLogin"));
    Grid()->MoveColumn(
        AddPasswordColumn(QStringLiteral("Пароль"), QStringLiteral("UserPass"), QStringLiteral("UserPassMask"), false),
        Grid()->BandOfColumn(Grid()->FindColumn(QStringLiteral("UserLogin"))));
    AddBandColumn(tasks, QStringLiteral("Имя базы (алиас)"), QStringLiteral("UserBase"));
    SetGridColumnKind(Grid(), AddBandColumn(tasks, QStringLiteral("Инфо"), QStringLiteral("Info")),
                      TGridColumnKind::Memo);
    Grid()->SetColumnReadOnly(AddBandColumn(tasks, QStringLiteral("Код"), QStringLiteral("Task.Kod")), true);
}

void TFormDlkClientEmployesTasks::FormCreate()
{
    // The base call comes first so that a BeforePost handler it sets is already there to be
    // chained below, rather than replacing the uniqueness check.
    TFormDlkBook::FormCreate();
    TGridBand first = Grid()->Band(0);
    first.Caption = QStringLiteral("Сотрудник");
    Grid()->SetBand(0, first);
    // The row is checked before the book's own check runs.
    RunBefore(ListController().Dataset()->BeforePost, [this](TDataSet *) {
        // With no current object, or one of another class, the cast gives null and the uniqueness
        // check is skipped.
        if (auto *row = dynamic_cast<TpdDlkClientEmployesTasks *>(ListController().CurrentObject()))
            row->CheckUnique();
    });
}

// --- object types ---

TFormDlkTypeObject::TFormDlkTypeObject(QWidget *owner)
    : TFormDlkBook(owner, &TpdDlkTypeObject::Class(), &TpdDlkTypeObjectList::Class())
{
    setWindowTitle(QStringLiteral("Типы объектов"));
    DeclareListFields(ListController().Dataset(), &TpdDlkTypeObject::staticMetaObject, {});
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    SetGridColumnKind(Grid(), AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("Info")),
                      TGridColumnKind::Memo);
    const int kind = AddDesignedColumn(QStringLiteral("Тип"), QStringLiteral("TypeDlkObjectIndex"));
    TGridColumn kinds = Grid()->Column(kind);
    kinds.Kind = TGridColumnKind::Lookup;
    const QStringList names = FlowEntryKindNames();
    // The stored value is the position in FlowEntryKindNames: a row holding 2 shows the third
    // name. Reordering that list would change what existing rows display.
    for (int i = 0; i < names.size(); ++i)
        kinds.Items.append({i, names.at(i)});
    Grid()->UpdateColumn(kind, kinds);
    AddDesignedColumn(QStringLiteral("Человеко-часы"), QStringLiteral("ManHours"));
}

void RegisterDlkBookForms()
{
    // The static flag lets this be called repeatedly while the forms are registered just once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormDlkClientPdr::Class(), QString());
    RegisterFormClass(TFormDlkClientEmployes::Class(), QString());
    RegisterFormClass(TFormDlkClientEmployesTasks::Class(), QString());
    RegisterFormClass(TFormDlkTypeObject::Class(), QString());
}
