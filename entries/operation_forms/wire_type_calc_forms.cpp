/*
 * Maintains accounting operations together with the setting lines that hold their entry formulas:
 * a list form, and a dialog that edits one operation. The list stores a new or copied operation
 * before the dialog opens, under its own transaction when AutoCommit is on and in the opener's
 * otherwise, then refreshes and locates the row. In the dialog the process and the line grid both
 * act on the working copy, and line changes reach the modified state through dataset events.
 * ApplyChanges posts the open line, stores the operation and commits. Formula cells take field
 * references picked for the operation's process, so that must be chosen first.
 */
#include "operation_forms/wire_type_calc_forms.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "moneydoc/fin_money_columns.h"
#include "operations/wire_doc_detail.h"
#include "operations/wire_type_calc.h"
#include "reference_pickers.h"
#include "sql/sql_object.h"

#include <QCursor>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

namespace {

// The finance business processes, the field picker and the entry-field
// settings editor, by their nodes.
constexpr int ProcessBook = 6032;
constexpr int FieldPickerBook = 1245;
constexpr int WireSettingBook = 1247;

// Filter and key values can arrive single or as a list; this reduces both to one value, and an
// empty list gives an invalid QVariant, which callers then treat as nothing chosen.
QVariant FirstElement(const QVariant &value)
{
    if (value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList)
        return value.toList().value(0);
    return value;
}

// Replaces the grid's whole band set. A band's number is its position in captions, and the band
// arguments of the column code refer to it, so inserting a caption in the middle shifts the
// numbers after it.
void ShowBands(TGridView *grid, std::initializer_list<const char *> captions)
{
    QList<TGridBand> bands;
    for (const char *caption : captions) {
        TGridBand band;
        band.Caption = QString::fromUtf8(caption);
        bands << band;
    }
    grid->SetBands(bands);
    grid->SetShowBands(true);
}

TObjectID ProcessOf(TpdFinTypeCalcNew *operation)
{
    return operation ? operation->FinProcessInId() : TObjectID();
}

} // namespace

// --- the list ---

TFormTypeCalcNew::TFormTypeCalcNew(QWidget *owner) : TFormBaseEQGrid(owner)
{
    ListController().SetObjectClass(&TpdFinTypeCalcNew::Class());
    ListController().SetListClass(&TpdFinTypeCalcNewList::Class());
    setWindowTitle(QStringLiteral("Настройка проводок"));
    TGridView *grid = Grid();
    ShowBands(grid, {"Учетная операция", "Процесс"});
    const struct
    {
        const char *caption;
        const char *field;
        int band;
    } columns[] = {{"Код", "Kod", 0},
                   {"Инфо", "Info", 0},
                   {"Наименование", "Name", 0},
                   {"Сокр.", "ShortName", 0},
                   {"Код процесса", "FinProcessIn.Kod", 1},
                   {"Процесс", "FinProcessIn.Name", 1}};
    for (const auto &c : columns)
        grid->MoveColumn(AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field)), c.band);
    DeclareMoneyColumnFields(ListController().Dataset(), &TpdFinTypeCalcNew::staticMetaObject, grid);
}

std::unique_ptr<TListBehaviour> TFormTypeCalcNew::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TObjectID TFormTypeCalcNew::FilterProcess() const
{
    const TParamsCxGrid *params = GridParams();
    const QVariant value = params ? FirstElement(params->FilterValue) : QVariant();
    if (value.isNull() || Variant::ToString(value).trimmed().isEmpty())
        return TObjectID();
    // Text that is no identifier names no process.
    return IDFromValue(value);
}

TPDList *TFormTypeCalcNew::TBehaviour::CreateNumberedList()
{
    // Lists 1 and 2 take the same process and differ in the named query they run; with no filter a
    // null identifier is passed on.
    if (List().ListNumber == 2)
        return TpdFinTypeCalcNewList::CreateByProcessQuery(List().Session(), QStringLiteral("CreateByProcessID"),
                                                           Owner().FilterProcess());
    if (List().ListNumber == 1)
        return TpdFinTypeCalcNewList::CreateByProcessQuery(List().Session(), QStringLiteral("CreateByProcess"),
                                                           Owner().FilterProcess());
    return CreateDefaultList();
}

