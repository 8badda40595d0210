/*
 * Shows the journal of demands, edits one demand in a dialog and supplies the script with the data
 * both need. The journal gives its columns and a default list narrowed by the tree node's
 * condition. In the dialog the editors are bound to the head dataset, while the three drop-downs
 * are filled by hand and write the chosen id back, and names typed into pickers go through
 * ReferenceTyped. The constructor builds the editors; OpenEditing then rearranges them once and
 * refills what depends on the demand, and FormShow builds the lines' columns again.
 * RegisterDlkDemandForms registers the classes, captions and script.
 */
#include "desk_forms/dlk_demand_forms.h"

#include "db/db_schema.h"
#include "desk/dlk_desk.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "model/flow_process.h"
#include "moneydoc/fin_money_doc_tree.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "shell_states.h"
#include "staff/ref_employes.h"
#include "sql/sql_file_list.h"
#include "support_schema.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>

namespace {

// Used for the window title, the form's registration and the name of the tree node, so the three
// stay alike.
const QString DemandsCaption = QStringLiteral("Заявки");
const QString DemandCaption = QStringLiteral("Заявка");
// The id goes into the process script and, as text, into the constant that names the process, so
// both must come from this one value.
constexpr qint64 DemandProcessID = -1900501;

} // namespace

// --- the journal ---

