/*
 * Provides the reference-book windows of the business-process module and makes them known to the
 * program. A list form's constructor names its object and list classes and lays out the columns;
 * where the standard list handling is not enough, CreateBehaviour supplies an object that
 * overrides loading, inserting, editing or the step after posting. An opener can pass a list
 * number and a filter value, which the record states and tasks turn into narrower lists. Mailing
 * settings are edited in a separate dialog on a working copy, and the finance switch is a small
 * window with its own transaction. RegisterFlowRefForms enters the forms and their task-tree nodes
 * from one table, which UnregisterFlowRefForms walks again.
 */
#include "process/flow_ref_forms.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "model/flow_books.h"
#include "document/flow_pd_export.h"
#include "model/flow_pd_mail_export.h"
#include "model/flow_process.h"
#include "model/flow_registry.h"
#include "form_browser_services.h"
#include "form_dialogs.h"
#include "form_operations.h"
#include "form_ref_grid_states.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "nsi/ref_nsi.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "shell_states.h"
#include "shell_users.h"
#include "sql/sql_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

constexpr int UsersBook = 6060;
constexpr int NodesBook = 1002;
// The number under which RefForms lists TFormFlowProgram; the two have to change together, because
// PickProgram opens that book by number.
constexpr int ProgramsBook = 19002;
const QString Package = QStringLiteral("flow_.bpl");

// A field without a column is ignored, so callers need not check the layout first.
void SetColumnKind(TGridView *grid, const QString &field, TGridColumnKind kind)
{
    const int column = grid->FindColumn(field);
    if (column >= 0)
        SetGridColumnKind(grid, column, kind);
}

void SetColumnItems(TGridView *grid, const QString &field, const QList<TGridLookupItem> &items,
                    TGridColumnKind kind = TGridColumnKind::Lookup)
{
    const int column = grid->FindColumn(field);
    if (column < 0)
        return;
    // The column is changed as a copy and written back in one UpdateColumn call, so kind and items
    // change together.
    TGridColumn value = grid->Column(column);
    value.Kind = kind;
    value.Items = items;
    grid->UpdateColumn(column, value);
}

// A small square of a colour: the pictures of the document statuses.
QIcon StatusIcon(const QColor &color)
{
    QPixmap picture(16, 16);
    // A new QPixmap has undefined content, so it is cleared before painting; the margin around the
    // square stays transparent.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setBrush(color);
    painter.setPen(color.darker());
    // With a pen one pixel wide the outline adds a pixel to the given size: the square covers
    // pixels 2 to 13 in both directions and leaves two free on each side of the 16.
    painter.drawRect(2, 2, 11, 11);
    return QIcon(picture);
}

// The three values of a condition list's filter value as whole numbers.
QList<int> FilterNumbers(const QVariant &value)
{
    // Items are read through their text, so numbers and numeric strings are treated alike; text
    // that is not a whole number counts as 0. A value that is not a list gives an empty list here.
    QList<int> numbers;
    for (const QVariant &item : value.toList())
        numbers << item.toString().toInt();
    // Padding lets callers index 0 to 2 without a check: a list of 12 and "1" becomes 12, 1, 0,
    // and a missing filter becomes three zeros.
    while (numbers.size() < 3)
        numbers << 0;
    return numbers;
}

} // namespace

// --- export addresses ---

TFormFlowAddress::TFormFlowAddress(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdFlowAddress::Class(), &TpdFlowAddressList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Адреса"));
    AddColumns({{QStringLiteral("Путь"), QStringLiteral("Adres")},
                {QStringLiteral("ФИО"), QStringLiteral("Fio")},
                {QStringLiteral("Описание"), QStringLiteral("Info")}});
}