TPDList *TFormTypeCalcNew::TBehaviour::CreateDefaultList()
{
    // Opened by a process without a list number (the process list's
    // "Проводки") it shows that process's operations as list 1 does.
    const TObjectID process = Owner().FilterProcess();
    if (process.isNull())
        return TListBehaviour::CreateDefaultList();
    return TpdFinTypeCalcNewList::CreateByProcessQuery(List().Session(), QStringLiteral("CreateByProcess"), process);
}

// The refresh comes first so that a row just stored can be found; a null identifier means a
// refresh with no row to locate.
void TFormTypeCalcNew::TBehaviour::ShowOperation(TObjectID id)
{
    List().Refresh(true);
    if (!id.isNull())
        List().LocateID(QVariant::fromValue(id.toInt()));
}

void TFormTypeCalcNew::TBehaviour::InsertRecord(bool copy)
{
    if (copy)
        Copy();
    else
        Insert();
}

void TFormTypeCalcNew::TBehaviour::Insert()
{
    if (!CheckInsertRight())
        return;
    TDMSession *session = List().Session();
    // The guard is created only with AutoCommit on; otherwise the work belongs to the opener's
    // transaction, which this list must not commit. Being declared before the operation, it is
    // destroyed after it on an early return.
    std::optional<TTransactionGuard> transaction;
    if (List().AutoCommit())
        transaction.emplace(session);
    // Stored at once, so that its settings can point at it.
    TFWPtr<TpdFinTypeCalcNew> operation(TFWObject::Create<TpdFinTypeCalcNew>(session));
    operation->SetFinProcessInId(Owner().FilterProcess());
    operation->SetModified(true);
    operation->Save();
    // The stored operation is locked before the dialog opens. On a refused lock, returning with
    // the guard uncommitted is what undoes the Save when the list has its own transaction.
    if (!CheckListLockResult(operation->Lock())) {
        // Without a transaction of its own the list takes the stored
        // operation back itself: nothing stays behind.
        if (!transaction)
            operation->Delete();
        return;
    }
    const bool saved =
        ShowEditDialog(TFormTypeCalcDlgNew::Class(), operation.get(), emAdd, QVariant(), Owner().ListNode()) == erSaved;
    const TObjectID id = operation->GetID();
    // Cancelled, a transaction of the list's own takes the operation back;
    // in the opener's it stays and is listed.
    if (saved && transaction)
        transaction->Commit();
    // Ended here rather than at the end of the method, so that the refresh sees the committed or
    // undone state. After a cancelled dialog under the list's own guard the identifier no longer
    // names a stored row, hence the null one passed below.
    transaction.reset();
    ShowOperation(saved || !List().AutoCommit() ? id : TObjectID());
}

void TFormTypeCalcNew::TBehaviour::Copy()
{
    auto *source = dynamic_cast<TpdFinTypeCalcNew *>(List().CurrentObject());
    if (!source || !CheckInsertRight())
        return;
    TDMSession *session = List().Session();
    TObjectID id;
    {
        // The inner scope ends the transaction before the list is refreshed and the editor opens,
        // so cancelling that editor leaves the copy in place.
        std::optional<TTransactionGuard> transaction;
        if (List().AutoCommit())
            transaction.emplace(session);
        TFWPtr<TpdFinTypeCalcNew> copy(TFWObject::Create<TpdFinTypeCalcNew>(session));
        copy->SetModified(true);
        copy->Save();
        // The empty copy is already stored at this point, as in Insert, so the copied settings
        // have an operation to point at.
        copy->CopyWithSettings(source);
        id = copy->GetID();
        if (transaction)
            transaction->Commit();
    }
    // EditRecord takes the list's current object, so the copy must be located first; otherwise the
    // editor would open on whatever row is current.
    ShowOperation(id);
    EditRecord();
}

void TFormTypeCalcNew::TBehaviour::EditRecord()
{
    auto *operation = dynamic_cast<TpdFinTypeCalcNew *>(List().CurrentObject());
    if (!operation)
        return;
    const TObjectID id = operation->GetID();
    EditInCard(operation, TFormTypeCalcDlgNew::Class());
    // Saved or not, the row shows what is stored now.
    ShowOperation(id);
}

// --- the dialog ---