TFormDlkDemandDoc::TFormDlkDemandDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(DemandsCaption);
    ListController().SetObjectClass(&TpdDlkDemandDoc::Class());
    ListController().SetListClass(&TpdDlkDemandDocList::Class());
    // The captions are Cyrillic and are decoded as UTF-8; the field names are plain Latin. A
    // dotted name such as "Org.Name" is a path through a referenced object, not a field of the
    // demand itself.
    for (const auto &[caption, field] : {std::pair{"№", "Num"},
                                         {"Дата", "Dat"},
                                         {"Организация", "Org.Name"},
                                         {"Подразделение", "DlkClientPdr.Name"},
                                         {"Сотрудник", "DlkClientEmployes.FioUser"},
                                         {"Задача", "Task.Name"},
                                         {"Текст заявки", "DBody"},
                                         {"План, ч", "ManHoursPlan"},
                                         {"Факт, ч", "ManHoursFact"},
                                         {"Владелец", "Owner"},
                                         {"Изменен", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
}

// The journal shows the demands dated in the working period.
class TFormDlkDemandDoc::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    using TFormFlowcxDoc::TBehaviour::TBehaviour;

    // Turns whatever the node supplies into a condition that can stand alone, then makes the list
    // of demands from it.
    TPDList *CreateDefaultList() override
    {
        // The node's part may come alone, starting with its " and ".
        QString condition = WhereCondition().trimmed();
        // "0=0" is a condition that holds for every row. An empty condition becomes "0=0", and
        // "and a = 5" becomes "0=0 and a = 5"; a text with no leading "and " is passed on as it
        // is. The trimming above matters, because a leading blank would hide the "and " from
        // startsWith.
        if (condition.isEmpty())
            condition = QStringLiteral("0=0");
        else if (condition.startsWith(QStringLiteral("and "), Qt::CaseInsensitive))
            condition.prepend(QStringLiteral("0=0 "));
        return TpdFlowDocDatNumList::CreateByWhere(List().Session(), condition, TpdDlkDemandDoc::Class());
    }
};

std::unique_ptr<TListBehaviour> TFormDlkDemandDoc::CreateBehaviour()
{
    // The header only declares TBehaviour, so this must stay below the class definition:
    // make_unique needs the complete type.
    return std::make_unique<TBehaviour>(this);
}

// --- the dialog ---

namespace {

// Adds a titled box as a full-width row of the head. The form layout is installed on the box here,
// and Rows relies on finding it there.
QGroupBox *AddGroup(QFormLayout *head, const QString &caption)
{
    auto *group = new QGroupBox(caption, head->parentWidget());
    new QFormLayout(group);
    head->addRow(group);
    return group;
}

QFormLayout *Rows(QGroupBox *group)
{
    // The cast is unchecked, so pass only boxes made by AddGroup, whose layout is known to be a
    // QFormLayout.
    return static_cast<QFormLayout *>(group->layout());
}

} // namespace

// Groups appear in the head in the order they are made here. Nothing in the constructor reads the
// demand directly: values, drop-down rows and line columns come later, when OpenEditing runs.
TFormDlkDemandDocDlg::TFormDlkDemandDocDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(DemandCaption);
    auto *head = static_cast<QFormLayout *>(PanelHead()->layout());
    const auto edit = [this](QGroupBox *group, const QString &caption, const QString &field) {
        auto *editor = new TqrbcxDBEdit(group);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        Rows(group)->addRow(caption, editor);
        return editor;
    };
    // The editor shows one field and stores into another: "field" is the displayed name, "target"
    // the id behind it. ReferenceTyped later takes the target from SelectFieldID, so typing and
    // picking write the same id. The object name is derived from the target, for example
    // "edOrgId".
    const auto pick = [this](QGroupBox *group, const QString &caption, const QString &field, int book,
                             const QString &target, const QString &refresh) {
        auto *editor = new TqrbcxDBButtonEdit(group);
        editor->setObjectName(QStringLiteral("ed") + target);
        editor->SelectTreeNum = book;
        editor->SetSelectFieldID(target);
        editor->SetSelectFieldRefresh(refresh);
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(field);
        Rows(group)->addRow(caption, editor);
        return editor;
    };

    // A typed name is looked up in the book: by list "typedList" with the
    // typed text, or with the value "typedValue" makes of it.
    const auto typing = [this](TqrbDBButtonEdit *editor, int book, int list,
                               std::function<QVariant(const QString &)> typedValue = {}) {
        // The handler outlives this call, so it keeps its own copies of the book, the list and
        // typedValue. An empty typedValue means that the trimmed text itself is the value to
        // search for.
        editor->OnExit() = [this, editor, book, list, typedValue](QObject *) {
            Guarded([&] {
                const QString text = editor->text().trimmed();
                ReferenceTyped(editor, book, list, typedValue ? typedValue(text) : QVariant(text),
                               editor->SelectFieldID());
            });
        };
    };
    // Own employees are found among the department of the user's employee.
    const auto ownEmployee = [this](const QString &text) -> QVariant {
        // Gives a list of two values, the typed text and the department id. When the user has no
        // employee id, nothing is loaded and the department stays a null id, but the list still
        // has its two places.
        TFWPtr<TpdEmployes> mol(TFWObject::Create<TpdEmployes>(GetSession()));
        const TObjectID molId = GetMolId();
        TObjectID pdr;
        if (!molId.isNull()) {
            mol->Load(molId);
            pdr = mol->PdrID();
        }
        return QVariantList{text, IDToStr(pdr)};
    };

    // Must be set before the AddPictureCombo calls, which use this group as parent and as the
    // place of their rows.
    m_demandGroup = AddGroup(head, DemandCaption);
    m_priority = AddPictureCombo(QStringLiteral("Приоритет"), QStringLiteral("BaseNsiPriorityID"));
    m_state = AddPictureCombo(QStringLiteral("Состояние"), QStringLiteral("ConditionID"));
    m_partition = AddPictureCombo(QStringLiteral("Раздел"), QStringLiteral("BaseNsiPartitionID"));
    pick(m_demandGroup, QStringLiteral("Задача"), QStringLiteral("Task.Name"), 19003, QStringLiteral("TaskId"),
         QStringLiteral("1"));

    QGroupBox *client = AddGroup(head, QStringLiteral("Заказчик"));
    TqrbDBButtonEdit *org = pick(client, QStringLiteral("Организация"), QStringLiteral("Org.Name"), 6001,
                                 QStringLiteral("OrgId"), QStringLiteral("Org.Name"));
    typing(org, 6001, 9);
    // The card opens only when a demand is present and it names an organisation; otherwise the
    // button does nothing.
    connect(org->AddButton(QStringLiteral("Карточка организации")), &QAction::triggered, this, [this] {
        Guarded([this] {
            if (Demand() && !Demand()->OrgId().isNull())
                EditObjectByDialogName(GetSession(), 6001, QStringLiteral("TFormOrgDlg"), Demand()->OrgId());
        });
    });
    m_department =
        pick(client, QStringLiteral("Подразделение"), QStringLiteral("DlkClientPdr.Name"), DlkClientPdrNum,
             QStringLiteral("DlkClientPdrId"), QStringLiteral("DlkClientPdr.Name;DlkClientEmployes.FioUser"));
    // List 1 of this book holds the departments of one organisation, here the one in the demand's
    // OrgId. The setting is fixed, unlike the employee's picker, which is switched by
    // PrepareClientEmployeePick.
    m_department->SelectPDListNum = 1;
    m_department->SelectPDListValue = QStringLiteral("OrgId");
    m_clientEmployee = pick(client, QStringLiteral("Сотрудник"), QStringLiteral("DlkClientEmployes.FioUser"),
                            DlkClientEmployesNum, QStringLiteral("DlkClientEmployesId"), QStringLiteral("1"));
    // The employee's picker follows the department the demand has.
    connect(m_department, &QLineEdit::textChanged, this, [this] { PrepareClientEmployeePick(); });
    // List 4 finds employees by the typed value, whatever list the button is set to at the moment.
    // So typing is not narrowed by PrepareClientEmployeePick.
    typing(m_clientEmployee, DlkClientEmployesNum, 4);
    typing(pick(client, QStringLiteral("Администратор"), QStringLiteral("DlkAdminClientEmployes.FioUser"),
                DlkClientEmployesNum, QStringLiteral("DlkAdminClientEmployesId"), QStringLiteral("1")),
           DlkClientEmployesNum, 4);
    // The login of the client's one task row; its password stays masked.
    for (const auto &[caption, field] :
         {std::pair{"База", "LoginInfo"}, {"Логин", "LoginInfo1"}, {"Пароль", "LoginInfo2Mask"}})
        edit(client, QString::fromUtf8(caption), QString::fromLatin1(field))->setReadOnly(true);

    QGroupBox *performers = AddGroup(head, QStringLiteral("Исполнитель"));
    // The button opens book 6003, but a typed name is resolved through list 14 of book 6039, which
    // receives the pair made by ownEmployee. The performer below works in the same way.
    typing(pick(performers, QStringLiteral("Куратор"), QStringLiteral("EmployesSupervisor.Name"), 6003,
                QStringLiteral("EmployesSupervisorID"), QStringLiteral("1")),
           6039, 14, ownEmployee);
    typing(pick(performers, QStringLiteral("Сотрудник"), QStringLiteral("Employes.Name"), 6003,
                QStringLiteral("EmployesID"), QStringLiteral("1")),
           6039, 14, ownEmployee);

    // Both groups have the same two rows and differ only in caption and fields: the first pass
    // binds DatPlan and ManHoursPlan, the second DatFact and ManHoursFact.
    for (const auto &[caption, dat, hours] : {std::tuple{"Планируемое исполнение", "DatPlan", "ManHoursPlan"},
                                              {"Фактическое исполнение", "DatFact", "ManHoursFact"}}) {
        QGroupBox *group = AddGroup(head, QString::fromUtf8(caption));
        auto *date = new TqrbcxDBDateEdit(group);
        date->SetDataSource(DatasetHead());
        date->SetDataField(QString::fromLatin1(dat));
        Rows(group)->addRow(QStringLiteral("Дата"), date);
        edit(group, QStringLiteral("Часов"), QString::fromLatin1(hours));
    }
    auto *info = new TqrbcxDBEdit(PanelHead());
    info->SetDataSource(DatasetHead());
    info->SetDataField(QStringLiteral("Info"));
    AddHeadRow(QStringLiteral("Примечание"), info);

    // The pages are only created here. They get their place in the layout in OpenEditing, when the
    // lines' grid is moved as well.
    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcDemand"));
    auto *body = new TqrbcxDBMemo(m_pages);
    body->SetDataSource(DatasetHead());
    body->SetDataField(QStringLiteral("DBody"));
    m_pages->addTab(body, QStringLiteral("Текст заявки"));
    // Left empty to receive the lines' grid. OpenEditing finds this page by its index 1, so a tab
    // added before it would take the grid instead.
    m_pages->addTab(new QWidget(m_pages), QStringLiteral("Выполнение"));

    // A new line is numbered by its place in the lines.
    auto previous = ListController().Dataset()->AfterInsert;
    // Assigning replaces the handler already set, so the earlier one is kept and called first. The
    // number is written to the line object and then copied to the dataset field, so both hold the
    // same value: RecNo 3 gives NumPoz 2. If the current object is not a demand line, no number is
    // set.
    ListController().Dataset()->AfterInsert = [this, previous](TDataSet *data) {
        if (previous)
            previous(data);
        if (auto *line = dynamic_cast<TpdDlkDemandLine *>(ListController().CurrentObject())) {
            line->SetNumPoz(data->RecNo() - 1);
            data->FieldByName(QStringLiteral("NumPoz"))->SetAsFloat(line->NumPoz());
        }
    };
}

