/*
 * Shows the people, departments, employees, MOLs and non-working days as grid windows and supplies
 * two filter frames. A form's constructor names its record and list classes and its columns; its
 * nested TBehaviour then turns the list number and the filter value into a list, where null leaves
 * the choice to the default list. Text searches go through FindByValue, which several numbered
 * lists call too so that both run one query. FormCreate adds to the dataset's events after the
 * base has set its own, keeping the earlier handlers in the chain. RegisterStaffForms makes the
 * forms and their dialogs known by class.
 */
#include "staff/ref_staff_forms.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "list/list_services.h"
#include "staff/ref_employes.h"
#include "nsi/ref_queries.h"
#include "staff/ref_staff_dlg.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "txt/fw_codepage.h"
#include "fw_unit_of_work.h"

#include <QMetaProperty>

namespace {

// Element index of a value that may be a list of values; a single value is
// its own element 0.
QVariant ElementOf(const QVariant &value, int index)
{
    // Both list types are tested because toList() also converts a string list. An index past the
    // end gives an empty value, not an error: for {"Ivan", 15}, index 1 gives 15 and index 2 gives
    // an empty variant.
    if (value.metaType().id() == QMetaType::QVariantList || value.metaType().id() == QMetaType::QStringList) {
        const QVariantList list = value.toList();
        return list.value(index);
    }
    // A plain "Ivan" answers for index 0 only; asking it for element 1 gives an empty variant, so
    // a caller that expects a pair also accepts a single value.
    return index == 0 ? value : QVariant();
}

// An identifier given as an identifier, a number or its text.
TObjectID IDOf(const QVariant &value)
{
    // A stored TObjectID is taken out unchanged. Anything else goes through text, so the number 15
    // and the string "15" give the same identifier.
    if (value.metaType() == QMetaType::fromType<TObjectID>())
        return value.value<TObjectID>();
    return StrToID(Variant::ToString(value));
}

// Prepares a typed name for the name queries: the value becomes text, then upper case by the rules
// of code page 1251, which cover Cyrillic letters.
QVariant UpperText(const QVariant &value)
{
    return UpperCp1251(Variant::ToString(value));
}

// A date of the user's working period as a bound value; the unset date
// becomes the empty one, which binds as NULL.
QVariant PeriodDate(TDateTime date)
{
    // The comparison is "less or equal", so a date before the unset marker counts as unset too,
    // not just the marker itself.
    return QVariant::fromValue(date.value() <= UnsetWorkDate ? TDateTime() : date);
}

// Chains a dataset event so that first runs before the handler already set.
void RunFirst(TDataSet::TDataSetNotify &event, TDataSet::TDataSetNotify first)
{
    // The old handler is copied into the new one before the event is overwritten, so repeated
    // calls nest and the handler added last runs first. An exception thrown by first leaves the
    // earlier handlers uncalled, which lets a check stop the operation ahead of them.
    event = [first = std::move(first), previous = event](TDataSet *data) {
        first(data);
        if (previous)
            previous(data);
    };
}

// Hides a column by its field name; a field the grid has no column for is passed over, so callers
// need not test for it.
void HideColumn(TGridView *grid, const QString &field)
{
    const int column = grid->FindColumn(field);
    if (column < 0)
        return;
    // This is a copy of the column's description: the change reaches the grid only through
    // UpdateColumn.
    TGridColumn hidden = grid->Column(column);
    hidden.Visible = false;
    grid->UpdateColumn(column, hidden);
}

// Runs a named SQL query and returns its rows as a list of type L. pdClass is the class of the
// records and has to fit L; vars holds the query's parameters by name, and the callers here pass
// the session as owner.
template<class L>
L *StaffList(TFWObject *owner, const TPDClass &pdClass, const QString &queryName, const QVariantMap &vars = {})
{
    return ListBySQLFile<L>(owner, pdClass, queryName, vars, true);
}

} // namespace

// --- people ---