class TFormTypeCalcDlgNew::TBehaviour : public TFormBehaviour<TFormTypeCalcDlgNew, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    const TPDClass *RowClass() const override { return &TpdBalanceSettingNew::Class(); }
    void LoadList() override
    {
        TpdFinTypeCalcNew *operation = Owner().TypeCalc();
        if (!operation)
            return;
        // The lines come from the operation object itself, not from a query of their own, so the
        // grid edits the list that belongs to the working copy. The dataset is closed while its
        // list is swapped.
        TPDListDataset *rows = List().Dataset();
        rows->Close();
        rows->SetPDList(operation->BalanceSettingNewList());
        rows->Open();
    }
};

TFormTypeCalcDlgNew::TFormTypeCalcDlgNew(QWidget *owner) : TFormBaseGridDetailsDB(owner)
{
    ListController().SetObjectClass(&TpdFinTypeCalcNew::Class());
    setWindowTitle(QStringLiteral("Настройка проводки"));
    auto *head = new QFormLayout(PanelHead());
    const auto edit = [&](const char *name, const char *field, int maxLength) {
        auto *editor = new TqrbDBEdit(PanelHead());
        editor->setObjectName(QString::fromLatin1(name));
        editor->SetDataSource(DatasetHead());
        editor->SetDataField(QString::fromLatin1(field));
        if (maxLength > 0)
            editor->setMaxLength(maxLength);
        return editor;
    };
    edKod = edit("edKod", "Kod", 0);
    head->addRow(QStringLiteral("Код"), edKod);
    edShortName = edit("edShortName", "ShortName", 20);
    head->addRow(QStringLiteral("Сокращение"), edShortName);
    edName = edit("edName", "Name", 250);
    head->addRow(QStringLiteral("Наименование"), edName);
    edInfo = edit("edInfo", "Info", 0);
    head->addRow(QStringLiteral("Описание"), edInfo);

    auto *processRow = new QWidget(PanelHead());
    auto *processLayout = new QHBoxLayout(processRow);
    processLayout->setContentsMargins(0, 0, 0, 0);
    // The process's name is shown; the button picks it by "ID".
    edFinProcess = new QLineEdit(processRow);
    edFinProcess->setObjectName(QStringLiteral("edFinProcess"));
    edFinProcess->setReadOnly(true);
    btFinProcess = new QPushButton(QStringLiteral("..."), processRow);
    btFinProcess->setObjectName(QStringLiteral("btFinProcess"));
    btRunWireSettingExport = new QPushButton(QStringLiteral("Проводки"), processRow);
    btRunWireSettingExport->setObjectName(QStringLiteral("btRunWireSettingExport"));
    processLayout->addWidget(edFinProcess, 1);
    processLayout->addWidget(btFinProcess);
    processLayout->addWidget(btRunWireSettingExport);
    head->addRow(QStringLiteral("По процессу"), processRow);
    connect(btFinProcess, &QPushButton::clicked, this, [this] { Guarded([this] { PickProcess(); }); });
    connect(btRunWireSettingExport, &QPushButton::clicked, this,
            [this] { Guarded([this] { RunWireSettingExport(); }); });

    TGridView *grid = Grid();
    ShowBands(grid, {"", "Сумма (формула)", "Условие", "Аналит 1", "Аналит 2", "Аналит 3", "Аналит 4", "Аналит 5"});
    // Here row is the line within the band: "Примечание" with row 1 sits beneath the row 0 columns
    // of band 0. The returned index is used again after the move, for LinesDoc, so it has to stay
    // valid across MoveColumn.
    const auto column = [&](const char *caption, const QString &field, int band, int row, TGridColumnKind kind) {
        const int index = AddDesignedColumn(QString::fromUtf8(caption), field);
        TGridColumn value = grid->Column(index);
        // Captions repeat ("Вал" and "Знак" stand twice, "Дт" and "Кт" six times), so the field
        // name serves as the column's name.
        value.Name = field;
        value.Kind = kind;
        value.RowIndex = row;
        grid->UpdateColumn(index, value);
        grid->MoveColumn(index, band);
        return index;
    };
    const auto picked = [&](const char *caption, const char *field, int band, int row = 0) {
        column(caption, QString::fromLatin1(field), band, row, TGridColumnKind::Button);
    };
    picked("Дата", "Dat", 0);
    picked("Дт", "dt", 0);
    picked("Кт", "kt", 0);
    picked("Вал", "Currency", 0);
    picked("Курс", "Kurs", 0);
    column("Знак", QStringLiteral("Znak"), 0, 0, TGridColumnKind::Text);
    const int lines = column("По линиям", QStringLiteral("LinesDoc"), 0, 0, TGridColumnKind::Check);
    TGridColumn linesColumn = grid->Column(lines);
    linesColumn.CheckedValue = QStringLiteral("T");
    linesColumn.UncheckedValue = QStringLiteral("F");
    grid->UpdateColumn(lines, linesColumn);
    picked("Примечание", "Info", 0, 1);
    picked("Вал", "PsummCurr", 1);
    picked("НДЕ", "PSumNde", 1, 1);
    column("Группировка", QStringLiteral("FieldsForGroup"), 2, 0, TGridColumnKind::Text);
    picked("Поле", "ConditionColumns", 2);
    picked("Знак", "ConditionSymbol", 2);
    picked("Значение", "ConditionValues", 2);
    column("Фильтр SQL", QStringLiteral("FilterSql"), 2, 1, TGridColumnKind::Memo);
    // Bands 0 to 2 are taken, so pair i goes to band 2 + i: i = 1 gives ad1 and ak1 in band 3, i =
    // 5 gives ad5 and ak5 in band 7, the last of the eight.
    for (int i = 1; i <= 5; ++i) {
        column("Дт", QStringLiteral("ad%1").arg(i), 2 + i, 0, TGridColumnKind::Button);
        column("Кт", QStringLiteral("ak%1").arg(i), 2 + i, 1, TGridColumnKind::Button);
    }
    connect(grid, &TGridView::columnButtonClicked, this,
            [this](int column, int) { Guarded([this, column] { ColumnButton(column); }); });
    // Existing connections of this signal to the form are dropped before the new one is made, as
    // DBGridDblClick calls the base method itself and a second handler would act on the same
    // double click.
    disconnect(grid, &TGridView::rowDoubleClicked, this, nullptr);
    connect(grid, &TGridView::rowDoubleClicked, this, [this] { Guarded([this] { DBGridDblClick(); }); });

    TPDListDataset *rows = ListController().Dataset();
    // The handler already set on the dataset is captured by value and run first; a plain
    // assignment would cut it off.
    rows->AfterInsert = [this, previous = rows->AfterInsert](TDataSet *data) {
        if (previous)
            previous(data);
        // A new line belongs to the operation being edited.
        if (TpdBalanceSettingNew *setting = CurrentSetting(); setting && TypeCalc())
            setting->SetTypeCalcNewID(TypeCalc()->GetID());
    };
    // A posted or deleted line is a change of the operation.
    for (TDataSet::TDataSetNotify *event : {&rows->AfterPost, &rows->AfterDelete})
        *event = [this, previous = *event](TDataSet *data) {
            if (previous)
                previous(data);
            m_changed = true;
            MarkModified();
        };
}