QString TFormFlowAddress::GetRevision()
{
    // The marker is added to the base class's revision and the wrapping is then cut from the
    // joined text, so this form contributes "1.1" after whatever the base returned.
    return QString(TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$"))
        .remove(QStringLiteral("Revision:"))
        .remove(QLatin1Char('$'));
}

// --- the mailing list's dialog ---

TFlowMailExportDlg::TFlowMailExportDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Export to e-mail"));
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("PageControl"));
    auto *clientLayout = new QVBoxLayout(ClientArea());
    clientLayout->addWidget(m_pages);

    // Four local helpers build the dialog. This one adds a tab whose widget already has a vertical
    // layout, which group relies on when it calls page->layout().
    auto page = [this](const QString &caption) {
        auto *widget = new QWidget(m_pages);
        new QVBoxLayout(widget);
        m_pages->addTab(widget, caption);
        return widget;
    };
    // Returns the form layout and not the box. The editor helpers get the box back through
    // layout->parentWidget(), so one argument gives them both the parent and the place.
    auto group = [](QWidget *page, const QString &caption, const QString &name) {
        auto *box = new QGroupBox(caption, page);
        box->setObjectName(name);
        auto *layout = new QFormLayout(box);
        page->layout()->addWidget(box);
        return layout;
    };
    // Creates an editor bound to a field of the head dataset and named "ed" plus the field name. A
    // maxLength of 0 leaves the editor's own limit.
    auto edit = [this](QFormLayout *layout, const QString &caption, const QString &field, int maxLength = 0) {
        auto *editor = new TqrbcxDBEdit(layout->parentWidget());
        editor->setObjectName(QStringLiteral("ed") + field);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        if (maxLength > 0)
            editor->setMaxLength(maxLength);
        layout->addRow(caption, editor);
        return editor;
    };
    // The same as edit, for texts of several lines.
    auto memo = [this](QFormLayout *layout, const QString &caption, const QString &field) {
        auto *editor = new TqrbcxDBMemo(layout->parentWidget());
        editor->setObjectName(QStringLiteral("ed") + field);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        layout->addRow(caption, editor);
        return editor;
    };

    QWidget *details = page(QStringLiteral("E-mail details"));
    QFormLayout *message = group(details, QStringLiteral("Message"), QStringLiteral("gbMessage"));
    edit(message, QStringLiteral("Address"), QStringLiteral("Address"));
    edit(message, QStringLiteral("Subject"), QStringLiteral("Subject"));
    memo(message, QStringLiteral("Text Saved"), QStringLiteral("MessageText"));
    memo(message, QStringLiteral("Text Added"), QStringLiteral("MessageTextAdd"));
    m_copy = edit(message, QStringLiteral("Copy"), QStringLiteral("CCAddress"), 250);
    // The label exists only after addRow has made it. It is kept because AfterOpenEditing has to
    // hide it together with its field.
    m_copyLabel = message->labelForField(m_copy);
    auto *confirm = new TqrbcxDBCheckEdit(message->parentWidget());
    confirm->setObjectName(QStringLiteral("cbConfirmReading"));
    confirm->setText(QStringLiteral("Confirmation Reading"));
    confirm->SetDataSource(DatasetHead());
    confirm->SetDataField(QStringLiteral("ConfirmReading"));
    message->addRow(QString(), confirm);
    QFormLayout *attached = group(details, QStringLiteral("Attached export"), QStringLiteral("gbExport"));
    // This list is not bound to the dataset: AfterOpenEditing sets it from the record and
    // ApplyChanges writes it back.
    m_attachment = new QComboBox(attached->parentWidget());
    m_attachment->setObjectName(QStringLiteral("cbTypeExport"));
    m_attachment->addItems(AttachmentNames());
    attached->addRow(QStringLiteral("Save attachment as"), m_attachment);

    QWidget *account = page(QStringLiteral("Account properties"));
    QFormLayout *signature = group(account, QStringLiteral("Message signature"), QStringLiteral("gbSignature"));
    edit(signature, QStringLiteral("From Name"), QStringLiteral("FromName"));
    edit(signature, QStringLiteral("From Address"), QStringLiteral("FromMail"));
    edit(signature, QStringLiteral("Organization"), QStringLiteral("FromCompany"));
    memo(signature, QStringLiteral("Signature"), QStringLiteral("Signature"));
    auto *build = new QPushButton(QStringLiteral("Build"), signature->parentWidget());
    build->setObjectName(QStringLiteral("btBuild"));
    // Guarded wraps the handler, as it does for the other buttons that work with data.
    connect(build, &QPushButton::clicked, this, [this] { Guarded([this] { BuildSignature(); }); });
    signature->addRow(QString(), build);
    QFormLayout *settings = group(account, QStringLiteral("Settings"), QStringLiteral("gbSettings"));
    edit(settings, QStringLiteral("Host"), QStringLiteral("SmtpHost"));
    edit(settings, QStringLiteral("Port"), QStringLiteral("SmtpPort"));
    edit(settings, QStringLiteral("Login"), QStringLiteral("Login"));
    // The password is never shown in the clear.
    edit(settings, QStringLiteral("Password"), QStringLiteral("Password"))->setEchoMode(QLineEdit::Password);
    edit(settings, QStringLiteral("Time out"), QStringLiteral("TimeOut"));
    auto *user = new TqrbcxDBButtonEdit(settings->parentWidget());
    user->setObjectName(QStringLiteral("edUserGroup"));
    user->SetDataSource(DatasetHead());
    // The editor shows the group's name while the picker below stores its identifier in
    // UserGroupID; the name is the text that goes with it.
    user->SetDataField(QStringLiteral("UserGroup.Name"));
    connect(user->Buttons().first(), &QAction::triggered, this, [this] {
        Guarded([this] {
            PickReferenceValueByKey(GetSession(), DatasetHead(), UsersBook, QStringLiteral("ID"),
                                    QStringLiteral("UserGroupID"), QStringLiteral("UserGroup.Name"), 0, QString(),
                                    QString(), false);
        });
    });
    settings->addRow(QStringLiteral("User/Group"), user);
}

// The position in this list is the number stored as the export type: 0 PDF, 1 Excel, 2 Word, 3
// Jpeg. Reordering the names would change the meaning of stored records; a new type belongs at the
// end.
QStringList TFlowMailExportDlg::AttachmentNames()
{
    return {QStringLiteral("PDF файл"), QStringLiteral("Excel файл"), QStringLiteral("Word файл"),
            QStringLiteral("Jpeg файл")};
}

TpdFlowMailExport *TFlowMailExportDlg::Mail() const
{
    // Null when no working copy is open or when it is of another class; the callers below test for
    // that.
    return dynamic_cast<TpdFlowMailExport *>(WorkingCopy());
}

