/*
 * Builds three list forms whose rows are edited in the grid: groups, parameter definitions and the
 * links between them. The group and link forms bind their object and list classes, declare the
 * dataset fields and then add columns over those fields; the parameter form extends a base that
 * brings its own bands. Foreign keys are never typed: a button column shows a name path, while the
 * picker writes the matching identifier field. What needs the session or the base form's setup
 * waits for FormShow or FormCreate. RegisterOrgBooks makes the three forms known to the form
 * registry.
 */
#include "org/ref_org_books.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "form_ref_grid.h"
#include "fw_errors.h"
#include "org/ref_org.h"
#include "org/ref_org_frames.h"
#include "reference_pickers.h"

TFormOrgBook::TFormOrgBook(QWidget *owner) : TFormBaseCxGrid(owner) {}

// A negative band leaves the column where it stands. The same index is used after the move and by
// callers later on, so the code relies on MoveColumn not renumbering columns.
void SetBookColumnKind(TGridView *grid, int index, TGridColumnKind kind, bool readOnly, const QStringList &items,
                       int band)
{
    // Bands count from zero, so the loop runs until the wanted index exists: band 2 in a grid with
    // one band adds two and stops at a count of 3.
    if (band >= 0) {
        while (grid->BandCount() <= band)
            grid->AddBand(TGridBand());
        grid->MoveColumn(index, band);
    }
    // This is a copy, read after the move so that it reflects the new place; the changes below
    // reach the grid only through UpdateColumn.
    TGridColumn column = grid->Column(index);
    column.Kind = kind;
    column.ReadOnly = readOnly;
    if (kind == TGridColumnKind::Check) {
        column.CheckedValue = 1;
        column.UncheckedValue = 0;
    }
    // Both members of the lookup item get the same text. Items are appended, so a second call for
    // the same column with the same list would double them.
    for (const QString &item : items)
        column.Items << TGridLookupItem{item, item};
    grid->UpdateColumn(index, column);
}

// Each captioned position gets a fresh TGridBand, so an existing band loses its other settings,
// visibility included. Hide a band after this call, not before. Bands beyond the last caption are
// left alone.
void SetBookBands(TGridView *grid, const QStringList &captions)
{
    for (int i = 0; i < captions.size(); ++i) {
        TGridBand band;
        band.Caption = captions.at(i);
        if (i < grid->BandCount())
            grid->SetBand(i, band);
        else
            grid->AddBand(band);
    }
}

int TFormOrgBook::AddColumn(const QString &caption, const QString &field, TGridColumnKind kind, bool readOnly,
                            const QStringList &items, int band)
{
    const int index = AddDesignedColumn(caption, field);
    SetBookColumnKind(Grid(), index, kind, readOnly, items, band);
    return index;
}

// Names in readOnly are matched exactly, case included, and a name missing from fields has no
// effect. Call this before any FieldByName on these fields.
void TFormOrgBook::DeclareFields(const QList<QPair<QString, TFieldType>> &fields, const QStringList &readOnly)
{
    for (const auto &[name, type] : fields) {
        TField *field = ListController().Dataset()->AddField(name, type);
        field->SetReadOnly(readOnly.contains(name));
    }
}

// The column shows a path such as "Parent.Name", while the pick goes into targetField, such as
// "ParentID". The arguments are copied into the handler because it outlives this call.
void TFormOrgBook::PickOnButton(int column, int bookNum, const QString &targetField, const QString &refreshField)
{
    SetGridColumnKind(Grid(), column, TGridColumnKind::Button);
    Grid()->SetColumnReadOnly(column, false, false);
    // Each call connects a handler of its own, and the signal reports clicks of other columns too.
    // With two button columns a click reaches both handlers, and the column test lets one of them
    // go on.
    connect(Grid(), &TGridView::columnButtonClicked, this, [=, this](int clicked, int) {
        if (clicked != column || IsReadOnly())
            return;
        Guarded([&] {
            PickReferenceValue(GetSession(), ListController().GridDataSet(), bookNum, targetField, refreshField, 0,
                               QString(), QString(), false);
        });
    });
}

// --- groups ---