TpdDlkDemandDoc *TFormDlkDemandDocDlg::Demand() const
{
    // Null when there is no document or it is of another class, so callers test the result before
    // using it.
    return dynamic_cast<TpdDlkDemandDoc *>(GetDocument());
}

void TFormDlkDemandDocDlg::ReferenceTyped(TqrbDBButtonEdit *edit, int bookNum, int listNum, const QVariant &value,
                                          const QString &targetField)
{
    const QString typed = edit->text().trimmed();
    // Leaving the editor changes nothing without a demand, in view mode or with an empty text.
    // Clearing the text therefore does not clear the stored reference.
    if (!Demand() || GetEditMode() == emView || typed.isEmpty())
        return;
    TField *shown = DatasetHead()->FindField(edit->DataField());
    // The text still equals the field's value, so the user typed nothing new; without this test
    // each pass through the editor would start a search.
    if (shown && shown->AsString() == typed)
        return;
    const TObjectID id = ResolveReferenceValue(GetSession(), bookNum, listNum, value, TObjectID(), QVariant(), false);
    if (id.isNull())
        return;
    // The dataset must be in edit state before a field is set; an edit already begun is continued
    // rather than started again.
    if (!DatasetHead()->IsEditing())
        DatasetHead()->Edit();
    // Only the id is written, not the typed text. ShowHead follows the write so that it works from
    // the new reference.
    DatasetHead()->FieldByName(targetField)->SetAsVariant(QVariant::fromValue(id));
    ShowHead();
}