void TFlowMailExportDlg::AfterOpenEditing()
{
    TFormBaseDB::AfterOpenEditing();
    // Outside view mode the record counts as modified from the start. A new choice in the
    // attachment list does not pass through the dataset, so it does not have to wait for another
    // edit to be noticed.
    if (GetEditMode() != emView && WorkingCopy()) {
        WorkingCopy()->SetModified(true);
        MarkModified();
    }
    IBrowserServices *services = BrowserServices();
    // The copy address is shown to administrators and to administrators of the tree node the
    // dialog was opened from. Without browser services or a node the second test fails quietly.
    const bool copyShown = IsAdministrator() || (services && TreeNode() && services->IsTreeNodeAdmin(TreeNode()));
    // Hiding affects the display alone; the field stays bound and keeps its stored value.
    m_copy->setVisible(copyShown);
    if (m_copyLabel)
        m_copyLabel->setVisible(copyShown);
    // The list starts at the type the setting holds: confirming without a
    // look at it keeps the setting's type.
    const int type = Mail() ? Mail()->TypeExport() : 0;
    // A stored number outside the list falls back to the first entry: with four names, 2 selects
    // Word, while 7 or -1 selects PDF.
    m_attachment->setCurrentIndex(type >= 0 && type < m_attachment->count() ? type : 0);
}

// Has two endings, chosen by the class of the parameters. Ordinary settings are stored by the base
// class; a single letter is copied into the caller's object and its dataset edit is dropped.
bool TFlowMailExportDlg::ApplyChanges()
{
    // Written before the branch, so that both endings carry the chosen type.
    if (TpdFlowMailExport *mail = Mail())
        mail->SetTypeExport(m_attachment->currentIndex());
    if (!dynamic_cast<TParamsMailLetter *>(Params()))
        return TFormBaseDB::ApplyChanges();
    // One letter: the edits (written straight into the working copy) go to
    // the caller's object; posting would store them in the list's row.
    if (EditParams()->EditObject && WorkingCopy())
        EditParams()->EditObject->CopyFrom(WorkingCopy(), false, false);
    // Cancel follows the copy: the caller's object already has the edited values, whatever
    // cancelling does to the working copy. Returning true still reports success to the dialog.
    if (DatasetHead()->IsEditing())
        DatasetHead()->Cancel();
    return true;
}

// Replaces the whole signature with one built from the sender fields. Empty fields add no line:
// with name "Office", company "Plant" and no mail the result is the dashes, the greeting, "
// Office" and "  Plant".
void TFlowMailExportDlg::BuildSignature()
{
    TpdFlowMailExport *mail = Mail();
    if (!mail)
        return;
    // The greeting's first letter is the Latin C, as the letters always had it.
    QStringList lines{QStringLiteral("---------"), QStringLiteral("C уважением,")};
    if (!mail->FromName().isEmpty())
        lines << QStringLiteral("  ") + mail->FromName();
    if (!mail->FromMail().isEmpty())
        lines << QStringLiteral("  mailto: ") + mail->FromMail();
    if (!mail->FromCompany().isEmpty())
        lines << QStringLiteral("  ") + mail->FromCompany();
    // The dataset has to be in edit before the field is assigned. Writing through the field, and
    // not into the object, keeps the bound memo in step with the new text.
    DatasetHead()->Edit();
    DatasetHead()->FieldByName(QStringLiteral("Signature"))->SetAsString(lines.join(QStringLiteral("\r\n")));
    MarkModified();
}

// --- the mailing lists ---

TFlowMailExport::TFlowMailExport(QWidget *owner) : TFormBaseCxGrid(owner)
{
    // The controller needs both classes: one describes a row, the other loads the collection. The
    // dotted group name is a field of a linked object and is therefore declared explicitly.
    ListController().SetObjectClass(&TpdFlowMailExport::Class());
    ListController().SetListClass(&TpdFlowMailExportList::Class());
    setWindowTitle(QStringLiteral("Список адресов"));
    DeclareListFields(ListController().Dataset(), &TpdFlowMailExport::staticMetaObject,
                      {QStringLiteral("UserGroup.Name")});
    AddDesignedColumn(QStringLiteral("Адрес"), QStringLiteral("Address"));
    AddDesignedColumn(QStringLiteral("Группа"), QStringLiteral("UserGroup.Name"));
    // These columns use the field name itself as their caption.
    for (const char *field :
         {"SmtpHost", "SmtpPort", "Subject", "ShowExportDialog", "FromMail", "FromName", "FromCompany", "Login",
          "UseIniFile", "LogFile", "TimeOut", "ConfirmReading", "ID", "Owner", "ChangeTime"})
        AddDesignedColumn(QString::fromLatin1(field), QString::fromLatin1(field));
    // On an empty list there is no current object, and viewing does nothing.
    OnViewRecord = [this] {
        if (ListController().CurrentObject())
            Operations()->ViewRecord();
    };
}

TFlowMailExport::~TFlowMailExport() = default;

// Viewing, editing and inserting all get their operations object here, so they share the dialog
// class and the object class.
TOperationsDlg *TFlowMailExport::Operations()
{
    TOperationsDlg *operations = ListOperations(m_operations, this, TFlowMailExportDlg::Class());
    operations->ObjectClass = &TpdFlowMailExport::Class();
    return operations;
}