TFormOrgTree::TFormOrgTree(QWidget *owner) : TFormOrgBook(owner)
{
    ListController().SetObjectClass(&TpdOrgTree::Class());
    ListController().SetListClass(&TpdOrgTreeList::Class());
    setWindowTitle(QStringLiteral("Типы организаций"));
    // The order of captions fixes the band numbers used below: 1 for the service columns, 2 for
    // the check boxes.
    SetBookBands(Grid(),
                 {QStringLiteral("Описание "), QStringLiteral("Прочее "), QStringLiteral("Отображать в справочнике")});
    DeclareFields({{QStringLiteral("ID"), TFieldType::Float},
                   {QStringLiteral("Name"), TFieldType::String},
                   {QStringLiteral("Kod"), TFieldType::String},
                   {QStringLiteral("Code"), TFieldType::Integer},
                   {QStringLiteral("UserGroupsId"), TFieldType::Float},
                   {QStringLiteral("UserGroups.Name"), TFieldType::String},
                   {QStringLiteral("ParentID"), TFieldType::Float},
                   {QStringLiteral("Parent.Name"), TFieldType::String},
                   {QStringLiteral("Owner"), TFieldType::String},
                   {QStringLiteral("ChangeTime"), TFieldType::DateTime},
                   {QStringLiteral("SettAccount"), TFieldType::Integer},
                   {QStringLiteral("People"), TFieldType::Integer},
                   {QStringLiteral("Group"), TFieldType::Integer}},
                  {QStringLiteral("ID"), QStringLiteral("UserGroups.Name"), QStringLiteral("Parent.Name"),
                   QStringLiteral("Owner"), QStringLiteral("ChangeTime")});
    ListController().Dataset()->FieldByName(QStringLiteral("Code"))->SetDisplayLabel(QStringLiteral("Код организации"));
    AddColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddColumn(QStringLiteral("Kod"), QStringLiteral("Kod"));
    // The column exists but starts hidden.
    Grid()->SetColumnVisible(AddColumn(QStringLiteral("Code"), QStringLiteral("Code")), false);
    // Shows the access group's name, a read-only field, and stores the choice in UserGroupsId.
    PickOnButton(AddColumn(QStringLiteral("Доступ"), QStringLiteral("UserGroups.Name")), 6060,
                 QStringLiteral("UserGroupsId"));
    // Book 6004 is this form's own GetTreeID: the parent of a group is picked from the groups
    // themselves.
    PickOnButton(AddColumn(QStringLiteral("Включается"), QStringLiteral("Parent.Name")), 6004,
                 QStringLiteral("ParentID"));
    for (const char *field : {"ID", "Owner", "ChangeTime"}) {
        const int column =
            AddColumn(QString::fromLatin1(field), QString::fromLatin1(field), TGridColumnKind::Text, true, {}, 1);
        // AddColumn has no argument for focus, so the column is read back, changed and written
        // again.
        TGridColumn value = Grid()->Column(column);
        value.Focusable = false;
        Grid()->UpdateColumn(column, value);
    }
    // The three check boxes lie over Integer fields, which matches the 1 and 0 they store.
    AddColumn(QStringLiteral("Счета"), QStringLiteral("SettAccount"), TGridColumnKind::Check, false, {}, 2);
    AddColumn(QStringLiteral("Сотрудники"), QStringLiteral("People"), TGridColumnKind::Check, false, {}, 2);
    AddColumn(QStringLiteral("Тип"), QStringLiteral("Group"), TGridColumnKind::Check, false, {}, 2);

    // The organisations of the current group under the grid; until the frame
    // adapters exist the frame is refilled from the current row here.
    m_orgs = new TFrameOrg(this);
    m_orgs->hide();
    // The adapter is created only in FormShow, so a change reported before that is ignored.
    connect(m_orgs, &TFrameOrg::Changed, this, [this] {
        Guarded([this] {
            if (m_orgsAdapter)
                m_orgsAdapter->RefreshDetail();
        });
    });
}

// Defined here because the header only forward-declares TObjectFrameAdapter, and unique_ptr needs
// the complete type to delete it.
TFormOrgTree::~TFormOrgTree() = default;