TFormPeople::TFormPeople(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdPeople::Class(), &TpdPeopleList::Class(), &TFormPeopleDlg::Class())
{
    setWindowTitle(QStringLiteral("Физические лица"));
    // The meta object supplies the class's own properties. "Org.Name" is a path through the
    // organisation reference, which cannot be a property name, so it is declared separately for
    // the column below.
    DeclareListFields(ListController().Dataset(), &TpdPeople::staticMetaObject, {QStringLiteral("Org.Name")});
    AddColumns({{QStringLiteral("Ф.И.О."), QStringLiteral("Name")},
                {QStringLiteral("Адрес"), QStringLiteral("Address")},
                {QStringLiteral("Телефон"), QStringLiteral("Telephone")},
                {QStringLiteral("e-mail"), QStringLiteral("Email")},
                {QStringLiteral("Паспортные данные"), QStringLiteral("Passport")},
                {QStringLiteral("Организация"), QStringLiteral("Org.Name")}});
}

// Chooses the people list by number. It reads the filter value from the form at the moment the
// list is created, so a changed filter needs a new list to take effect.
class TFormPeople::TBehaviour : public TFormBehaviour<TFormPeople, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the people of the organisation of the filter value; 2: the names
    // like element 0 of the filter value in organisation element 1.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormPeople::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormPeople::TBehaviour::CreateNumberedList()
{
    // IDOf lets the opener give the organisation as an identifier, a number or text.
    // PrepareNewRecord reads the same value, so a person added to this list gets the organisation
    // the list is limited to.
    if (List().ListNumber == 1)
        return TPDList::CreateByFilterValues<TpdPeopleList>(List().Session(), {IDValue(IDOf(Owner().FilterValue()))},
                                                            QStringLiteral("OrgID"), &TpdPeople::Class());
    // Going through the form's FindByValue keeps this list and a typed search on the same query,
    // with the same upper-casing of the name.
    if (List().ListNumber == 2)
        return Owner().FindByValue(2, Owner().FilterValue());
    // The other numbers show the book's default list.
    return nullptr;
}

TPDList *TFormPeople::FindByValue(int listNumber, const QVariant &value)
{
    if (listNumber != 2)
        return TFormBaseCxGridNSI::FindByValue(listNumber, value);
    // The value is a pair of name and organisation: {"Ivan", 15} binds aName "IVAN" and OrgID 15.
    // With a bare name, element 1 is empty and OrgID is made from that empty value.
    return StaffList<TpdPeopleList>(GetSession(), TpdPeople::Class(), QStringLiteral("CreateLikeName"),
                                    {{QStringLiteral("aName"), UpperText(ElementOf(value, 0))},
                                     {QStringLiteral("OrgID"), IDValue(IDOf(ElementOf(value, 1)))}});
}

// Offers to store a typed name that no person has. extraValue is the organisation for the new
// person, and the result is the new identifier, or an empty one when the user declines.
TObjectID TFormPeople::AddNotFoundValue(const QVariant &value, const QVariant &extraValue)
{
    const QString name = Variant::ToString(value);
    // Only an explicit Yes goes on; any other answer returns before a person is created, so
    // nothing is stored.
    if (FormAsk(QStringLiteral("Вопрос"), name + QStringLiteral(" не найден. Добавить?"), TMsgKind::Confirmation,
                mbYes | mbNo) != mrYes)
        return TObjectID();
    TFWPtr<TpdPeople> person(TFWObject::Create<TpdPeople>(GetSession()));
    person->SetName(name);
    person->SetOrgID(IDOf(extraValue));
    // Saving comes before the dialog, so the dialog works on a record that is already stored, and
    // the identifier returned below belongs to it even if the dialog is cancelled.
    person->Save();
    TParamsEdit params;
    params.Session = GetSession();
    // The parameters get a plain pointer while the local TFWPtr keeps hold of the person, so the
    // dialog has to finish before this method returns.
    params.EditObject = person.get();
    params.EditMode = emAdd;
    params.TreeNode = ListNode();
    // The person stays stored whatever the dialog ends with.
    ExecuteEditDialog(TFormPeopleDlg::Class(), &params);
    return person->GetID();
}