// Sends edit and insert commands of the list to the mailing dialog through the form's Operations.
class TFlowMailExport::TBehaviour : public TFormBehaviour<TFlowMailExport, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    void EditRecord() override;
    void InsertRecord(bool copy) override;
};

// The behaviour is tied to this form, which it reaches through Owner().
std::unique_ptr<TListBehaviour> TFlowMailExport::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFlowMailExport::TBehaviour::EditRecord()
{
    ListEditCommand(&Owner(), Owner().Operations());
}

void TFlowMailExport::TBehaviour::InsertRecord(bool copy)
{
    // The copy flag is passed on, so inserting a new record and duplicating the current one take
    // the same path.
    ListInsertCommand(&Owner(), Owner().Operations(), copy);
}

// --- record states ---

TFormFlowCondition::TFormFlowCondition(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdCondition::Class());
    ListController().SetListClass(&TpdConditionList::Class());
    setWindowTitle(QStringLiteral("Состояния"));
    // Both ValueIndex paths have to be declared here, because the loop below looks the fields up
    // and uses them without a null test.
    DeclareListFields(ListController().Dataset(), &TpdCondition::staticMetaObject,
                      {QStringLiteral("TypeCondition.ValueIndex"), QStringLiteral("TypeObject.ValueIndex")});
    // The kinds are chosen in the grid.
    for (const char *path : {"TypeCondition.ValueIndex", "TypeObject.ValueIndex"})
        ListController().Dataset()->FindField(QString::fromLatin1(path))->SetReadOnly(false);
    TGridView *grid = Grid();
    // Adds just the bands that are missing, so bands the base class may have made are reused and
    // then get their captions below.
    while (grid->BandCount() < 3)
        grid->AddBand(TGridBand{});
    const char *bands[] = {"Состояния", "Настройка", "Прочее"};
    for (int i = 0; i < 3; ++i) {
        TGridBand band = grid->Band(i);
        band.Caption = QString::fromUtf8(bands[i]);
        grid->SetBand(i, band);
    }
    // The number is the band a column is placed in. The captions present IsCanDel and IsCanOpen as
    // bans on deleting and opening, so a tick reads as a prohibition although the field names
    // suggest permission.
    const struct
    {
        const char *caption, *field;
        int band;
    } columns[] = {
        {"Название", "Name", 0},
        {"Иконка", "IconIndex", 0},
        {"Узел", "TreeNum", 1},
        {"Код", "Code", 1},
        {"Тип", "TypeCondition.ValueIndex", 1},
        {"Тип объекта", "TypeObject.ValueIndex", 1},
        {"Авто", "IsAuto", 1},
        {"Блок.", "IsBlocked", 1},
        {"Запрет на удаление", "IsCanDel", 1},
        {"Запрет на открытие", "IsCanOpen", 1},
        {"Админ узла", "IsTreeAdmin", 1},
        {"ID", "ID", 2},
        {"Владелец", "Owner", 2},
        {"Время изменения", "ChangeTime", 2},
    };
    for (const auto &def : columns) {
        const QString field = QString::fromLatin1(def.field);
        // Adding the column gives its index, and moving it into a band can change that index. This
        // is why the column is looked up again by field before it is altered.
        grid->MoveColumn(AddDesignedColumn(QString::fromUtf8(def.caption), field), def.band);
        const int placed = grid->FindColumn(field);
        TGridColumn value = grid->Column(placed);
        // Columns stay where they were put, which keeps them in their band and keeps the captured
        // index of the node button meaningful.
        value.Movable = false;
        grid->UpdateColumn(placed, value);
    }
    for (const char *flag : {"IsAuto", "IsBlocked", "IsCanDel", "IsCanOpen", "IsTreeAdmin"})
        SetColumnKind(grid, QString::fromLatin1(flag), TGridColumnKind::Check);
    // The number may still be typed; the button offers the numbered nodes.
    const int node = grid->FindColumn(QStringLiteral("TreeNum"));
    SetGridColumnKind(grid, node, TGridColumnKind::Button);
    // The index is taken after the last column was placed. A column inserted or moved later would
    // make the comparison miss the button, so new columns have to be added above this point.
    connect(grid, &TGridView::columnButtonClicked, this, [this, node](int clicked, int) {
        // A picker opened by list number is view-only and read-only, and then the button must not
        // change a row.
        if (clicked == node && !IsReadOnly() && !ListController().ViewOnly)
            Guarded([this] { PickNode(); });
    });
}

// The state refers to its node by number, so the picker takes the node's Num and not its
// identifier.
void TFormFlowCondition::PickNode()
{
    PickReferenceValueByKey(GetSession(), ListController().GridDataSet(), NodesBook, QStringLiteral("Num"),
                            QStringLiteral("TreeNum"), QString(), 0, QString(), QString(), true);
}

// Adapts the list of states in three places: which rows are loaded, what a new row starts with,
// and what happens once a row is stored.
class TFormFlowCondition::TBehaviour : public TFormBehaviour<TFormFlowCondition, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // Lists 1 to 4 by the opener's filter value.
    TPDList *CreateNumberedList() override;
    // A new row belongs to the node of the row that was current.
    void InsertRecord(bool copy) override;
    // A row posted without a code takes its identifier.
    void AfterPostRecord() override;
};

