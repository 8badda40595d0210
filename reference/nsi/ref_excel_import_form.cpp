/*
 * Provides two forms for import templates: a grid of templates that can load a file with the
 * current one, and a dialog that edits one template above the grid of its lines. Inserting,
 * copying, editing and viewing in the grid all go through one operations object that opens the
 * dialog. Inside the dialog the head fields and the line grid work on the same working copy, so
 * nothing can be shown until the base form has opened it. Storing or deleting a line marks that
 * copy as modified. The template's DBF flag decides both the file filter and loader in the grid
 * form and the column visible in the dialog.
 */
#include "nsi/ref_excel_import_form.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_ref_grid.h"
#include "form_registry.h"
#include "grid/grid_view.h"
#include "list/list_grid_fields.h"
#include "list/list_params.h"
#include "nsi/ref_excel_import.h"
#include "nsi/ref_nsi_books.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "fw_unit_of_work.h"

#include <QAction>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QMenu>

namespace {

// Returns a reference to the one stored callback, so the setter and the asking code share it.
// Being a function-local static, it is built on first use and does not depend on the
// initialisation order of other globals.
TImportFileAsk &FileAsk()
{
    static TImportFileAsk ask;
    return ask;
}

QString AskImportFile(QWidget *owner, const QString &filter)
{
    // An installed callback replaces the system dialog entirely. An unset one tests false and
    // falls through.
    if (FileAsk())
        return FileAsk()(owner, filter);
    // Cancelling gives an empty string, which LoadFileExecute takes as "do nothing".
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

// The first key value of a pick (the pickers give arrays for several).
QVariant FirstPicked(const QVariant &value)
{
    // Unwraps nested lists from the front: {{5, 6}, 7} becomes {5, 6} and then 5. An empty list
    // ends the loop and is returned as it is, so the callers' toString() then yields an empty
    // string.
    QVariant result = value;
    while (result.typeId() == QMetaType::QVariantList && !result.toList().isEmpty())
        result = result.toList().first();
    return result;
}

} // namespace

// Passing an empty function brings the system file dialog back.
void SetImportFileAsk(TImportFileAsk ask)
{
    FileAsk() = std::move(ask);
}

TFormImportExcel::TFormImportExcel(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdExcelImport::Class());
    ListController().SetListClass(&TpdExcelImportList::Class());
    setWindowTitle(QStringLiteral("Загрузка из Excel"));
    const QList<QPair<QString, QString>> columns{
        {QStringLiteral("Название"), QStringLiteral("Name")},
        {QStringLiteral("Примечание"), QStringLiteral("Info")},
        {QStringLiteral("ПД класс"), QStringLiteral("PdName")},
        {QStringLiteral("Начинать загрузку со строки №"), QStringLiteral("IgnoreFirst")},
        {QStringLiteral("Не учитывать посл. строку"), QStringLiteral("IgnoreLast")},
        {QStringLiteral("Время изменения"), QStringLiteral("ChangeTime")},
        {QStringLiteral("Владелец"), QStringLiteral("Owner")},
        {QStringLiteral("Из ДБФ"), QStringLiteral("IsDbf")}};
    for (const auto &column : columns)
        AddDesignedColumn(column.first, column.second);
    // The fields are declared so that their labels outlive every reopening of the list.
    DeclareListFields(ListController().Dataset(), &TpdExcelImport::staticMetaObject, {});
    // The declaration above has to come first, because this loop looks the fields up by name.
    // Labels are decoded as UTF-8 since they are Cyrillic narrow literals; the field names are
    // plain ASCII.
    for (const auto &[field, label] :
         {std::pair{"ID", "Иденитификатор"}, std::pair{"Owner", "Владелец"}, std::pair{"ChangeTime", "Время изменения"},
          std::pair{"Name", "Название"}, std::pair{"Info", "Примечание"}, std::pair{"PdName", "ПД класс"},
          std::pair{"IgnoreFirst", "Начинать загрузку со строки №"},
          std::pair{"IgnoreLast", "Не учитывать посл. строку"}, std::pair{"IsDbf", "Из ДБФ"}})
        ListController().Dataset()->FieldByName(QString::fromLatin1(field))->SetDisplayLabel(QString::fromUtf8(label));
    OnViewRecord = [this] { ViewExecute(); };
}

TFormImportExcel::~TFormImportExcel() = default;

// Supplies the grid with its templates and sends the record commands to the form's operations
// object instead of editing in the grid.
class TFormImportExcel::TBehaviour : public TFormBehaviour<TFormImportExcel, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // Opened with a filter value: the templates of that class.
    TPDList *CreateDefaultList() override;
    TPDList *CreateNumberedList() override { return CreateDefaultList(); }
    void InsertRecord(bool copy) override;
    void EditRecord() override;
};