void TFormPeople::PrepareNewRecord(TPDObject *object, int mode)
{
    // Only list 1 is bound to one organisation, and only plain adding needs the default; in the
    // other modes the record keeps the organisation it has.
    if (mode != emAdd || ListController().ListNumber != 1)
        return;
    if (auto *person = dynamic_cast<TpdPeople *>(object))
        person->SetOrgID(IDOf(FilterValue()));
}

// --- departments ---

TFormPdr::TFormPdr(QWidget *owner) : TFormBaseCxGridNSI(owner, &TpdPdr::Class(), &TpdPdrList::Class(), nullptr)
{
    // The base gets a null dialog class, unlike the people and employee forms: this book names no
    // record dialog.
    setWindowTitle(QStringLiteral("Подразделения"));
    DeclareListFields(ListController().Dataset(), &TpdPdr::staticMetaObject, {QStringLiteral("Org.Name")});
    // The button opens book 6001, the organisations. The field pair ties the choice to the record:
    // OrgId is the reference and Org.Name the text shown in the column. Adding this column before
    // the others puts it first.
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Принадлженость"), QStringLiteral("Org.Name")), 6001,
                     QStringLiteral("OrgId"), QStringLiteral("Org.Name"));
    AddColumns({{QStringLiteral("Название"), QStringLiteral("Name")},
                {QStringLiteral("Полное наименование"), QStringLiteral("NameFull")},
                {QStringLiteral("Адрес"), QStringLiteral("Address")},
                {QStringLiteral("Примечание"), QStringLiteral("Rem")}});
    // The indexes of this column and of the number column are kept because FormShow sets their
    // access by index. Inserting or removing columns elsewhere is harmless as long as these values
    // still come from AddDesignedColumn.
    m_fiscalColumn = AddDesignedColumn(QStringLiteral("Фиск."), QStringLiteral("IsFiscal"));
    TGridColumn check = Grid()->Column(m_fiscalColumn);
    // The field holds a flag, not text to read: "1" shows as a ticked box and "0" as an empty one.
    check.Kind = TGridColumnKind::Check;
    check.CheckedValue = QStringLiteral("1");
    check.UncheckedValue = QStringLiteral("0");
    Grid()->UpdateColumn(m_fiscalColumn, check);
    m_numColumn = AddDesignedColumn(QStringLiteral("Номер"), QStringLiteral("Num"));
    SetGridColumnKind(Grid(), m_numColumn, TGridColumnKind::Number);
}

void TFormPdr::FormCreate()
{
    // The base comes first: the handlers below wrap whatever is already set on the dataset, so
    // handlers the base assigned later would replace them.
    TFormBaseCxGridNSI::FormCreate();
    // The number is checked before the handler already set gets its turn, so an exception from the
    // check keeps that handler from running. Other record types, or no current record, pass
    // without a check.
    RunFirst(ListController().Dataset()->BeforePost, [this](TDataSet *) {
        if (auto *pdr = dynamic_cast<TpdPdr *>(ListController().CurrentObject()))
            pdr->CheckNumUnique();
    });
    // A department added without an organisation belongs to the own one.
    auto previous = ListController().Dataset()->AfterInsert;
    // The order is the reverse of RunFirst: the earlier handler runs first, so an organisation it
    // has filled in is already there. The isNull test then keeps that value and gives GetOrgId()
    // only to a department still without one.
    ListController().Dataset()->AfterInsert = [this, previous](TDataSet *data) {
        if (previous)
            previous(data);
        if (auto *pdr = dynamic_cast<TpdPdr *>(ListController().CurrentObject()); pdr && pdr->OrgId().isNull())
            pdr->SetOrgId(GetOrgId());
    };
}