QComboBox *TFormDlkDemandDocDlg::AddPictureCombo(const QString &caption, const QString &field)
{
    // The combo is not bound to the dataset: FillPictureCombo sets what it shows and the handler
    // below writes the choice back. Its object name comes from the field, for example
    // "cbConditionID".
    auto *combo = new QComboBox(m_demandGroup);
    combo->setObjectName(QStringLiteral("cb") + field);
    combo->setPlaceholderText(QStringLiteral("Выбрать"));
    Rows(m_demandGroup)->addRow(caption, combo);
    // QComboBox::activated comes only from a choice by the user, so selecting an item in code
    // while filling does not mark the head as edited.
    connect(combo, &QComboBox::activated, this, [this, combo, field](int index) {
        Guarded([&] {
            TpdDlkDemandDoc *demand = Demand();
            if (!demand || HeadReadOnly())
                return;
            if (!DatasetHead()->IsEditing())
                DatasetHead()->Edit();
            // The item's data is the record id that FillPictureCombo stored with it; the visible
            // name is never written.
            DatasetHead()->FieldByName(field)->SetAsVariant(combo->itemData(index));
        });
    });
    return combo;
}

void TFormDlkDemandDocDlg::FillPictureCombo(QComboBox *combo, TPDList *rows, const QString &field)
{
    // Callers hand over a list they have just obtained and do not release it themselves; it is
    // held here until the function ends.
    TFWPtr<TPDList> owned(rows);
    // Clearing and refilling would otherwise send index changes to whoever listens to the combo.
    // The block ends with the function.
    const QSignalBlocker block(combo);
    combo->clear();
    TpdDlkDemandDoc *demand = Demand();
    const QVariant current = demand ? GetPropValueByPath(demand, field) : QVariant();
    for (int i = 0; i < rows->GetCount(); ++i) {
        TPDObject *row = rows->GetItem(i);
        combo->addItem(Variant::ToString(GetPropValueByPath(row, QStringLiteral("Name"))),
                       QVariant::fromValue(row->GetID()));
        // The picture of the record, for the grid's image list.
        combo->setItemData(combo->count() - 1, GetPropValueByPath(row, QStringLiteral("IconIndex")), Qt::UserRole + 1);
        // Records are matched by id, so two rows with the same name cannot be confused.
        if (current.value<TObjectID>() == row->GetID())
            combo->setCurrentIndex(combo->count() - 1);
    }
    // A demand without a value, or no demand, shows no item, and the placeholder "Выбрать" appears
    // instead.
    if (!current.isValid() || current.value<TObjectID>().isNull())
        combo->setCurrentIndex(-1);
}