std::unique_ptr<TListBehaviour> TFormFlowCondition::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// The list number decides both the query and how the filter is read. Lists 1 and 3 take three
// values, list 2 a node number alone or at the head of a list, and list 4 a node number. Other
// numbers are left to the base class.
TPDList *TFormFlowCondition::TBehaviour::CreateNumberedList()
{
    const TParamsCxGrid *params = List().Params();
    // Without parameters the filter is an invalid variant, which the conversions below turn into
    // zeros.
    const QVariant filter = params ? params->FilterValue : QVariant();
    TDMSession *session = List().Session();
    switch (List().ListNumber) {
    case 1:
    case 2: {
        auto *list = TFWObject::Create<TpdConditionList>(session);
        // Holds the new list while the query runs, so an exception in OpenSelect or LoadItems does
        // not leak it. release() gives it to the caller on the way out.
        TFWPtr<TpdConditionList> owned(list);
        auto *mapper = dynamic_cast<TSQLObjectBase *>(list->GetDMInterface(&TpdCondition::Class()));
        // If the session offers no SQL mapper for the class, the caller still gets a list, just an
        // empty one.
        if (!mapper)
            return owned.release();
        if (List().ListNumber == 1) {
            // The order is node, automatic flag, object type. The filter 15, 0, 2 selects the
            // states of node 15 that are not automatic and have object type 2. coalesce makes rows
            // with an empty flag or type match 0.
            const QList<int> values = FilterNumbers(filter);
            OpenSelect(mapper,
                       mapper->GetSelectAllSQL() +
                           QStringLiteral(" where tree_num = :tree_num and coalesce(is_auto, 0) = :is_auto"
                                          " and coalesce(type_object, 0) = :type_object order by flow_condition_id"),
                       {{QStringLiteral("tree_num"), values[0]},
                        {QStringLiteral("is_auto"), values[1]},
                        {QStringLiteral("type_object"), values[2]}});
        } else {
            // Openers may pass the bare number or a list that starts with it: 15 and the list 15,
            // 1 both select node 15.
            const QVariant node = filter.typeId() == QMetaType::QVariantList ? filter.toList().value(0) : filter;
            OpenSelect(mapper,
                       mapper->GetSelectAllSQL() +
                           QStringLiteral(" where tree_num = :tree_num order by flow_condition_id"),
                       {{QStringLiteral("tree_num"), node.toString().toInt()}});
        }
        list->LoadItems(&TpdCondition::Class(), mapper);
        return owned.release();
    }
    case 3: {
        // The three values have another order than in list 1: object type, automatic flag, node
        // administrator. They are matched by position with the names passed below, so the two
        // lists must be kept in the same order.
        const QList<int> values = FilterNumbers(filter);
        return TPDList::CreateBySQLFile<TpdConditionList>(
            session, &TpdCondition::Class(), QVariantList{values[0], values[1], values[2]},
            QStringList{QStringLiteral("TypeObject"), QStringLiteral("IsAuto"), QStringLiteral("IsTreeAdmin")},
            QStringLiteral("CreateForNsi"));
    }
    case 4:
        // Takes a bare node number: a filter given as a list has no text form and would be read as
        // 0.
        return TPDList::CreateBySQLFile<TpdConditionList>(session, &TpdCondition::Class(), filter.toString().toInt(),
                                                          QStringLiteral("TreeNum"),
                                                          QStringLiteral("CreateByTreeNumAll"));
    default: return TListBehaviour::CreateNumberedList();
    }
}

void TFormFlowCondition::TBehaviour::InsertRecord(bool copy)
{
    auto *current = dynamic_cast<TpdCondition *>(List().CurrentObject());
    // Read before the base class inserts, because afterwards the current object is the new row.
    const int treeNum = current ? current->TreeNum() : 0;
    TListBehaviour::InsertRecord(copy);
    TDataSet *data = List().GridDataSet();
    // The number is set only if there was a current row and the insert really began; if the base
    // class opened none, the row in view is left untouched. Inserting while on a state of node 15
    // gives the new row node 15.
    if (current && data && data->State() == TDataSetState::Insert)
        data->FieldByName(QStringLiteral("TreeNum"))->SetAsVariant(treeNum);
}

// Runs after the base handling of a stored row. A code typed by the user is kept; an empty one
// becomes the identifier as text, so a state with ID 57 gets the code "57".
void TFormFlowCondition::TBehaviour::AfterPostRecord()
{
    TListBehaviour::AfterPostRecord();
    auto *condition = dynamic_cast<TpdCondition *>(List().CurrentObject());
    // Without an identifier there is nothing to derive the code from, so such a row is left as it
    // is.
    if (!condition || !condition->Code().isEmpty() || !condition->HasID())
        return;
    condition->SetCode(QString::number(condition->GetID().toInt()));
    // Saves the object directly and not by a second dataset post, which would bring the control
    // flow back into this method.
    condition->Save();
    // The row reads the object: the views only need to show it again.
    List().Dataset()->DisableControls();
    List().Dataset()->EnableControls();
}