void TFormPdr::FormShow()
{
    TFormBaseCxGridNSI::FormShow();
    // An administrator of the whole system or of just this node may edit the number and the fiscal
    // mark; for other users both columns stay visible but read-only.
    const bool admin = ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(ListNode());
    Grid()->SetColumnReadOnly(m_numColumn, !admin);
    Grid()->SetColumnReadOnly(m_fiscalColumn, !admin);
}

class TFormPdr::TBehaviour : public TFormBehaviour<TFormPdr, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The book's condition and the owners the node's rights let the user see.
    QString WhereCondition() override;
    // 9: names like the filter value; 12: a condition given by the program
    // (empty: no rows); 13: "CreateForOpzBonus".
    TPDList *CreateNumberedList() override;
    // A department posted with number 0 takes its identifier as number.
    void AfterPostRecord() override;
};

std::unique_ptr<TListBehaviour> TFormPdr::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormPdr::TBehaviour::WhereCondition()
{
    // The two conditions are joined as text, so both parts must be non-empty. A part with "or" at
    // its top level needs its own parentheses, since "and" binds tighter in SQL.
    return TFormBaseCxGridNSI::TBehaviour::WhereCondition() + QStringLiteral(" and ") +
           ListServices().OwnerFilter(Owner().ListNode());
}

TPDList *TFormPdr::TBehaviour::CreateNumberedList()
{
    // Numbers without a case return null, which leaves the default list in place.
    switch (List().ListNumber) {
    case 9: return Owner().FindByValue(9, Owner().FilterValue());
    case 12: {
        // The condition comes from the program that opens the list, never
        // from text a user typed.
        const QString condition = Variant::ToString(Owner().FilterValue());
        // Text of spaces only counts as empty too. The result is a new list without rows and not
        // null, because null would bring up the default list where the program asked for nothing.
        if (condition.trimmed().isEmpty())
            return TFWObject::Create<TpdPdrList>(List().Session());
        return TPDList::CreateByFilter<TpdPdrList>(List().Session(), condition, &TpdPdr::Class());
    }
    case 13: return StaffList<TpdPdrList>(List().Session(), TpdPdr::Class(), QStringLiteral("CreateForOpzBonus"));
    default: return nullptr;
    }
}

// Fills in a missing department number. This has to wait until the record is posted, because the
// number is taken from the record's identifier.
void TFormPdr::TBehaviour::AfterPostRecord()
{
    TFormBaseCxGridNSI::TBehaviour::AfterPostRecord();
    auto *pdr = dynamic_cast<TpdPdr *>(List().CurrentObject());
    // A number the user typed is kept; only 0 stands for "none given". A department with
    // identifier 412 and number 0 gets number 412.
    if (!pdr || pdr->Num() != 0)
        return;
    pdr->SetNum(int(pdr->GetID().toInt()));
    // The post has already happened, so the new number needs a save of its own.
    pdr->Save();
    // Nothing is done between the two calls: the pair is used for the refresh of the attached
    // controls that follows enabling, so the grid shows the number just assigned.
    List().Dataset()->DisableControls();
    List().Dataset()->EnableControls();
}

// Number 9 is the name search of this book, and the behaviour's list 9 comes here as well; other
// numbers go to the base.
TPDList *TFormPdr::FindByValue(int listNumber, const QVariant &value)
{
    if (listNumber != 9)
        return TFormBaseCxGridNSI::FindByValue(listNumber, value);
    return StaffList<TpdPdrList>(GetSession(), TpdPdr::Class(), QStringLiteral("CreateLikeName"),
                                 {{QStringLiteral("aName"), UpperText(value)}});
}

// --- employees ---