void TFormDlkDemandDocDlg::PrepareClientEmployeePick()
{
    TpdDlkDemandDoc *demand = Demand();
    const bool byDepartment = demand && !demand->DlkClientPdrId().isNull();
    // With a department set, list 1 is filtered by DlkClientPdrId; without one, list 0 is used
    // with no filter field.
    m_clientEmployee->SelectPDListNum = byDepartment ? 1 : 0;
    m_clientEmployee->SelectPDListValue = byDepartment ? QStringLiteral("DlkClientPdrId") : QString();
    // When the demand has no department yet, the department's name is refreshed along with the
    // employee's; when it has one, only the employee's name is.
    m_clientEmployee->SetSelectFieldRefresh(byDepartment
                                                ? QStringLiteral("DlkClientEmployes.FioUser")
                                                : QStringLiteral("DlkClientEmployes.FioUser;DlkClientPdr.Name"));
}

void TFormDlkDemandDocDlg::OpenEditing()
{
    // The base class goes first: the code below takes the number and date editors out of the head
    // layout it works with.
    TFormFlowCxDocNumDatDlg::OpenEditing();
    auto *head = static_cast<QFormLayout *>(PanelHead()->layout());
    // The move is done once per dialog, while the rest of the method runs at each opening. On a
    // second run the editors would no longer be in the head layout, nor the grid in the area's.
    if (!m_moved) {
        m_moved = true;
        // The number and the date stand in the demand's group.
        for (QWidget *editor : {static_cast<QWidget *>(NumberEdit()), static_cast<QWidget *>(DateEdit())}) {
            if (!editor)
                continue;
            QString caption;
            // The caption must be read before the row is taken out, since labelForField finds the
            // label through that row.
            if (auto *label = qobject_cast<QLabel *>(head->labelForField(editor)))
                caption = label->text();
            // QFormLayout::takeRow removes the row without deleting anything and leaves both
            // layout items to the caller. The old label is disposed of because insertRow makes a
            // new one from the caption; deleting the items does not delete the editor.
            const QFormLayout::TakeRowResult row = head->takeRow(editor);
            if (row.labelItem && row.labelItem->widget())
                row.labelItem->widget()->deleteLater();
            delete row.labelItem;
            delete row.fieldItem;
            editor->setParent(m_demandGroup);
            // Each editor goes in at row 1, so the second pushes the first down. When both exist,
            // the group reads: priority, date, number, state, partition, task.
            Rows(m_demandGroup)->insertRow(1, caption, editor);
        }
        // The lines move onto "Выполнение" and the pages fill the dialog.
        if (auto *area = qobject_cast<QBoxLayout *>(ClientArea()->layout())) {
            // The pages take the grid's place, so its index must be looked up before the grid is
            // moved to the inner page below. The stretch of 1 lets them take the spare height.
            area->insertWidget(area->indexOf(Grid()), m_pages, 1);
            auto *linesPage = m_pages->widget(1);
            auto *pageLayout = new QVBoxLayout(linesPage);
            pageLayout->setContentsMargins(0, 0, 0, 0);
            pageLayout->addWidget(Grid());
        }
    }
    TDMSession *session = GetSession();
    // Refilled at each opening, because the selected item depends on the demand now shown.
    FillPictureCombo(m_priority, BaseNsiByTableName(session, QLatin1String(DlkPriorityKind)),
                     QStringLiteral("BaseNsiPriorityID"));
    FillPictureCombo(m_partition, BaseNsiByTableName(session, QLatin1String(DlkPartitionsKind)),
                     QStringLiteral("BaseNsiPartitionID"));
    // Only the states of this journal's tree number that apply to documents are offered. The enum
    // is cast to int so that it enters the filter as a number.
    FillPictureCombo(m_state,
                     TPDList::CreateByFilter(session,
                                             QStringLiteral("tree_num = %1 and type_object = %2")
                                                 .arg(DlkDemandDocNum)
                                                 .arg(int(TpdCondition::toDocument)),
                                             &TpdCondition::Class()),
                     QStringLiteral("ConditionID"));
    // Called directly as well, since textChanged is not sent when the department's text stays the
    // same, for instance when it was empty and remains empty.
    PrepareClientEmployeePick();
    BuildLineColumns();
}