std::unique_ptr<TListBehaviour> TFormImportExcel::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormImportExcel::TBehaviour::CreateDefaultList()
{
    const TParamsCxGrid *params = Owner().GridParams();
    // Missing parameters and an empty filter value both end up as an empty name, which lists all
    // templates. Otherwise the name is matched against PdName.
    const QString className = params ? Variant::ToString(params->FilterValue) : QString();
    if (className.isEmpty())
        return TPDList::CreateAll<TpdExcelImportList>(List().Session(), &TpdExcelImport::Class());
    return TPDList::CreateByFilterValues<TpdExcelImportList>(List().Session(), {className}, QStringLiteral("PdName"),
                                                             &TpdExcelImport::Class());
}

void TFormImportExcel::TBehaviour::InsertRecord(bool copy)
{
    // The copy flag is passed on, so a plain insert and a copy share this path and the same
    // dialog.
    ListInsertCommand(&Owner(), Owner().Operations(), copy);
}

void TFormImportExcel::TBehaviour::EditRecord()
{
    ListEditCommand(&Owner(), Owner().Operations());
}

void TFormImportExcel::FormCreate()
{
    TFormBaseDBGrid::FormCreate();
    QAction *load = MainMenu()->addAction(QStringLiteral("Загрузить файл"));
    load->setObjectName(QStringLiteral("aLoadFile"));
    connect(load, &QAction::triggered, this, [this] { Guarded([this] { LoadFileExecute(); }); });
}

void TFormImportExcel::LoadFileExecute()
{
    // With no current row, or a current object of another class, the cast gives null and the
    // command ends silently.
    auto *import = dynamic_cast<TpdExcelImport *>(ListController().CurrentObject());
    if (!import)
        return;
    // The stored flag alone picks the loader, not the extension of the chosen file. Exactly 1
    // means DBF; any other value means a spreadsheet.
    const bool dbf = import->IsDbf() == 1;
    const QString fileName = AskImportFile(this, dbf ? QStringLiteral("*.dbf") : QStringLiteral("*.xls"));
    if (fileName.isEmpty())
        return;
    // The lambda refers to locals of this method, so it must be run before the method returns and
    // must not be kept for later.
    RunSave(GetSession(), ListController().AutoCommit(), [&] {
        if (dbf)
            import->ImportDbfFile(fileName, nullptr, nullptr, 0);
        else
            import->ImportExcelFile(fileName, nullptr, 0);
    });
}

TOperationsDlg *TFormImportExcel::Operations()
{
    // A cancelled template takes the lines added in its dialog with it.
    return ListOperations(m_operations, this, TFormExcelImportDlg::Class());
}

void TFormImportExcel::ViewExecute()
{
    if (ListController().CurrentObject())
        Operations()->ViewRecord();
}

// --- TFormExcelImportDlg ---