TFormEmployesq::TFormEmployesq(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdEmployes::Class(), &TpdEmployesList::Class(), &TFormEmployesDlg::Class())
{
    setWindowTitle(QStringLiteral("Сотрудники"));
    // The sex is shown from the person the employee refers to, so its path is declared beside the
    // employee's own properties.
    DeclareListFields(ListController().Dataset(), &TpdEmployes::staticMetaObject, {QStringLiteral("People.SexName")});
    AddColumns({{QStringLiteral("ФИО"), QStringLiteral("Name")},
                {QStringLiteral("Подразделение"), QStringLiteral("PdrName")},
                {QStringLiteral("*Таб. номер"), QStringLiteral("TabNum")},
                {QStringLiteral("Должность"), QStringLiteral("PostName")},
                {QStringLiteral("Пол"), QStringLiteral("People.SexName")},
                {QStringLiteral("Принят"), QStringLiteral("DatIn")},
                {QStringLiteral("Уволен"), QStringLiteral("DatOut")}});
    // Kod is not among the columns added above. It is hidden if the grid already has it; otherwise
    // the call does nothing.
    HideColumn(Grid(), QStringLiteral("Kod"));
}

void TFormEmployesq::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    // A repeated personnel number is allowed, but only after a Yes. The question appears only when
    // the number is already in use, and any other answer aborts the post before the earlier
    // handler runs.
    RunFirst(ListController().Dataset()->BeforePost, [this](TDataSet *) {
        auto *employee = dynamic_cast<TpdEmployes *>(ListController().CurrentObject());
        if (employee && employee->TabNumExists() &&
            FormAsk(QStringLiteral("Вопрос"),
                    QStringLiteral("Введенный табельный номер не уникален. Сохранить введенное значение?"),
                    TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
            Abort();
    });
}

class TFormEmployesq::TBehaviour : public TFormBehaviour<TFormEmployesq, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The number also fixes the shape of the filter value: 6, 14 and 15 read a pair, 7, 11 and 13
    // one identifier, 8 a name, while 2, 3, 9, 10 and 12 do not use it.
    TPDList *CreateNumberedList() override;
    // An employee posted without a personnel number takes its identifier.
    void AfterPostRecord() override;
};

std::unique_ptr<TListBehaviour> TFormEmployesq::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormEmployesq::TBehaviour::CreateNumberedList()
{
    TDMSession *session = List().Session();
    const QVariant filter = Owner().FilterValue();
    const TPDClass &employes = TpdEmployes::Class();
    switch (List().ListNumber) {
    // The list number doubles as the query's parameter: list 2 binds IsMol 2 and list 3 binds
    // IsMol 3. Renumbering these lists would change which rows they show.
    case 2:
    case 3:
        return StaffList<TpdEmployesList>(session, employes, QStringLiteral("CreateByIsMol"),
                                          {{QStringLiteral("IsMol"), int(List().ListNumber)}});
    case 6:
        // The pair is organisation and date. The date is bound exactly as it was given, without
        // conversion, so the opener must supply a value the query accepts; a single identifier
        // leaves it empty.
        return StaffList<TpdEmployesList>(session, employes, QStringLiteral("CreateByOrgIdDat"),
                                          {{QStringLiteral("OrgID"), IDValue(IDOf(ElementOf(filter, 0)))},
                                           {QStringLiteral("Dat"), ElementOf(filter, 1)}});
    case 7:
        return StaffList<TpdEmployesList>(session, employes, QStringLiteral("CreateByOrgId"),
                                          {{QStringLiteral("OrgID"), IDValue(IDOf(filter))}});
    case 8:
    // The list number is passed on, so one call serves both the plain name search (8) and the name
    // search within a department (14).
    case 14: return Owner().FindByValue(List().ListNumber, filter);
    // The dates come from the current user's settings and not from the filter value; each one that
    // is not set is bound as NULL.
    case 9: {
        const TListUserValues user = ListServices().UserValues();
        return StaffList<TpdEmployesList>(session, employes, QStringLiteral("CreateByWorkPeriod"),
                                          {{QStringLiteral("DatBeg"), PeriodDate(user.PeriodBegin)},
                                           {QStringLiteral("DatEnd"), PeriodDate(user.PeriodEnd)},
                                           {QStringLiteral("DatWork"), PeriodDate(user.DateWork)}});
    }
    case 10: return TpdEmployesList::CreateAllEmployes(session);
    case 11: return TpdEmployesList::CreateBySalaryOrg(session, IDOf(filter));
    case 12: return StaffList<TpdEmployesList>(session, employes, QStringLiteral("CreateForSamostNalet"));
    case 13:
        return StaffList<TpdEmployesList>(session, employes, QStringLiteral("CreateByPdrId"),
                                          {{QStringLiteral("PdrID"), IDValue(IDOf(filter))}});
    case 15:
        // The order in the pair matters: {12, 7} binds PdrID 12 and PostID 7.
        return StaffList<TpdEmployesList>(session, employes, QStringLiteral("CreateByPdrPost"),
                                          {{QStringLiteral("PdrID"), IDValue(IDOf(ElementOf(filter, 0)))},
                                           {QStringLiteral("PostID"), IDValue(IDOf(ElementOf(filter, 1)))}});
    default: return nullptr;
    }
}