std::unique_ptr<TListBehaviour> TFormTypeCalcDlgNew::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdFinTypeCalcNew *TFormTypeCalcDlgNew::TypeCalc() const
{
    return dynamic_cast<TpdFinTypeCalcNew *>(WorkingCopy());
}

TpdBalanceSettingNew *TFormTypeCalcDlgNew::CurrentSetting() const
{
    TPDListDataset *rows = ListController().Dataset();
    return rows->Active() ? dynamic_cast<TpdBalanceSettingNew *>(rows->GetCurrentObject()) : nullptr;
}

void TFormTypeCalcDlgNew::OpenEditing()
{
    // The base call has to come first: ShowProcess and LoadList both read the operation through
    // WorkingCopy(), as opened for this edit.
    TFormBaseGridDetailsDB::OpenEditing();
    m_changed = false;
    ShowProcess();
    ListController().LoadList();
}

bool TFormTypeCalcDlgNew::IsModified() const
{
    // Line edits are tracked in m_changed apart from the base state, so they count as changes
    // whatever the base reports.
    return m_changed || TFormBaseGridDetailsDB::IsModified();
}

bool TFormTypeCalcDlgNew::ApplyChanges()
{
    TDataSet *rows = ListController().Dataset();
    // A line still being edited must be posted before the base stores the operation, or its last
    // input would not be part of what is saved; posting also fires AfterPost, which marks the
    // change.
    if (rows->Active() && rows->IsEditing())
        rows->Post();
    if (!TFormBaseGridDetailsDB::ApplyChanges())
        return false;
    GetSession()->Commit();
    return true;
}