TFormExcelImportDlg::TFormExcelImportDlg(QWidget *owner)
    : TFormBaseDBGridDlg(owner), edName(new TqrbDBEdit(PanelHead())), edInfo(new TqrbDBEdit(PanelHead())),
      edPdName(new TqrbDBButtonEdit(PanelHead())), cbIgnoreLast(new TqrbDBCheckEdit(PanelHead())),
      edIgnoreFirst(new TqrbDBEdit(PanelHead())), cbIsDbf(new TqrbDBCheckEdit(PanelHead()))
{
    // The form's object is the template, while the grid rows are its lines; RowClass in the
    // behaviour names the row class separately.
    ListController().SetObjectClass(&TpdExcelImport::Class());
    setWindowTitle(QStringLiteral("Загрузка Excel файла"));
    auto *layout = new QFormLayout(PanelHead());
    layout->setLabelAlignment(Qt::AlignLeft);
    // Each editor is passed twice: as a QWidget for the name and layout, and by its concrete type
    // for the data binding calls. The order of the bind calls is the order of the rows on the
    // form.
    const auto bind = [&](QWidget *editor, auto *core, const char *name, const char *field, const QString &caption) {
        editor->setObjectName(QString::fromLatin1(name));
        core->SetDataSource(DatasetHead());
        core->SetDataField(QString::fromLatin1(field));
        layout->addRow(caption, editor);
    };
    bind(edName, edName, "edName", "Name", QStringLiteral("Название"));
    bind(edInfo, edInfo, "edInfo", "Info", QStringLiteral("Примечание"));
    bind(edPdName, edPdName, "edPdName", "PdName", QStringLiteral("ПД класс"));
    bind(cbIgnoreLast, cbIgnoreLast, "cbIgnoreLast", "IgnoreLast", QStringLiteral("Не учитывать посл. строку"));
    bind(edIgnoreFirst, edIgnoreFirst, "edIgnoreFirst", "IgnoreFirst", QStringLiteral("Начинать загрузка со строки №"));
    bind(cbIsDbf, cbIsDbf, "cbIsDbf", "IsDbf", QStringLiteral("Загрузка из ДБФ"));

    // The class button picks from the class browser instead of the editor's own picker.
    if (!edPdName->Buttons().isEmpty()) {
        QAction *button = edPdName->Buttons().first();
        // Null receiver and method cut every connection of this signal, so this must stay before
        // the connect below; the other way round it would remove the new handler too.
        disconnect(button, &QAction::triggered, nullptr, nullptr);
        connect(button, &QAction::triggered, this, [this] { Guarded([this] { PickClassExecute(); }); });
    }
    auto *clickKey = new QAction(edPdName);
    clickKey->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Down));
    // Limits Alt+Down to the moments when the class editor itself has the focus.
    clickKey->setShortcutContext(Qt::WidgetShortcut);
    edPdName->addAction(clickKey);
    connect(clickKey, &QAction::triggered, this, [this] { Guarded([this] { PickClassExecute(); }); });
    // Leaving the DBF box shows the column of the kind it now says.
    cbIsDbf->OnExit() = [this](QObject *) {
        ShowKindColumns();
        cbIsDbf->Core().DefaultExit();
    };

    // The returned indexes are kept because ShowKindColumns and the button handler address columns
    // by them. Both source columns are added here, and one is hidden later.
    NumColumnIndex = AddDesignedColumn(QStringLiteral("№ колонки"), QStringLiteral("NumColumn"));
    NameColumnIndex = AddDesignedColumn(QStringLiteral("Поле таблицы"), QStringLiteral("NameColumn"));
    PropNameIndex = AddDesignedColumn(QStringLiteral("Свойство"), QStringLiteral("PropName"));
    SetGridColumnKind(Grid(), PropNameIndex, TGridColumnKind::Button);
    MainPropIndex = AddDesignedColumn(QStringLiteral("Ключ поиска"), QStringLiteral("MainProp"));
    // This is a copy of the column, so the changes reach the grid only through UpdateColumn. The
    // checked and unchecked values correspond to MainProp 1 and 0.
    TGridColumn key = Grid()->Column(MainPropIndex);
    key.Kind = TGridColumnKind::Check;
    key.CheckedValue = QStringLiteral("1");
    key.UncheckedValue = QStringLiteral("0");
    Grid()->UpdateColumn(MainPropIndex, key);
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int row) {
        if (column != PropNameIndex)
            return;
        Guarded([&] {
            // PickPropertyExecute writes to the current line of the dataset, so the clicked row is
            // made current first; otherwise the property could land on another line.
            Grid()->SetCurrentSourceRow(row);
            PickPropertyExecute();
        });
    });

    // A new line belongs to the template; a line stored or deleted is a
    // change of the template that OK keeps and Cancel asks about.
    TPDListDataset *lines = ListController().Dataset();
    // The handler already in place is copied into the lambda before being replaced, and is called
    // first. Dropping it would lose whatever was attached to the event earlier.
    lines->OnNewRecord = [this, previous = lines->OnNewRecord](TDataSet *data) {
        if (previous)
            previous(data);
        auto *line = dynamic_cast<TpdExcelImportLine *>(ListController().Dataset()->GetCurrentObject());
        if (line && Template())
            line->SetExcelImportId(Template()->GetID());
    };
    // Editing a line changes only the line object, so the template has to be flagged by hand.
    // Without a working copy this does nothing.
    const auto changed = [this] {
        if (Template()) {
            Template()->SetModified(true);
            MarkModified();
        }
    };
    lines->AfterPost = [changed, previous = lines->AfterPost](TDataSet *data) {
        if (previous)
            previous(data);
        changed();
    };
    lines->AfterDelete = [changed, previous = lines->AfterDelete](TDataSet *data) {
        if (previous)
            previous(data);
        changed();
    };
}

class TFormExcelImportDlg::TBehaviour : public TFormBehaviour<TFormExcelImportDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    const TPDClass *RowClass() const override;
    // The grid shows the lines of the template being edited.
    void LoadList() override;
};

std::unique_ptr<TListBehaviour> TFormExcelImportDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

const TPDClass *TFormExcelImportDlg::TBehaviour::RowClass() const
{
    return &TpdExcelImportLine::Class();
}