void TFormDlkDemandDocDlg::FormShow()
{
    TFormFlowCxDocNumDatDlg::FormShow();
    // OpenEditing can run while the dialog is hidden, and BuildLineColumns then returns at once;
    // this call builds the columns when the form is shown.
    BuildLineColumns();
}

void TFormDlkDemandDocDlg::BuildLineColumns()
{
    TGridView *grid = Grid();
    if (!isVisible())
        return;
    // The columns are rebuilt from nothing, so repeated calls do not leave duplicates.
    grid->ClearColumns();
    grid->SetBands({TGridBand{QStringLiteral("Работа")}, TGridBand{QStringLiteral("Выполнение планируемое")},
                    TGridBand{QStringLiteral("Выполнение фактическое")}, TGridBand{QStringLiteral("Прочее")}});
    using K = TGridColumnKind;
    // "band" is an index into the bands set above: 0 is "Работа", 3 is "Прочее". Captions such as
    // "Дата" and "Часов" repeat between bands, so a column is identified by its field. The two
    // Lookup columns start without items and get them from setLookup.
    const struct
    {
        const char *caption;
        const char *field;
        int band;
        K kind;
        bool readOnly;
    } columns[] = {
        {"Тип работ", "TypeWorkId", 0, K::Lookup, false},
        {"Описание работ", "WorkInfo", 0, K::Memo, false},
        {"Инфо", "Info", 0, K::Memo, false},
        {"Дата", "Dat", 0, K::Date, false},
        {"Вес", "NumPoz", 0, K::Number, false},
        {"Сотрудник", "EmployesId", 0, K::Lookup, false},
        {"Часов", "ManHoursPlan", 1, K::Number, false},
        {"Дата", "DatPlan", 1, K::Date, false},
        {"Часов", "ManHoursFact", 2, K::Number, false},
        {"Дата", "DatFact", 2, K::Date, false},
        {"Владелец", "Owner", 3, K::Text, true},
        {"Время изменения", "ChangeTime", 3, K::DateTime, true},
    };
    for (const auto &c : columns) {
        TGridColumn column;
        column.Caption = QString::fromUtf8(c.caption);
        column.FieldName = QString::fromLatin1(c.field);
        column.Band = c.band;
        column.Kind = c.kind;
        column.ReadOnly = c.readOnly;
        grid->AddColumn(column);
    }
    const auto setLookup = [grid](const QString &field, TPDList *rows, const QStringList &listFields,
                                  const QStringList &captions, const QList<int> &widths) {
        // Taken over before the column is looked for, so the list is also held properly when the
        // early return is taken.
        TFWPtr<TPDList> owned(rows);
        const int index = grid->FindColumn(field);
        if (index < 0)
            return;
        // Works on a copy of the column, which takes effect only through UpdateColumn at the end.
        TGridColumn column = grid->Column(index);
        column.Kind = TGridColumnKind::Lookup;
        column.ListCaptions = captions;
        column.Items.clear();
        for (int i = 0; i < rows->GetCount(); ++i) {
            TPDObject *row = rows->GetItem(i);
            // The cell stores the id and shows the name, while ListTexts holds the texts of the
            // drop-down's columns. They are added in the order of listFields, so captions must
            // follow the same order: a type of work gets Name, Info and Kod under "Тип",
            // "Описание" and "Код".
            TGridLookupItem item{QVariant::fromValue(row->GetID()),
                                 Variant::ToString(GetPropValueByPath(row, QStringLiteral("Name")))};
            for (const QString &listField : listFields)
                item.ListTexts << Variant::ToString(GetPropValueByPath(row, listField));
            column.Items.append(item);
        }
        column.Width = widths.value(0);
        column.MinWidth = 50;
        grid->UpdateColumn(index, column);
    };
    setLookup(QStringLiteral("TypeWorkId"), BaseNsiByTableName(GetSession(), QLatin1String(DlkTypeWorkKind)),
              {QStringLiteral("Name"), QStringLiteral("Info"), QStringLiteral("Kod")},
              {QStringLiteral("Тип"), QStringLiteral("Описание"), QStringLiteral("Код")}, {150, 150, 50});
    TpdDlkDemandDoc *demand = Demand();
    // The employees depend on the organisation and on the demand's date as it stands when the
    // columns are built. Without a demand, a default TDateTime is passed.
    setLookup(
        QStringLiteral("EmployesId"),
        ListBySQLFile<TPDList>(GetSession(), TpdEmployes::Class(), QStringLiteral("CreateByOrgIdDat"),
                               {{QStringLiteral("OrgID"), IDValue(GetOrgId())},
                                {QStringLiteral("Dat"), QVariant::fromValue(demand ? demand->Dat() : TDateTime())}},
                               true),
        {QStringLiteral("Name"), QStringLiteral("PostName")},
        {QStringLiteral("Сотрудник"), QStringLiteral("Должность")}, {150, 150});
}