void TFormEmployesq::TBehaviour::AfterPostRecord()
{
    TFormBaseCxGridNSI::TBehaviour::AfterPostRecord();
    auto *employee = dynamic_cast<TpdEmployes *>(List().CurrentObject());
    // A number entered by the user is left alone. Otherwise the identifier is used as text, so an
    // employee with identifier 305 gets the personnel number "305"; it is known only after the
    // post, hence the second save.
    if (!employee || !employee->TabNum().isEmpty())
        return;
    employee->SetTabNum(IDToStr(employee->GetID()));
    employee->Save();
    List().Dataset()->DisableControls();
    List().Dataset()->EnableControls();
}

// Holds both employee name searches. For 14 the value is a pair: {"Petrov", 12} binds aName
// "PETROV" and PdrID 12; for 8 the whole value is the name.
TPDList *TFormEmployesq::FindByValue(int listNumber, const QVariant &value)
{
    if (listNumber == 8)
        return StaffList<TpdEmployesList>(GetSession(), TpdEmployes::Class(), QStringLiteral("CreateLikeName"),
                                          {{QStringLiteral("aName"), UpperText(value)}});
    if (listNumber == 14)
        return StaffList<TpdEmployesList>(GetSession(), TpdEmployes::Class(), QStringLiteral("CreateLikeNameByPdr"),
                                          {{QStringLiteral("aName"), UpperText(ElementOf(value, 0))},
                                           {QStringLiteral("PdrID"), IDValue(IDOf(ElementOf(value, 1)))}});
    return TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

// --- MOLs ---

TFormMol::TFormMol(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdMol::Class(), &TpdMolList::Class(), &TFormEmployesDlg::Class())
{
    setWindowTitle(QStringLiteral("МОЛы"));
    // The window starts on list 10, so CreateMol supplies its rows unless the number is changed
    // before the list is created.
    ListController().ListNumber = 10;
    AddColumns({{QStringLiteral("Таб. номер"), QStringLiteral("TabNum")},
                {QStringLiteral("ФИО"), QStringLiteral("Name")},
                {QStringLiteral("Подразделение"), QStringLiteral("PdrName")},
                {QStringLiteral("Должность"), QStringLiteral("PostName")},
                {QStringLiteral("Принят"), QStringLiteral("DatIn")},
                {QStringLiteral("Уволен"), QStringLiteral("DatOut")}});
}

class TFormMol::TBehaviour : public TFormBehaviour<TFormMol, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // The numbers have their own meaning here and do not match those of the employee book: 9 takes
    // a name, 11 a department, 12 a ready condition and 13 a pair of department and post; 10 needs
    // no filter value.
    TPDList *CreateNumberedList() override;
    // "Добавить": a read-only pick of an employee (book 6039, list 10), then
    // the list is read again.
    void InsertRecord(bool copy) override;
    // "Удалить": the base delete, a commit and the list read again.
    void DeleteRecords() override;
};