void TFormExcelImportDlg::TBehaviour::LoadList()
{
    // The rows come from the working copy's own list, not from a separate query. With no working
    // copy the dataset is left untouched.
    TpdExcelImport *import = Owner().Template();
    if (!import)
        return;
    TPDListDataset *lines = List().Dataset();
    // The dataset is closed before its list is exchanged and reopened on the new one.
    lines->Close();
    lines->SetPDList(import->Lines());
    lines->Open();
}

TpdExcelImport *TFormExcelImportDlg::Template() const
{
    // Gives null when there is no working copy or it is of another class, so callers check the
    // result before use.
    return dynamic_cast<TpdExcelImport *>(WorkingCopy());
}

void TFormExcelImportDlg::OpenEditing()
{
    TFormBaseDBGridDlg::OpenEditing();
    if (!Template())
        return;
    // A new template starts with 0 in this field, and adding sets it to 1, the first row. In other
    // modes the stored number stays. The value goes through the dataset, which must already be in
    // an editing state.
    if (GetEditMode() == emAdd && DatasetHead()->IsEditing())
        DatasetHead()->FieldByName(QStringLiteral("IgnoreFirst"))->SetAsVariant(1);
    // Needs the working copy opened by the base call above, since the list loaded here belongs to
    // it.
    ListController().LoadList();
    ShowKindColumns();
}

void TFormExcelImportDlg::FormShow()
{
    TFormBaseDBGridDlg::FormShow();
    // Repeated after the base call so that the choice made here is the last one applied.
    ShowKindColumns();
}

void TFormExcelImportDlg::ShowKindColumns()
{
    // The template gives the starting answer, but an open head record overrides it, because it is
    // what the user is editing. With a flag of 1 the field name column shows and the number column
    // hides; with 0, or with neither source available, it is the reverse.
    bool dbf = Template() && Template()->IsDbf() == 1;
    if (DatasetHead()->Active() && !DatasetHead()->IsEmpty())
        dbf = DatasetHead()->FieldByName(QStringLiteral("IsDbf"))->AsVariant().toInt() == 1;
    Grid()->SetColumnVisible(NumColumnIndex, !dbf);
    Grid()->SetColumnVisible(NameColumnIndex, dbf);
}

void TFormExcelImportDlg::PickClassExecute()
{
    if (IsReadOnly() || GetEditMode() == emView || !DatasetHead()->Active() || DatasetHead()->IsEmpty())
        return;
    TField *field = DatasetHead()->FieldByName(QStringLiteral("PdName"));
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("Name");
    // KeyValue works both ways: it carries the present class name into the picker and the chosen
    // one back out.
    params.KeyValue = field->AsVariant();
    if (!SelectFromReferenceBook(6101, params))
        return;
    // Editing starts only after a confirmed pick, so cancelling the picker does not put the record
    // into an editing state.
    if (!DatasetHead()->IsEditing())
        DatasetHead()->Edit();
    field->SetAsVariant(FirstPicked(params.KeyValue).toString());
}

void TFormExcelImportDlg::PickPropertyExecute()
{
    TPDListDataset *lines = ListController().Dataset();
    if (IsReadOnly() || GetEditMode() == emView || !lines->Active() || lines->IsEmpty())
        return;
    QString className;
    // Read from the head record, so a class just picked in the dialog filters the properties
    // before the template is saved. It stays empty when there is no open record.
    if (DatasetHead()->Active() && !DatasetHead()->IsEmpty())
        className = DatasetHead()->FieldByName(QStringLiteral("PdName"))->AsVariant().toString();
    TField *field = lines->FieldByName(QStringLiteral("PropName"));
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("Name");
    params.KeyValue = field->AsVariant();
    params.ListNumber = 1;
    // The order matters: template class first, then this form's class. The latter is the runtime
    // name, so a derived form with its own Q_OBJECT would pass a different one.
    params.FilterValue = QVariantList{className, QString::fromLatin1(metaObject()->className())};
    if (!SelectFromReferenceBook(6113, params))
        return;
    if (!lines->IsEditing())
        lines->Edit();
    field->SetAsVariant(FirstPicked(params.KeyValue).toString());
}

void RegisterExcelImportForm()
{
    RegisterFormClass(TFormImportExcel::Class(), QStringLiteral("Загрузка из Excel"));
    // The tree node refers to the form by strings and number, which must agree with the class
    // name, GetPackageName and GetTreeID in the header. The compiler does not check this, so a
    // rename has to be made in both places. Only the grid form is registered; the dialog is
    // reached through Operations.
    RegisterSchemaScript(QStringLiteral("reference.forms.excel_import"), 360,
                         TreeNodeInsertSQL(-6061, ReferenceBooksFolderID, QStringLiteral("Загрузка из Excel"),
                                           QStringLiteral("sprstd_.bpl"), QStringLiteral("TFormImportExcel"), 6061,
                                           70));
}