// --- registration ---

namespace {

// A record state of the demands: a new one, one in work, a closed one.
QString DemandStateSQL(qint64 id, const char *name, const char *code, int typeCondition, int isAuto)
{
    // The arguments fill the placeholders in order: id, tree number, name and code, type, is_auto.
    // Name and code go in together through the two-argument form, so a percent sign in the name is
    // not taken for a placeholder. Both stand between single quotes unchanged and must not contain
    // an apostrophe.
    return QStringLiteral("INSERT INTO flow_condition (flow_condition_id, tree_num, name, code, type_condition, "
                          "type_object, is_auto, is_blocked, is_can_del, is_can_open, is_tree_admin, owner, "
                          "changetime) VALUES (%1, %2, '%3', '%4', %5, 0, %6, 0, 0, 1, 0, 'ADMINISTRATOR', "
                          "CURRENT_TIMESTAMP);\n")
        .arg(id)
        .arg(DlkDemandDocNum)
        .arg(QString::fromUtf8(name), QString::fromLatin1(code))
        .arg(typeCondition)
        .arg(isAuto);
}

// The books' and journal's nodes, the journal's process with its own
// numbering, the demands' record states, and the constants naming the
// process imported demands take and the state that closes a demand to the
// import.
QString DemandData()
{
    const QString library = QString::fromLatin1(SupportLibrary);
    // Each node's id is its book number negated. The closing arg call applies only to the last
    // literal, not to the whole sum, and replaces %1 in both places, so the constant's id and its
    // value are the process id. The -1900513 in the second constant repeats the id of the state
    // "Закрыта" above; change them together.
    return TreeNodeInsertSQL(-DlkClientPdrNum, SupportFolderID, QStringLiteral("Подразделения заказчика"), library,
                             QStringLiteral("TFormDlkClientPdr"), DlkClientPdrNum, 40) +
           TreeNodeInsertSQL(-DlkClientEmployesNum, SupportFolderID, QStringLiteral("Сотрудники заказчика"), library,
                             QStringLiteral("TFormDlkClientEmployes"), DlkClientEmployesNum, 50) +
           TreeNodeInsertSQL(-DlkClientEmployesTasksNum, SupportFolderID, QStringLiteral("Задачи пользователей"),
                             library, QStringLiteral("TFormDlkClientEmployesTasks"), DlkClientEmployesTasksNum, 60) +
           TreeNodeInsertSQL(-DlkDemandDocNum, SupportFolderID, DemandsCaption, library,
                             QStringLiteral("TFormDlkDemandDoc"), DlkDemandDocNum, 70) +
           TreeNodeInsertSQL(-DlkTypeObjectNum, SupportFolderID, QStringLiteral("Типы объектов"), library,
                             QStringLiteral("TFormDlkTypeObject"), DlkTypeObjectNum, 80) +
           JournalProcessSQL(DemandProcessID, DlkDemandDocNum, "DLK_DEMAND_DOC", "Заявка", "TpdDlkDemandDoc",
                             "TFormDlkDemandDocDlg") +
           DemandStateSQL(-1900511, "Новая", "NEW", TpdCondition::tcInserted, 1) +
           DemandStateSQL(-1900512, "В работе", "WORK", TpdCondition::tcNone, 0) +
           DemandStateSQL(-1900513, "Закрыта", "CLOSED", TpdCondition::tcNone, 0) +
           QStringLiteral("INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded) VALUES (%1, "
                          "'DLK_DEMAND_DOC_FLOW_PROC_ID', 0, '%1', 0);\n"
                          "INSERT INTO constants (id, Kod, Indication, fvalue, is_encoded) VALUES (-1900513, "
                          "'DLK_DEMAND_CONDITION_CLOSED_ID', 0, '-1900513', 0);\n")
               .arg(DemandProcessID);
}

} // namespace

void RegisterDlkDemandForms()
{
    static bool registered = false;
    // Later calls return here, so the forms and the script are registered once per run.
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormDlkDemandDoc::Class(), DemandsCaption);
    RegisterDocDialogForm(TFormDlkDemandDocDlg::Class(), DemandCaption);
    // Links the journal form to its document class by name, as plain text; renaming either class
    // means changing the string here too.
    RegisterDataForm(QStringLiteral("TFormDlkDemandDoc"), QStringLiteral("TpdDlkDemandDoc"));
    // The script's text is put together now, at registration, and handed over ready-made.
    RegisterSchemaScript(QStringLiteral("support.desk.data"), SupportDataOrder + 1, DemandData());
}