std::unique_ptr<TListBehaviour> TFormMol::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormMol::TBehaviour::CreateNumberedList()
{
    TDMSession *session = List().Session();
    const QVariant filter = Owner().FilterValue();
    switch (List().ListNumber) {
    case 9:
        return StaffList<TpdMolList>(session, TpdMol::Class(), QStringLiteral("CreateLikeName"),
                                     {{QStringLiteral("aName"), Variant::ToString(filter)}});
    // The factories belong to the employee list class and are templates; TpdMolList as their
    // argument makes the result a list of this form's type.
    case 10: return TpdEmployesList::CreateMol<TpdMolList>(session);
    case 11: return TpdEmployesList::CreateMolByPdr<TpdMolList>(session, IDOf(filter));
    case 12: {
        // The condition comes from the program that opens the list, never
        // from text a user typed.
        const QString condition = Variant::ToString(filter);
        // As in the departments, a blank condition gives an empty list and not null, so the
        // default list does not appear in its place.
        if (condition.trimmed().isEmpty())
            return TFWObject::Create<TpdMolList>(session);
        return TPDList::CreateByFilter<TpdMolList>(session, condition, &TpdMol::Class());
    }
    case 13:
        return TpdEmployesList::CreateMolByPdrPost<TpdMolList>(session, IDOf(ElementOf(filter, 0)),
                                                               IDOf(ElementOf(filter, 1)));
    default: return nullptr;
    }
}

void TFormMol::TBehaviour::InsertRecord(bool copy)
{
    Q_UNUSED(copy);
    TSelectParams params;
    // This is a number of the employee book, not of this form: there, list 10 is made by
    // CreateAllEmployes, so the choice is not limited to the MOLs shown here.
    params.ListNumber = 10;
    params.ReadOnly = true;
    params.Session = List().Session();
    const bool chosen = SelectFromReferenceBook(TpdEmployes::GetTreeNodeID(), params);
    // The list is read again even when the pick was cancelled. It must come before LocateRecord,
    // which searches the rows now loaded for the chosen identifier.
    Owner().RefreshExecute(true);
    if (chosen)
        List().LocateRecord(QStringLiteral("ID"), params.KeyValue);
}

void TFormMol::TBehaviour::DeleteRecords()
{
    // The base delete runs as the body of RunSave. The refresh stays outside it, so the rows are
    // read after the save has finished; an exception leaving RunSave skips the refresh.
    RunSave(List().Session(), true, [this] { TFormBaseCxGridNSI::TBehaviour::DeleteRecords(); });
    Owner().RefreshExecute(true);
}

TPDList *TFormMol::FindByValue(int listNumber, const QVariant &value)
{
    if (listNumber != 9)
        return TFormBaseCxGridNSI::FindByValue(listNumber, value);
    return StaffList<TpdMolList>(GetSession(), TpdMol::Class(), QStringLiteral("CreateLikeName"),
                                 {{QStringLiteral("aName"), UpperText(value)}});
}

// --- non-working days ---

TFormEmployesSalaryFrez::TFormEmployesSalaryFrez(QWidget *owner) : TFormBaseDBGrid(owner)
{
    // This base takes no classes in its constructor, so the controller is told here which records
    // and which list it works with.
    ListController().SetObjectClass(&TpdEmployesSalaryFrez::Class());
    ListController().SetListClass(&TpdEmployesSalaryFrezList::Class());
    setWindowTitle(QStringLiteral("Нерабочие дни"));
    DeclareListFields(ListController().Dataset(), &TpdEmployesSalaryFrez::staticMetaObject,
                      {QStringLiteral("Employes.Name")});
    AddDesignedColumn(QStringLiteral("С"), QStringLiteral("DatBeg"));
    AddDesignedColumn(QStringLiteral("По"), QStringLiteral("DatEnd"));
    // Picking from book 6003 sets the period's EmployesId, while the column shows the employee's
    // name through the reference.
    PickOnGridButton(this, AddDesignedColumn(QStringLiteral("Сотрудник"), QStringLiteral("Employes.Name")), 6003,
                     QStringLiteral("EmployesId"), QStringLiteral("Employes.Name"));
    AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("Info"));
    // These service fields get real columns, with the field name as caption, and are then hidden:
    // the grid knows them, but the user does not see them.
    for (const QString &hidden : {QStringLiteral("ID"), QStringLiteral("Owner"), QStringLiteral("ChangeTime")}) {
        AddDesignedColumn(hidden, hidden);
        HideColumn(Grid(), hidden);
    }
}