void TFormOrgTree::FormShow()
{
    TFormOrgBook::FormShow();
    // The form can be shown more than once; later shows keep the first adapter.
    if (m_orgsAdapter)
        return;
    m_orgs->SetSession(GetSession());
    // The frame keeps a list of its own: the group's list goes with the
    // group when the list form reloads.
    m_orgsAdapter =
        TDetailAdapter::Create<TObjectFrameAdapter>(this, false, m_orgs, [this](TFormBaseCxGrid *) -> TPDList * {
            // With no current group the cast gives null: the frame gets an empty identifier and
            // the adapter gets no list.
            auto *node = dynamic_cast<TpdOrgTree *>(ListController().CurrentObject());
            m_orgs->SetTreeID(node ? node->GetID() : TObjectID());
            return node ? TpdOrgList::CreateByTreeId(GetSession(), node->GetID()) : nullptr;
        });
    // A plain pointer for the base form; m_orgsAdapter keeps the ownership.
    DetailAdapter = m_orgsAdapter.get();
}

// Hooks the list's posting to warn about incomplete groups.
class TFormOrgTree::TBehaviour : public TFormBehaviour<TFormOrgTree, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // "Не все поля заполнены." for a group without parent, access group or
    // name; the row is posted all the same.
    void AfterPostRecord() override;
};

std::unique_ptr<TListBehaviour> TFormOrgTree::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormOrgTree::TBehaviour::AfterPostRecord()
{
    auto *node = dynamic_cast<TpdOrgTree *>(List().CurrentObject());
    // One missing value is enough, and several still give a single message.
    if (node && (node->ParentID().isNull() || node->UserGroupsId().isNull() || node->Name().isEmpty()))
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Не все поля заполнены."), TMsgKind::Warning);
}

// --- parameter definitions ---

TFormOrgParams::TFormOrgParams(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdOrgParams::Class(), &TpdOrgParamsList::Class())
{
    setWindowTitle(QStringLiteral("Параметры организаций"));
    // The reference-book form gives the first band and the hidden "Описание"
    // band (identifier, owner, change time); the type and composite bands follow.
    TGridView *grid = Grid();
    // SetBookBands works by position, so the two inherited captions are passed back to keep them
    // while bands 2 and 3 are added. The base form must already have two bands.
    SetBookBands(grid, {grid->Band(0).Caption, grid->Band(1).Caption, QStringLiteral("Настройка типа ввода"),
                        QStringLiteral("Настройка составного параметра")});
    // Hidden after SetBookBands, which has just replaced this band with a fresh one.
    TGridBand description = grid->Band(1);
    description.Visible = false;
    grid->SetBand(1, description);
    // Columns are added in the order of this table.
    const struct {
        const char *caption;
        const char *field;
        TGridColumnKind kind;
        int band;
    } columns[] = {
        {"Наименование русское ", "NameRus", TGridColumnKind::Text, 0},
        {"Признак закрытия параметра ", "FlClose", TGridColumnKind::Check, 0},
        {"Номер для кода", "NumForKod", TGridColumnKind::Number, 0},
        {"Параметр", "Parameter", TGridColumnKind::Memo, 0},
        {"Вес", "OrderNum", TGridColumnKind::Number, 0},
        {"ReadOnly", "FlReadonly", TGridColumnKind::Check, 0},
        {"Тип", "TypeEdit.Name", TGridColumnKind::Lookup, 2},
        {"Настройка", "EditParams", TGridColumnKind::Memo, 2},
        {"Составной", "FlComposite", TGridColumnKind::Check, 3},
        {"Вкл./выкл", "CompositeParams", TGridColumnKind::Memo, 3},
    };
    for (const auto &column : columns) {
        const QString field = QString::fromLatin1(column.field);
        // Only the type column gets drop-down items; the others pass an empty list.
        SetBookColumnKind(grid, AddDesignedColumn(QString::fromUtf8(column.caption), field), column.kind, false,
                          field == QLatin1String("TypeEdit.Name") ? TpdOrgParams::TypeEditNames() : QStringList(),
                          column.band);
        if (field == QLatin1String("EditParams")) {
            // A column of no field: room to try the chosen editor.
            TGridColumn sample;
            sample.Name = QStringLiteral("Sample");
            sample.Caption = QStringLiteral("Образец");
            grid->MoveColumn(grid->AddColumn(sample), 2);
        }
    }
}

// The base FormCreate runs first so that a BeforePost handler it installs is there to be wrapped.
void TFormOrgParams::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    auto inherited = ListController().Dataset()->BeforePost;
    // The earlier handler is held by value and runs first; if it throws, CheckFilled is not
    // reached. The handler returns nothing, so a refusal can reach the dataset only as an
    // exception.
    ListController().Dataset()->BeforePost = [this, inherited](TDataSet *data) {
        if (inherited)
            inherited(data);
        if (auto *params = dynamic_cast<TpdOrgParams *>(ListController().CurrentObject()))
            params->CheckFilled();
    };
}