void TFormTypeCalcDlgNew::PickField(const QString &field, bool lineField)
{
    TDataSet *rows = ListController().Dataset();
    if (IsReadOnly() || !rows->Active())
        return;
    const TObjectID process = ProcessOf(TypeCalc());
    if (process.isNull())
        throw Exception(QStringLiteral("Не выбран бизнес-процесс"));
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("NamePd");
    // The list numbers are those of TFormWireDocDetail: 1 for document fields, 2 for line fields.
    params.ListNumber = lineField ? 2 : 1;
    params.FilterValue = IDToStr(process);
    // The cell keeps its formula unless a field is actually picked.
    if (!SelectFromReferenceBook(FieldPickerBook, params))
        return;
    const QString name = Variant::ToString(FirstElement(params.KeyValue));
    if (name.isEmpty())
        return;
    // With no lines yet one is appended, and AfterInsert ties it to the operation; an existing
    // line is switched to editing unless it already is, because the field is written through the
    // dataset.
    if (rows->IsEmpty())
        rows->Append();
    else if (!rows->IsEditing())
        rows->Edit();
    // The reference replaces the whole cell rather than being added to its formula. The line is
    // left in editing, and ApplyChanges posts it if nothing has done so before.
    rows->FieldByName(field)->SetAsString(WireFieldReference(name, lineField));
}

void TFormTypeCalcDlgNew::ColumnButton(int column)
{
    const QString field = Grid()->Column(column).FieldName;
    QMenu menu(this);
    QAction *doc = menu.addAction(QStringLiteral("Поле документа"));
    QAction *line = menu.addAction(QStringLiteral("Поле линии"));
    QAction *chosen = menu.exec(QCursor::pos());
    // A dismissed menu returns null, which matches neither action, so the cell is left alone.
    if (chosen == doc || chosen == line)
        PickField(field, chosen == line);
}

void TFormTypeCalcDlgNew::PickProcess()
{
    TpdFinTypeCalcNew *operation = TypeCalc();
    if (IsReadOnly() || !operation)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.KeyValue = operation->FinProcessInId().toDouble();
    if (!SelectFromReferenceBook(ProcessBook, params))
        return;
    // An empty pick keeps the process the operation had.
    const TObjectID picked = IDFromValue(FirstElement(params.KeyValue));
    if (picked.isNull())
        return;
    operation->SetFinProcessInId(picked);
    MarkModified();
    ShowProcess();
}

void TFormTypeCalcDlgNew::ShowProcess()
{
    TpdFinTypeCalcNew *operation = TypeCalc();
    TpdFinProcessIn *process = operation ? operation->FinProcessIn() : nullptr;
    edFinProcess->setText(process ? process->Name() : QString());
}

void TFormTypeCalcDlgNew::RunWireSettingExport()
{
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("id");
    params.AutoCommit = true;
    // The process travels as a number, which FilterProcess of the settings editor converts back.
    // The call's result is not used: that editor writes its own file, and nothing picked there is
    // needed here.
    params.FilterValue = ProcessOf(TypeCalc()).toDouble();
    SelectFromReferenceBook(WireSettingBook, params);
}

void TFormTypeCalcDlgNew::DBGridDblClick()
{
    TFormBaseGridDetailsDB::DBGridDblClick();
    TDataSet *rows = ListController().Dataset();
    // After the base handling, a double click also opens the current line for editing; an empty
    // list gets no new line this way, and a line already in editing is left as it is.
    if (!IsReadOnly() && rows->Active() && !rows->IsEmpty() && !rows->IsEditing())
        rows->Edit();
}

void RegisterWireTypeCalcForms()
{
    if (!FindFormClass(TFormTypeCalcNew::Class().ClassName()))
        RegisterFormClass(TFormTypeCalcNew::Class(), QStringLiteral("Настройка проводок"));
    // The dialog lives in a registry of its own, so it needs its own test for an earlier
    // registration.
    if (!FindDocDialogForm(TFormTypeCalcDlgNew::Class().ClassName(), true))
        RegisterDocDialogForm(TFormTypeCalcDlgNew::Class(), QStringLiteral("Новые проводки настройка"));
}

void UnregisterWireTypeCalcForms()
{
    UnregisterDocDialogForm(TFormTypeCalcDlgNew::Class());
    UnRegisterFormClass(TFormTypeCalcNew::Class());
}