class TFormEmployesSalaryFrez::TBehaviour : public TFormBehaviour<TFormEmployesSalaryFrez, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the periods of the employee of the filter value.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormEmployesSalaryFrez::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormEmployesSalaryFrez::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber == 1) {
        // The parameters can be null. The identifier is then made from an empty value, so the list
        // is still created by filter and does not fall back to the default one.
        TParamsCxGrid *params = Owner().GridParams();
        return TPDList::CreateByFilterValues<TpdEmployesSalaryFrezList>(
            List().Session(), {IDValue(IDOf(params ? params->FilterValue : QVariant()))}, QStringLiteral("EmployesId"),
            &TpdEmployesSalaryFrez::Class());
    }
    return nullptr;
}

void TFormEmployesSalaryFrez::FormCreate()
{
    TFormBaseDBGrid::FormCreate();
    // A period added to one employee's list is that employee's.
    auto previous = ListController().Dataset()->AfterInsert;
    // The earlier handler runs first and the employee is set after it, replacing any value it
    // gave. This happens only in list 1: with employee 305 as filter value, a new period gets
    // EmployesId 305 and so belongs to the list on screen. In the other lists the user picks the
    // employee.
    ListController().Dataset()->AfterInsert = [this, previous](TDataSet *data) {
        if (previous)
            previous(data);
        TParamsCxGrid *params = GridParams();
        auto *period = dynamic_cast<TpdEmployesSalaryFrez *>(ListController().CurrentObject());
        if (period && params && ListController().ListNumber == 1)
            period->SetEmployesId(IDOf(params->FilterValue));
    };
}

// --- filter frames ---

TFramePdrFilter::TFramePdrFilter(QWidget *parent) : TFrameBaseFilter(parent)
{
    setTitle(QStringLiteral("Подразделение"));
}

// This and the next method form a pair: the list class returned here must hold records of the
// class returned there.
const TPDListClass &TFramePdrFilter::GetPDListClass() const
{
    return TpdPdrList::Class();
}

const TPDClass &TFramePdrFilter::GetPDObjectClass() const
{
    return TpdPdr::Class();
}

TFrameMolFilter::TFrameMolFilter(QWidget *parent) : TFrameBaseFilter(parent)
{
    setTitle(QStringLiteral("МОЛы"));
}

// The frame works with the MOL classes and not the employee ones, though both kinds of record
// share one dialog.
const TPDListClass &TFrameMolFilter::GetPDListClass() const
{
    return TpdMolList::Class();
}

const TPDClass &TFrameMolFilter::GetPDObjectClass() const
{
    return TpdMol::Class();
}

// Registers the list forms under the same titles their constructors give the windows, so a title
// has to be changed in both places. The dialogs are registered along with them because the people,
// employee and MOL forms refer to them by class.
void RegisterStaffForms()
{
    RegisterFormClass(TFormPeople::Class(), QStringLiteral("Физические лица"));
    RegisterFormClass(TFormPdr::Class(), QStringLiteral("Подразделения"));
    RegisterFormClass(TFormEmployesq::Class(), QStringLiteral("Сотрудники"));
    RegisterFormClass(TFormMol::Class(), QStringLiteral("МОЛы"));
    RegisterFormClass(TFormEmployesSalaryFrez::Class(), QStringLiteral("Нерабочие дни"));
    RegisterStaffDialogs();
}