// --- attachments ---

TFormOrgParamsAndTree::TFormOrgParamsAndTree(QWidget *owner) : TFormOrgBook(owner)
{
    ListController().SetObjectClass(&TpdOrgParamsAndTree::Class());
    ListController().SetListClass(&TpdOrgParamsAndTreeList::Class());
    setWindowTitle(QStringLiteral("Настройка параметров организации"));
    SetBookBands(Grid(), {QStringLiteral("Описание "), QStringLiteral("Прочее ")});
    TGridBand other = Grid()->Band(1);
    other.Visible = false;
    Grid()->SetBand(1, other);
    DeclareFields({{QStringLiteral("ID"), TFieldType::Float},
                   {QStringLiteral("OrgTreeId"), TFieldType::Float},
                   {QStringLiteral("OrgTree.Name"), TFieldType::String},
                   {QStringLiteral("OrgParamsId"), TFieldType::Float},
                   {QStringLiteral("OrgParams.Kod"), TFieldType::String},
                   {QStringLiteral("OrgParams.NameRus"), TFieldType::String},
                   {QStringLiteral("FlOb"), TFieldType::Integer},
                   {QStringLiteral("FlUniq"), TFieldType::Integer},
                   {QStringLiteral("Owner"), TFieldType::String},
                   {QStringLiteral("ChangeTime"), TFieldType::DateTime}},
                  {QStringLiteral("ID"), QStringLiteral("OrgTree.Name"), QStringLiteral("OrgParams.Kod"),
                   QStringLiteral("OrgParams.NameRus"), QStringLiteral("Owner"), QStringLiteral("ChangeTime")});
    // These labels belong to the dataset fields and are set apart from the column captions given
    // below.
    for (const auto &[field, label] :
         {std::pair{"OrgTree.Name", "Тип организации "}, std::pair{"OrgParams.Kod", "Параметр организации (англ)"},
          std::pair{"OrgParams.NameRus", "Параметр организации (рус) "},
          std::pair{"FlOb", "Обязательность заполнения "}, std::pair{"FlUniq", "Унакальность"}})
        ListController().Dataset()->FieldByName(QString::fromLatin1(field))->SetDisplayLabel(QString::fromUtf8(label));
    // Picks from the book of groups, whose GetTreeID is 6004.
    PickOnButton(AddColumn(QStringLiteral("Тип организации "), QStringLiteral("OrgTree.Name")), 6004,
                 QStringLiteral("OrgTreeId"));
    // Picks from the parameter book, 6056. One new OrgParamsId changes what both the code and the
    // Russian name show, so both paths are passed as refreshField, separated by a semicolon.
    PickOnButton(AddColumn(QStringLiteral("Параметр организации (англ)"), QStringLiteral("OrgParams.Kod")), 6056,
                 QStringLiteral("OrgParamsId"), QStringLiteral("OrgParams.NameRus;OrgParams.Kod"));
    // This name follows from the parameter picked in the column before, so it takes neither input
    // nor focus.
    const int name = AddColumn(QStringLiteral("Параметр организации (рус) "), QStringLiteral("OrgParams.NameRus"),
                               TGridColumnKind::Text, true);
    TGridColumn nameColumn = Grid()->Column(name);
    nameColumn.Focusable = false;
    Grid()->UpdateColumn(name, nameColumn);
    AddColumn(QStringLiteral("Обязательность заполнения "), QStringLiteral("FlOb"), TGridColumnKind::Check);
    AddColumn(QStringLiteral("Проверять на уникальность"), QStringLiteral("FlUniq"), TGridColumnKind::Check);
    // These go into band 1, hidden above, so they are in the grid without being shown.
    for (const char *field : {"ID", "Owner", "ChangeTime"})
        AddColumn(QString::fromLatin1(field), QString::fromLatin1(field), TGridColumnKind::Text, true, {}, 1);
}

// The names given here repeat the window titles set in the constructors; change them together.
void RegisterOrgBooks()
{
    RegisterFormClass(TFormOrgTree::Class(), QStringLiteral("Типы организаций"));
    RegisterFormClass(TFormOrgParams::Class(), QStringLiteral("Параметры организаций"));
    RegisterFormClass(TFormOrgParamsAndTree::Class(), QStringLiteral("Настройка параметров организации"));
}