// Fills the drop-downs and pictures, then sets up the window for one of its two uses: maintaining
// the states, or picking one when a list number was given.
void TFormFlowCondition::FormShow()
{
    TFormBaseCxGrid::FormShow();
    TGridView *grid = Grid();
    QList<TGridLookupItem> kinds;
    const QStringList kindNames = TpdCondition::TypeConditionNames();
    for (int i = 0; i < kindNames.size(); ++i)
        kinds << TGridLookupItem{i, i == 0 ? QString() : kindNames.at(i), -1};
    SetColumnItems(grid, QStringLiteral("TypeCondition.ValueIndex"), kinds);
    QList<TGridLookupItem> objects;
    const QStringList objectNames = TpdCondition::TypeObjectNames();
    for (int i = 0; i < objectNames.size(); ++i)
        objects << TGridLookupItem{i, objectNames.at(i), -1};
    SetColumnItems(grid, QStringLiteral("TypeObject.ValueIndex"), objects);
    // The item for -1 is a blank choice for a state without an icon. It is there even when no
    // source of pictures is available.
    QList<TGridLookupItem> icons{TGridLookupItem{-1, QString(), -1}};
    if (IRecordStates *states = RecordStates()) {
        const QList<QIcon> images = states->Images(GetSession());
        // The grid's pictures and the items come from the same list, so item i shows picture i;
        // changing one without the other would shift the icons.
        grid->SetImages(images);
        for (int i = 0; i < images.size(); ++i)
            icons << TGridLookupItem{i, QString(), i};
    }
    SetColumnItems(grid, QStringLiteral("IconIndex"), icons, TGridColumnKind::Image);

    // Opened with a list number the form picks a node's states: the setting
    // bands are of no use there, and nothing is changed.
    const bool picker = ListController().ListNumber != 0;
    // Starts at 1: the first band with the name and icon stays visible in both uses, and the other
    // two appear only for maintenance.
    for (int band = 1; band < 3 && band < grid->BandCount(); ++band) {
        TGridBand value = grid->Band(band);
        value.Visible = !picker;
        grid->SetBand(band, value);
    }
    grid->SetShowBands(!picker);
    if (picker) {
        // The three settings cover the list, the form and the grid. The node button in the
        // constructor tests the first two by itself.
        SetViewOnly(true);
        SetReadOnly(true);
        SetCxGridReadOnly(true);
    }
}

// --- the finance setting ---

TFormFlowConstants::TFormFlowConstants(QWidget *owner) : TFormBaseFMdi(owner)
{
    setWindowTitle(QStringLiteral("Настройка бизнес-процессов"));
    auto *layout = new QVBoxLayout(this);
    m_finance = new QCheckBox(QStringLiteral("Использование финансов в бизнес процесах"), this);
    m_finance->setObjectName(QStringLiteral("cbIsFinProcessIn"));
    layout->addWidget(m_finance);
    layout->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_save = new QPushButton(QStringLiteral("Сохранить"), this);
    m_save->setObjectName(QStringLiteral("BtnSave"));
    m_exit = new QPushButton(QStringLiteral("Выход"), this);
    m_exit->setObjectName(QStringLiteral("BtnExit"));
    buttons->addWidget(m_save);
    buttons->addWidget(m_exit);
    layout->addLayout(buttons);
    // Qt emits clicked for a user's action and not for setChecked, so loading the stored value in
    // FormCreate does not count as a change.
    connect(m_finance, &QCheckBox::clicked, this, [this] {
        m_changed = true;
        m_save->setEnabled(true);
    });
    // An exception while saving is handled by Guarded, and the window stays open.
    connect(m_save, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
    connect(m_exit, &QPushButton::clicked, this, [this] { close(); });
}

TDMSession *TFormFlowConstants::Session() const
{
    return RequireSession(FormSession());
}

void TFormFlowConstants::FormCreate()
{
    TFormBaseFMdi::FormCreate();
    // Reads the stored switch once, when the form is created; showing the form again does not
    // reload it.
    m_finance->setChecked(IsFinProcessIn(Session()));
    m_changed = false;
}

void TFormFlowConstants::FormShow()
{
    TFormBaseFMdi::FormShow();
    // Saving becomes possible with the first click on the check box.
    m_save->setEnabled(false);
    m_changed = false;
    bool member = false;
    // A session without a user counts as not being a member, so the switch is locked in that case
    // too.
    if (TpdUserGroup *user = SessionUser()) {
        // A temporary group object that is given nothing but the administrators' identifier,
        // enough for the membership question. TFWPtr releases it at the end of the block.
        TFWPtr<TpdUserGroup> group(TFWObject::Create<TpdUserGroup>(Session()));
        group->SetID(TObjectID::fromInt(AdministratorsGroupID));
        member = user->IsMemberOf(group.get());
    }
    // Other users see the setting but cannot change it. Because Save is enabled by a click on the
    // check box, locking the box keeps that button disabled as well.
    if (!member) {
        m_finance->setEnabled(false);
        QPalette palette = m_finance->palette();
        palette.setColor(QPalette::Base, QColor(Qt::lightGray));
        palette.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1));
        m_finance->setPalette(palette);
        // Without automatic filling the check box would not paint the changed window colour behind
        // itself.
        m_finance->setAutoFillBackground(true);
    }
}

// Writes the switch inside one transaction. It is called by the Save button and by done when the
// user agrees to save on leaving.
void TFormFlowConstants::SaveClick()
{
    TDMSession *session = Session();
    TTransactionGuard transaction(session);
    SetIsFinProcessIn(session, m_finance->isChecked());
    m_save->setEnabled(false);
    // Committed only when something was changed; otherwise the guard goes out of scope without a
    // commit.
    if (m_changed)
        transaction.Commit();
    // Cleared after the commit, so an exception above leaves the mark set and done still asks
    // about the change.
    m_changed = false;
}

// The last stop before the window closes. Returning without the base call keeps it open, and this
// happens when the user cancels or saving fails.
void TFormFlowConstants::done(int result)
{
    if (m_changed) {
        const int answer =
            FormAsk(QStringLiteral("Сообщение"), QStringLiteral("Документ был изменён.\r\nСохранить изменения?"),
                    TMsgKind::Confirmation, mbYes | mbNo | mbCancel);
        // A question closed without an answer is treated like Cancel, so the change is not lost by
        // accident.
        if (answer == mrCancel || answer == mrNone)
            return;
        TDMSession *session = Session();
        if (answer == mrYes) {
            // Guarded gives false when SaveClick did not complete; the user then stays in the form
            // with the change still marked.
            if (!Guarded([this] { SaveClick(); }))
                return;
        } else if (session) {
            // Not saved: the change is dropped. A saved one was committed by
            // SaveClick.
            TTransactionGuard dropped(session);
        }
        // Cleared before the base class ends the form, so another call of done does not ask the
        // same question again.
        m_changed = false;
    }
    TFormBaseFMdi::done(result);
}

// --- document statuses ---

TFormFlowProcessStatus::TFormFlowProcessStatus(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdProcessStatus::Class());
    ListController().SetListClass(&TpdProcessStatusList::Class());
    setWindowTitle(QStringLiteral("Статусы документов"));
    TGridView *grid = Grid();
    // The identifier itself is the status, so this column is bound to ID and shows a picture with
    // text for it.
    const int status = AddDesignedColumn(QStringLiteral("Ст."), QStringLiteral("ID"));
    QList<TGridLookupItem> items;
    const QStringList names = StatusNames();
    for (int i = 0; i < names.size(); ++i)
        items << TGridLookupItem{i + 1, names.at(i), i + 1};
    TGridColumn column = grid->Column(status);
    // ID is bound to two columns of this grid, so they get distinct names: "Status" here and
    // "IDHidden" for the hidden one.
    column.Name = QStringLiteral("Status");
    column.Kind = TGridColumnKind::Image;
    column.Items = items;
    grid->UpdateColumn(status, column);
    for (const char *field : {"Name", "ID"}) {
        const int hidden = AddDesignedColumn(QString::fromLatin1(field), QString::fromLatin1(field));
        TGridColumn value = grid->Column(hidden);
        value.Name = QString::fromLatin1(field) + QStringLiteral("Hidden");
        // Name and ID stay in the grid as plain columns without being shown.
        value.Visible = false;
        grid->UpdateColumn(hidden, value);
    }
    // Seven colours for six statuses: position 0 belongs to no status, which lets the picture
    // index equal the ID. A new status needs a name at the end of StatusNames and a colour at the
    // end of this list.
    const QColor colors[] = {Qt::white,
                             QColor(0xF0, 0xC0, 0x30),
                             QColor(0x30, 0xA0, 0x30),
                             QColor(0x40, 0x80, 0xE0),
                             QColor(0x20, 0x40, 0xA0),
                             QColor(0x90, 0x50, 0xC0),
                             QColor(0x10, 0x70, 0x10)};
    QList<QIcon> images;
    for (const QColor &color : colors)
        images << StatusIcon(color);
    grid->SetImages(images);
}

// The order is significant, since the position plus one is the status identifier.
QStringList TFormFlowProcessStatus::StatusNames()
{
    return {QStringLiteral("В обработке"),   QStringLiteral("Обработан"),    QStringLiteral("В очереди на экспорт"),
            QStringLiteral("Экспортирован"), QStringLiteral("Импортирован"), QStringLiteral("Проведен")};
}

// --- programs and tasks ---

TFormFlowProgram::TFormFlowProgram(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdFlowProgram::Class(), &TpdFlowProgramList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Программы (корвел2, корвел3) "));
    // Pairs of caption and field name; the base class creates the columns and works with the two
    // classes given to it above.
    AddColumns({{QStringLiteral("Наименование"), QStringLiteral("Name")},
                {QStringLiteral("Версия"), QStringLiteral("Ver")},
                {QStringLiteral("Сокращение"), QStringLiteral("ShortName")}});
}

TFormTask::TFormTask(QWidget *owner) : TFormBaseCxGridNSI(owner, &TpdTask::Class(), &TpdTaskList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Задачи "));
    // The program's name and code belong to a linked object, so their paths are declared before
    // columns are bound to them.
    DeclareListFields(ListController().Dataset(), &TpdTask::staticMetaObject,
                      {QStringLiteral("FlowProgram.Name"), QStringLiteral("FlowProgram.Kod")});
    TGridView *grid = Grid();
    const int program = AddDesignedColumn(QStringLiteral("Программа"), QStringLiteral("FlowProgram.Name"));
    SetGridColumnKind(grid, program, TGridColumnKind::Button);
    // The click is compared with the index of the program column, and a read-only form ignores it.
    connect(grid, &TGridView::columnButtonClicked, this, [this, program](int clicked, int) {
        if (clicked == program && !IsReadOnly())
            Guarded([this] { PickProgram(); });
    });
    // The code comes from the chosen program and changes together with it, so it cannot be typed
    // here.
    grid->SetColumnReadOnly(AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("FlowProgram.Kod")), true);
    AddColumns({{QStringLiteral("Наименование"), QStringLiteral("Name")},
                {QStringLiteral("Краткое наим."), QStringLiteral("ShortName")}});
    SetGridColumnKind(grid, AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("Info")),
                      TGridColumnKind::Memo);
}

// Extends the behaviour of the reference-book base and not the plain list one, so what that base
// adds stays in force.
class TFormTask::TBehaviour : public TFormBehaviour<TFormTask, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // 1: the tasks of the employee contact of the filter value.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormTask::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormTask::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber == 1) {
        const QVariant value = Owner().FilterValue();
        // The contact may come as an identifier object or as plain text. The exact type test sends
        // a value that is merely convertible, such as the string "42", through StrToID instead of
        // a general conversion.
        const TObjectID contact = value.canConvert<TObjectID>() && value.typeId() == qMetaTypeId<TObjectID>()
                                      ? value.value<TObjectID>()
                                      : StrToID(value.toString());
        return TpdTaskList::CreateByContact(List().Session(), contact);
    }
    // List numbers other than 1 keep the standard loading.
    return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
}

// Stores the program's identifier in the task and fills both shown texts, name and code, from the
// same choice; leaving one out of the list would let the two columns disagree until a reload.
void TFormTask::PickProgram()
{
    PickReferenceValue(GetSession(), ListController().GridDataSet(), ProgramsBook, QStringLiteral("FlowProgramId"),
                       QStringLiteral("FlowProgram.Name;FlowProgram.Kod"), 0, QString(), QString(), true);
}

// --- process types ---

TFormFlowType::TFormFlowType(QWidget *owner) : TFormBaseEQGrid(owner)
{
    // Needs no behaviour of its own: the two classes and three columns are enough for the base
    // grid form.
    ListController().SetObjectClass(&TpdFlowType::Class());
    ListController().SetListClass(&TpdFlowTypeList::Class());
    setWindowTitle(QStringLiteral("Тип бизнес-процесса"));
    AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddDesignedColumn(QStringLiteral("Полное наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Краткое наименование"), QStringLiteral("ShortName"));
}

// --- registration ---

namespace {

// One row of the registration table. Caption goes to the form registry and may be empty, while
// NodeName is the text passed on for the task tree.
struct TRefForm
{
    const TFormClass *FormClass;
    const char *Caption;  // in the form registry
    const char *NodeName; // of the task-tree node
    // The number by which other code opens the book, for example 1030 for the record states; it
    // has to be unique within the table.
    int Num;
};

// Both registration functions walk this table, so a form added here is registered, given a tree
// node and unregistered without further code.
const TRefForm RefForms[] = {
    {&TFormFlowAddress::Class(), "", "Адреса", 1005},
    {&TFlowMailExport::Class(), "Адреса для рассылки", "Адреса для рассылки", 1033},
    {&TFormFlowCondition::Class(), "", "Состояния", 1030},
    {&TFormFlowConstants::Class(), "", "Настройка бизнес-процессов", 1009},
    {&TFormFlowProcessStatus::Class(), "Статусы документов", "Статусы документов", 1034},
    {&TFormFlowProgram::Class(), "", "Программы", 19002},
    {&TFormTask::Class(), "", "Задачи", 19003},
    {&TFormFlowType::Class(), "", "Тип бизнес-процесса", 1001},
};

} // namespace

// Can be called again without registering a form class or the dialog twice, since both are looked
// up first. The node statements are gathered for the whole table regardless, so the script has the
// same content on each call.
void RegisterFlowRefForms()
{
    QString nodes;
    for (const TRefForm &form : RefForms) {
        if (!FindFormClass(form.FormClass->ClassName()))
            RegisterFormClass(*form.FormClass, QString::fromUtf8(form.Caption));
        // The form's number is passed negated as well as plain: the address book goes in as -1005
        // and 1005. The class name ties the node to the form registered just above.
        nodes += TreeNodeInsertSQL(-form.Num, AdministrationFolderID, QString::fromUtf8(form.NodeName), Package,
                                   form.FormClass->ClassName(), form.Num, form.Num);
    }
    // The mailing dialog has a registry of its own and no tree node, so it is handled outside the
    // table.
    if (!FindDialogForm(TFlowMailExportDlg::Class().ClassName(), true))
        RegisterDialogForm(TFlowMailExportDlg::Class(), QStringLiteral("Адреса для рассылки"));
    // Registered once after the loop, when the statements of the whole table have been joined.
    RegisterSchemaScript(QStringLiteral("flow_forms.refs"), 462, nodes);
}

// Removes the form classes and the dialog if they are present, so it may run without a preceding
// registration. The schema script is not touched here.
void UnregisterFlowRefForms()
{
    for (const TRefForm &form : RefForms)
        if (FindFormClass(form.FormClass->ClassName()))
            UnRegisterFormClass(*form.FormClass);
    if (FindDialogForm(TFlowMailExportDlg::Class().ClassName(), true))
        UnregisterDialogForm(TFlowMailExportDlg::Class());
}
