/*
 * Edits the report catalogue, the parameters of a single report and the program's constants, each
 * as a grid over rows read from a settings file. From the catalogue's current row the form opens
 * the line, band and column editors, handing them [folder name, form name] as the filter value,
 * and it edits that report's print settings in a box of its own. The parameter and constant forms
 * share a base class that builds the common columns and handles the Setting button; they add
 * columns and, through their behaviours, supply their own row class, list class and file.
 * Destroying the constants form reloads the program-wide constants.
 */
#include "report/form_report_info.h"

#include "dataset/fw_dataset.h"
#include "dataset/pd_list_dataset.h"
#include "form_console.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_user_dialogs.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "reference_pickers.h"
#include "report/form_report_column.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "settings/fw_shared_path.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSet>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using K = TGridColumnKind;

// The form's session, or none before log-in (the form then shows no file
// and reloads nothing).
TDMSession *ReportInfoSession(const TFormBaseDB &form)
{
    // Just Exception is turned into "no session"; an exception of another type still reaches the
    // caller.
    try {
        return form.GetSession();
    } catch (const Exception &) {
        return nullptr;
    }
}

QVariant GridFilterValue(const TFormBaseCxGrid *form)
{
    TParamsCxGrid *params = form->GridParams();
    return params ? params->FilterValue : QVariant();
}

// Connects the ellipsis button of the column on field to handler.
void OnColumnButton(TFormBaseCxGrid *form, const QString &field, std::function<void()> handler)
{
    // Several handlers hang on this one signal, and each lets through just the clicks on its own
    // field. Passing form as the context ends the connection with the form, so the captured
    // pointer is not used after that.
    QObject::connect(form->Grid(), &TGridView::columnButtonClicked, form,
                     [form, field, handler = std::move(handler)](int column, int) {
                         if (column == form->Grid()->FindColumn(field))
                             Guarded(handler);
                     });
}

QAction *AddCommand(TFormBaseCxGrid *form, QMenu *menu, const QString &caption, std::function<void()> handler)
{
    auto *action = new QAction(caption, form);
    QObject::connect(action, &QAction::triggered, form, [handler = std::move(handler)] { Guarded(handler); });
    menu->addAction(action);
    return action;
}

// A new line of a settings file: the first save gives it its number, the
// second writes it.
void SaveNewLine(TPDObject *object)
{
    // A row that already has an ID skips the numbering and is saved once.
    if (!object->HasID())
        object->Save();
    object->Save();
}

// The print settings of a report: from the disk, else from the packed store,
// where the reports folder's content is kept under paths relative to it.
TPrintReportSettings ReadPrintSettings(const QString &fileName)
{
    // A file on the disk wins even in packed mode. Outside packed mode a missing file goes to the
    // disk reader as well, and the store is not asked.
    if (DiskFilePresent(fileName) || !PackedMode)
        return ReadPrintReportSettings(fileName);
    QString key = fileName;
    // The backslash belongs to the prefix so that a folder whose name merely begins the same does
    // not match. With ReportsFolder "D:\Rep", "D:\Rep\Sales\Orders" becomes the key
    // "Sales\Orders", while "D:\Rep2\Orders" is used whole.
    const QString prefix = ReportsFolder + QLatin1Char('\\');
    if (!ReportsFolder.isEmpty() && key.startsWith(prefix, Qt::CaseInsensitive))
        key = key.mid(prefix.size());
    // A report without stored settings gives a default object, not an error.
    if (!KorvelBin().Exists(key))
        return TPrintReportSettings();
    return ParsePrintReportSettings(KorvelBin().GetText(key), fileName);
}

} // namespace

// --- TFormBaseReportInfo ---

TFormBaseReportInfo::TFormBaseReportInfo(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdReportInfo::Class());
    ListController().SetListClass(&TpdReportInfoList::Class());
    setWindowTitle(QStringLiteral("Настройка отчетов"));
    BuildSettingsColumns(this, TpdReportInfo::Class(),
                         {{"Отчет",
                           {{"FormName"},
                            {"Name"},
                            {"FolderName"},
                            {"Info", nullptr, K::Memo},
                            {"PDClass", nullptr, K::Button},
                            {"Kod"},
                            {"FrfPath", nullptr, K::Button},
                            {"Version", "Версия"},
                            {"FormSettings", "Настройка колонок", K::Button}}},
                          {"Параметры",
                           {{"IsGrid", nullptr, K::Check},
                            {"IsReport", nullptr, K::Check},
                            {"IsPivotGrid", "Аналитический", K::Check},
                            {"IsChart", "График", K::Check},
                            {"IsWeb", "Браузер", K::Check},
                            {"IsDbf", "Excel/Dbf", K::Check},
                            {"IsBin", nullptr, K::Check},
                            {"IsCanEdit", "Запрет ред.", K::Check},
                            {"TypeSession.Name", "Сессия", K::Lookup}}},
                          {"Прочее", {{"Owner"}, {"ChangeTime"}}, false}});
    Grid()->SetShowGroupPanel(true);
    // The field names must match the K::Button entries declared above. A button entry without a
    // handler here would do nothing when clicked.
    OnColumnButton(this, QStringLiteral("PDClass"), [this] { PDClassButtonClick(); });
    OnColumnButton(this, QStringLiteral("FrfPath"), [this] { FrfPathButtonClick(); });
    OnColumnButton(this, QStringLiteral("FormSettings"), [this] { FormSettingsButtonClick(); });

    // The catalogue's file above the grid.
    auto *fileBox = new QGroupBox(ClientArea());
    fileBox->setObjectName(QStringLiteral("gbFileName"));
    auto *fileLayout = new QHBoxLayout(fileBox);
    m_fileLabel = new QLabel(fileBox);
    fileLayout->addWidget(m_fileLabel);
    InsertClientWidget(this, 2, fileBox);

    // The print settings below the grid, shown on demand.
    m_printBox = new QGroupBox(QStringLiteral("Настройки печати"), ClientArea());
    m_printBox->setObjectName(QStringLiteral("gbPrintSettings"));
    auto *form = new QFormLayout(m_printBox);
    m_printObject = new QLineEdit(m_printBox);
    m_printSql = new QLineEdit(m_printBox);
    m_printEmail = new QLineEdit(m_printBox);
    auto *pickObject = new QPushButton(QStringLiteral("Выберите"), m_printBox);
    auto *objectRow = new QHBoxLayout;
    objectRow->addWidget(m_printObject, 1);
    objectRow->addWidget(pickObject);
    auto *pickEmail = new QToolButton(m_printBox);
    pickEmail->setText(QStringLiteral("..."));
    pickEmail->setToolTip(QStringLiteral("Поле email"));
    auto *emailRow = new QHBoxLayout;
    emailRow->addWidget(m_printEmail, 1);
    emailRow->addWidget(pickEmail);
    form->addRow(QStringLiteral("Объект"), objectRow);
    form->addRow(QStringLiteral("Поле SQL"), m_printSql);
    form->addRow(QStringLiteral("Поле email"), emailRow);
    auto *save = new QPushButton(QStringLiteral("Сохранить"), m_printBox);
    form->addRow(save);
    connect(pickObject, &QPushButton::clicked, this, [this] { Guarded([this] { PickPrintObject(); }); });
    connect(pickEmail, &QToolButton::clicked, this, [this] { Guarded([this] { PickPrintEmail(); }); });
    connect(save, &QPushButton::clicked, this, [this] { Guarded([this] { SavePrintSettings(); }); });
    m_printBox->hide();
    InsertClientWidget(this, 4, m_printBox);

    // Viewing a row opens the report's parameters through OnViewRecord below, so the command gets
    // a caption to suit. Action may find nothing, hence the test.
    if (QAction *view = Action(QStringLiteral("aForm")))
        view->setText(QStringLiteral("Просмотр"));
    OnViewRecord = [this] { ViewParameters(); };
    AddCommand(this, m_mainMenu, QStringLiteral("Настройка Бандов грида"), [this] { EditBands(); });
    AddCommand(this, m_mainMenu, QStringLiteral("Настройка колонок"), [this] { EditColumns(); });
    AddCommand(this, m_mainMenu, QStringLiteral("Настройка организации"), [this] { ShowPrintSettings(); });
}

void TFormBaseReportInfo::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    ListController().ListNumber = 1;
    SaveRowsWhenPosted(this);
    // Without a session the label stays empty at this point; FormShow fills it later.
    if (TDMSession *session = ReportInfoSession(*this))
        m_fileLabel->setText(GetReportsListFileName(session));
}

void TFormBaseReportInfo::FormShow()
{
    TFormBaseCxGrid::FormShow();
    SetColumnNames(Grid(), QStringLiteral("TypeSession.Name"), TypeSessionNames());
    // Repeated because FormCreate may have run before there was a session.
    Guarded([this] { m_fileLabel->setText(GetReportsListFileName(GetSession())); });
}

// Gives nullptr when the dataset is closed or empty, so each command tests the result before using
// it. The cast relies on the list holding TpdReportInfo rows, as set in the constructor.
TpdReportInfo *TFormBaseReportInfo::CurrentReport() const
{
    TDataSet *data = ListController().GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return nullptr;
    return static_cast<TpdReportInfo *>(ListController().CurrentObject());
}

// The filter value must be a QVariantList: the band editor recognises a [folder, form] pair by
// that type, while the line and column editors go by list number 1. For folder "Sales" and form
// "Orders" the band editor reads "Orders.band" in that report's settings folder. The result of the
// selection is ignored, because the opened editor works on its own file.
void TFormBaseReportInfo::OpenReportEditor(const TFormClass &formClass)
{
    TpdReportInfo *info = CurrentReport();
    if (!info)
        return;
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = 1;
    params.FilterValue = QVariantList{info->FolderName(), info->FormName()};
    params.AutoCommit = true;
    params.Session = GetSession();
    ReferenceFormServices().SelectRecordEx(formClass, params);
}

void TFormBaseReportInfo::ViewParameters()
{
    OpenReportEditor(TFormBaseReportInfoLine::Class());
}

void TFormBaseReportInfo::EditBands()
{
    OpenReportEditor(TFormBaseReportBand::Class());
}

void TFormBaseReportInfo::EditColumns()
{
    OpenReportEditor(TFormBaseReportColumn::Class());
}

void TFormBaseReportInfo::ShowPrintSettings()
{
    TpdReportInfo *info = CurrentReport();
    if (!info)
        return;
    // The path is remembered here, and saving uses it again. Moving to another row while the box
    // is open therefore does not send the texts to that other report's file.
    m_printFile = GetPrintReportFileName(info);
    // Clearing comes before reading, so that a failed read leaves empty inputs and not the values
    // of the report shown before.
    m_printObject->clear();
    m_printSql->clear();
    m_printEmail->clear();
    m_printBox->show();
    const TPrintReportSettings settings = ReadPrintSettings(m_printFile);
    m_printObject->setText(settings.Pd);
    m_printSql->setText(settings.Sql);
    m_printEmail->setText(settings.Email);
}

void TFormBaseReportInfo::SavePrintSettings()
{
    // Empty until ShowPrintSettings has chosen a file, so there is nothing to save to.
    if (m_printFile.isEmpty())
        return;
    TPrintReportSettings settings;
    settings.Pd = m_printObject->text();
    settings.Sql = m_printSql->text();
    settings.Email = m_printEmail->text();
    // Everything before the last backslash is the folder, which must exist before the file is
    // written.
    EnsureSettingsFolder(m_printFile.left(m_printFile.lastIndexOf(QLatin1Char('\\'))));
    SavePrintReportOrg(m_printFile, settings);
    ShowTrayHint(QStringLiteral("Сохранение настроек"), QStringLiteral("Сохранено в ") + m_printFile, 1);
    // Reached after the file was saved; if saving throws, the box stays open with the texts still
    // in it.
    m_printBox->hide();
}

// Works in two steps: first the class, then a field of that class. The current report's class is
// used if it has one; with no row or a blank class the user picks it. Cancelling either step
// leaves both inputs as they were.
void TFormBaseReportInfo::PickPrintObject()
{
    TpdReportInfo *info = CurrentReport();
    QString className = info ? info->PDClass() : QString();
    QVariantList chosen;
    if (className.isEmpty()) {
        if (!PickFromBook(GetSession(), 6100, QStringLiteral("PdClass"), QStringLiteral("Справочник."), QVariant(),
                          chosen))
            return;
        // Copied out now, because the second pick puts its own values into chosen.
        className = Variant::ToString(chosen.value(0));
    }
    if (!PickFromBook(GetSession(), 6113, QStringLiteral("Name;DBName"), QStringLiteral("Поле справочника"),
                      QVariantList{className, QString()}, chosen))
        return;
    // The values come in the order of "Name;DBName". Picking a field with Name "Client" and DBName
    // "client_id" puts "Client" in the object input and "client_id" in the SQL input.
    m_printObject->setText(Variant::ToString(chosen.value(0)));
    m_printSql->setText(Variant::ToString(chosen.value(1)));
}

void TFormBaseReportInfo::PickPrintEmail()
{
    QVariantList chosen;
    // The code is put into the input in upper case, however the book spells it.
    if (PickFromBook(GetSession(), 6056, QStringLiteral("Kod"), QStringLiteral("Поле email"), QVariant(), chosen))
        m_printEmail->setText(Variant::ToString(chosen.value(0)).toUpper());
}

void TFormBaseReportInfo::PDClassButtonClick()
{
    // Tested before the book opens, so the user is not asked to choose a value that has no row to
    // go to.
    if (!CurrentReport())
        return;
    QVariantList chosen;
    if (PickFromBook(GetSession(), 6101, QStringLiteral("Name"), QString(), QVariant(), chosen))
        WriteCurrentText(this, QStringLiteral("PDClass"), Variant::ToString(chosen.value(0)));
}

// Shared by the FrfPath and FormSettings buttons, which differ in field and extension. Backslashes
// are turned into slashes on a copy, since QString::replace changes the string it is called on;
// fileName then drops the folder.
void TFormBaseReportInfo::PickFileName(const QString &field, const QString &extension)
{
    if (!CurrentReport())
        return;
    // Builds a description and a mask that read the same: ".fr3" gives "*.fr3|*.fr3".
    const QString chosen =
        SelectOpenFileName(QLatin1Char('*') + extension + QLatin1Char('|') + QLatin1Char('*') + extension);
    if (chosen.isEmpty())
        return;
    // The name alone, without its folder and with the first extension removed.
    QString name = QFileInfo(QString(chosen).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    // The search ignores case, so "Sales.FR3" becomes "Sales" for the extension ".fr3". A name
    // without the extension is written unchanged.
    const qsizetype at = name.indexOf(extension, 0, Qt::CaseInsensitive);
    if (at >= 0)
        name.remove(at, extension.size());
    WriteCurrentText(this, field, name);
}

void TFormBaseReportInfo::FrfPathButtonClick()
{
    PickFileName(QStringLiteral("FrfPath"), QStringLiteral(".fr3"));
}

void TFormBaseReportInfo::FormSettingsButtonClick()
{
    PickFileName(QStringLiteral("FormSettings"), QStringLiteral(".column"));
}

// --- TFormBaseReportInfoBase ---

TFormBaseReportInfoBase::TFormBaseReportInfoBase(QWidget *owner)
    : TFormBaseReportInfoBase(owner, TpdReportInfoBase::Class(), {}, {})
{}

// The shared constructor behind all the parameter forms. rowClass serves to build the columns,
// extra joins the common band, and extraBands follow it as bands of their own.
TFormBaseReportInfoBase::TFormBaseReportInfoBase(QWidget *owner, const TPDClass &rowClass,
                                                 const QList<TSettingsColumn> &extra,
                                                 const QList<TSettingsBand> &extraBands)
    : TFormBaseCxGrid(owner)
{
    // These are the base classes whatever rowClass says. The line and constant forms supply their
    // own pair through ObjectClass and ListClass of their behaviours, so a new subclass needs
    // those overrides too.
    ListController().SetObjectClass(&TpdReportInfoBase::Class());
    ListController().SetListClass(&TpdReportInfoBaseList::Class());
    setWindowTitle(QStringLiteral("Параметры"));
    TSettingsBand common{"Параметры",
                         {{"ID", nullptr, K::Text, false},
                          {"TypeObject.Name", "Тип", K::Lookup},
                          {"NameEng", "Название англ."},
                          {"Name"},
                          {"Info", nullptr, K::Memo},
                          {"Setting", nullptr, K::Button},
                          {"NotNull", "Непустой", K::Check},
                          {"Filter", nullptr, K::Memo}}};
    // For the line form this makes 8 + 7 = 15 columns in the first band, followed by the input
    // mask band.
    common.Columns += extra;
    BuildSettingsColumns(this, rowClass, QList<TSettingsBand>{common} + extraBands);
    OnColumnButton(this, QStringLiteral("Setting"), [this] { SettingButtonClick(); });
}

// Sets no list number: the constants form sets its own, and the line form treats any number but 2
// as a report's [folder, form].
void TFormBaseReportInfoBase::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    SaveRowsWhenPosted(this);
}

void TFormBaseReportInfoBase::FormShow()
{
    TFormBaseCxGrid::FormShow();
    SetColumnNames(Grid(), QStringLiteral("TypeObject.Name"), TypeObjectNames());
}

// The row's kind decides how a setting is entered: the two reference kinds pick a book field, the
// lookup kind opens the dialog, and for other kinds the button does nothing.
void TFormBaseReportInfoBase::SettingButtonClick()
{
    TDataSet *data = ListController().GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    auto *row = static_cast<TpdReportInfoBase *>(ListController().CurrentObject());
    if (!row)
        return;
    const int kind = row->TypeObjectIndex();
    QString setting;
    if (kind == rpReference || kind == rpReferenceMulti) {
        if (!PickBookField(GetSession(), setting))
            return;
    } else if (kind == rpLookup) {
        std::unique_ptr<TFormBase> created(
            TFormBaseReportInfoBaseDlg::Class().CreateKeyed(this, QStringLiteral("DEF")));
        auto *dialog = static_cast<TFormBaseReportInfoBaseDlg *>(created.get());
        // The unique_ptr owns the dialog. If closing deleted it too, reading SettingText after
        // exec would touch a destroyed object, and the pointer would then delete it a second time.
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // Must be set before exec, because the dialog's FormShow splits this text into its inputs.
        dialog->SettingText = row->Setting();
        if (dialog->exec() != mrOk)
            return;
        setting = dialog->SettingText;
    } else {
        return;
    }
    // The dialog's Cancel button also ends with mrOk but leaves SettingText as it was. This
    // comparison is what makes Cancel harmless: the text equals the row's setting, so nothing is
    // written.
    if (setting != row->Setting())
        WriteCurrentText(this, QStringLiteral("Setting"), setting);
}

// --- TFormBaseReportInfoLine ---

TFormBaseReportInfoLine::TFormBaseReportInfoLine(QWidget *owner)
    : TFormBaseReportInfoBase(owner, TpdReportInfoLine::Class(),
                              {{"InfoNum.Name", "Для сохр. отчета", K::Lookup},
                               {"IconIndex", nullptr, K::Image},
                               {"Top"},
                               {"Left"},
                               {"LeftLabel"},
                               {"Width"},
                               {"Hint"}},
                              {{"Маска ввода", {{"EditParams", "Настройка", K::Memo}}}})
{
    setWindowTitle(QStringLiteral("Параметры отчета"));
}

void TFormBaseReportInfoLine::FormShow()
{
    TFormBaseReportInfoBase::FormShow();
    SetColumnNames(Grid(), QStringLiteral("InfoNum.Name"), InfoNumNames());
    // The icon column needs its images in addition to the names that the lookup columns get.
    SetColumnImages(Grid(), QStringLiteral("IconIndex"));
}

// --- TFormBaseReportInfoConst ---

TFormBaseReportInfoConst::TFormBaseReportInfoConst(QWidget *owner)
    : TFormBaseReportInfoBase(owner, TpdReportInfoConst::Class(),
                              {{"Weight"},
                               {"Task"},
                               {"IsGlobal", nullptr, K::Check},
                               {"EncodeType", "Шифрование"},
                               {"InMainForm", nullptr, K::Check},
                               {"Imported", "Имп.", K::Check}},
                              {})
{
    setWindowTitle(QStringLiteral("Настройка констант"));
    auto *import = new QAction(QStringLiteral("Загрузить"), this);
    import->setObjectName(QStringLiteral("aImportConst"));
    connect(import, &QAction::triggered, this, [this] { Guarded([this] { ImportConstants(); }); });
    m_mainMenu->addAction(import);
    ToolButtonsPanel()->addAction(import);
    // FormShow finds the action under this name to hide it in packed mode, so the two must agree.
    m_actions.insert(import->objectName(), import);
}

TFormBaseReportInfoConst::~TFormBaseReportInfoConst()
{
    // The program-wide definitions follow the edits.
    if (SettingsKey() != TempForCaptionKey && ReportInfoSession(*this))
        Guarded([] { LoadConstList(); });
}

void TFormBaseReportInfoConst::FormCreate()
{
    TFormBaseReportInfoBase::FormCreate();
    ListController().ListNumber = 1;
    // An English name is unique among the rows that are no category.
    auto inherited = ListController().Dataset()->BeforePost;
    // A handler that was already set is kept and runs before the name check. Throwing from here
    // stops the post, so the row with the duplicate name stays unposted.
    ListController().Dataset()->BeforePost = [this, inherited](TDataSet *data) {
        if (inherited)
            inherited(data);
        TPDObject *edited = ListController().CurrentObject();
        TPDList *list = ListController().LoadedList();
        if (!edited || !list)
            return;
        // The comparison is exact: "Rate" and "rate" count as different names, while two blank
        // names clash. The edited row is in the list as well, so it is left out by comparing
        // pointers.
        const QString name = static_cast<TpdReportInfoConst *>(edited)->NameEng();
        for (int i = 0; i < list->GetCount(); ++i) {
            auto *other = static_cast<TpdReportInfoConst *>(list->GetItem(i));
            if (other != edited && other->TypeObjectIndex() != rpCategory && other->NameEng() == name)
                throw Exception(QStringLiteral("Название анг. не уникально."));
        }
    };
}

void TFormBaseReportInfoConst::FormShow()
{
    // Set again before the inherited call, so the form shows list 1 even if the number was changed
    // after FormCreate.
    ListController().ListNumber = 1;
    TFormBaseReportInfoBase::FormShow();
    if (QAction *import = Action(QStringLiteral("aImportConst")))
        import->setVisible(!PackedMode);
}

// Adds the constants of a chosen file whose English names the list does not have yet. Rows already
// in the list are not changed, even if the file holds other values for them.
void TFormBaseReportInfoConst::ImportConstants()
{
    if (PackedMode)
        return;
    const QString fileName = SelectOpenFileName(QStringLiteral("*.list|*.list"), LocalFilePath(ReportsFolder));
    if (fileName.isEmpty() || !QFileInfo::exists(fileName))
        return;
    // No list is loaded until the grid's data has been opened, and then there is nothing to add
    // to.
    auto *own = static_cast<TpdListTxt *>(ListController().LoadedList());
    if (!own)
        return;
    // Finds the highest ID in the present list; the reader receives it together with the file
    // name.
    TObjectID largest;
    for (int i = 0; i < own->GetCount(); ++i)
        largest = std::max(largest, own->GetItem(i)->GetID());
    // The rows read belong to this temporary list, which is freed when the method ends. That is
    // why their values are copied into new rows further down instead of moving the objects across.
    TFWPtr<TpdReportInfoConstList> read(TpdListTxt::CreateFromFile<TpdReportInfoConstList>(
        GetSession(), &TpdReportInfoConst::Class(), largest, fileName));
    // Holds the names in use and grows with each row added, so a name repeated inside the file is
    // taken once. With A in the list and A, B, B in the file, a single B is added.
    QSet<QString> names;
    for (int i = 0; i < own->GetCount(); ++i)
        names.insert(static_cast<TpdReportInfoConst *>(own->GetItem(i))->NameEng());
    TDataSet *data = ListController().Dataset();
    data->DisableControls();
    // Turns the controls on again on every way out, also when a row fails to save halfway. Because
    // the guard runs at the end of the method, the Refresh below still happens with the controls
    // off.
    const auto enable = qScopeGuard([data] { data->EnableControls(); });
    for (int i = 0; i < read->GetCount(); ++i) {
        TpdReportInfoConst *source = read->GetReportInfoConst(i);
        if (names.contains(source->NameEng()))
            continue;
        names.insert(source->NameEng());
        // Appended straight to the list and not through the dataset, so the BeforePost check does
        // not see the row. The set of names above takes its place.
        auto *row = static_cast<TpdReportInfoConst *>(own->Append());
        // The kind first: choosing a kind discards the setting of another.
        row->TypeObject()->SetValueIndex(source->TypeObjectIndex());
        row->SetNameEng(source->NameEng());
        row->SetName(source->Name());
        row->SetInfo(source->Info());
        row->SetSetting(source->Setting());
        row->SetNotNull(source->NotNull());
        row->SetFilter(source->Filter());
        row->SetIsGlobal(source->IsGlobal());
        row->SetTask(source->Task());
        row->SetEncodeType(source->EncodeType());
        row->SetWeight(source->Weight());
        row->SetInMainForm(source->InMainForm());
        // Marks the row as imported whatever the file says about it.
        row->SetImported(true);
        SaveNewLine(row);
    }
    // The dataset did not take part in adding the rows, so it has to be told to read the list
    // again.
    ListController().Dataset()->Refresh();
}

// --- TFormBaseReportInfoBaseDlg ---

TFormBaseReportInfoBaseDlg::TFormBaseReportInfoBaseDlg(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("Настройки"));
    auto *layout = new QVBoxLayout(this);
    auto *pages = new QTabWidget(this);
    auto *page = new QWidget(pages);
    auto *inputs = new QFormLayout(page);
    static const char *const labels[] = {
        "PD Класс",
        "Список полей в запросе  (через разделитель ; например, a.name;a.info)",
        "Заголовки полей в запросе (через разделитель ; например, NAME;INFO)",
        "Заголовки полей в LookUp  (через разделитель ; например, Наименование;Описание)",
        "Размер полей в LookUp  (через разделитель ; например, 50;100) Пусто - DropDownAutoSize",
        "KeyField в LookUp (через разделитель ; например, ID;NAME) Пусто ID",
    };
    // Runs parallel to labels. The order also fixes the place of each input within SettingText, so
    // reordering the entries would show stored settings under the wrong labels.
    static const char *const names[] = {"edPdClass",        "edFields",     "edFieldsNames",
                                        "edFieldsCaptions", "edFieldsSize", "edKeyFields"};
    for (int i = 0; i < 6; ++i) {
        auto *edit = new QLineEdit(page);
        edit->setObjectName(QString::fromLatin1(names[i]));
        m_inputs << edit;
        // The first input holds the class name and gets a button to pick it; the others are typed.
        if (i == 0) {
            auto *row = new QHBoxLayout;
            row->addWidget(edit, 1);
            auto *pick = new QToolButton(page);
            pick->setText(QStringLiteral("..."));
            connect(pick, &QToolButton::clicked, this, [this] { Guarded([this] { PdClassButtonClick(); }); });
            row->addWidget(pick);
            inputs->addRow(QString::fromUtf8(labels[i]), row);
        } else {
            inputs->addRow(QString::fromUtf8(labels[i]), edit);
        }
    }
    pages->addTab(page, QStringLiteral("Настройка параметра"));
    layout->addWidget(pages, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);
    // Both buttons close the dialog as confirmed; only "OK" builds the text.
    connect(m_ok, &QPushButton::clicked, this, [this] {
        QStringList parts;
        for (QLineEdit *edit : std::as_const(m_inputs))
            parts << edit->text();
        // Empty inputs keep their places, so the text has five separators: "Client",
        // "a.name;a.info", "NAME;INFO" and three blanks give "Client^a.name;a.info^NAME;INFO^^^".
        // Six blank inputs give "^^^^^" and not an empty text.
        SettingText = parts.join(QLatin1Char('^'));
        done(mrOk);
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(mrOk); });
}

void TFormBaseReportInfoBaseDlg::FormShow()
{
    TFormBase::FormShow();
    const QStringList parts = SettingText.split(QLatin1Char('^'));
    // value(i) gives an empty string past the end, so a shorter setting is accepted: "Client"
    // fills the first input and blanks the other five.
    for (int i = 0; i < m_inputs.size(); ++i)
        m_inputs.at(i)->setText(parts.value(i));
}

void TFormBaseReportInfoBaseDlg::PdClassButtonClick()
{
    QVariantList chosen;
    // Two fields are asked for, so the class is the second value, at index 1. PickPrintObject asks
    // the same book for the class alone and reads index 0.
    if (PickFromBook(FormSession(), 6100, QStringLiteral("TreeNum;PdClass"), QStringLiteral("Справочник."), QVariant(),
                     chosen))
        m_inputs.at(0)->setText(Variant::ToString(chosen.value(1)));
}

void RegisterReportInfoForms()
{
    const std::pair<const TFormClass *, const char *> forms[] = {
        {&TFormBaseReportInfo::Class(), "Настройка отчетов"},
        {&TFormBaseReportInfoLine::Class(), "Настройка отчетов"},
        {&TFormBaseReportInfoConst::Class(), "Настройка констант"},
    };
    // Classes already registered are skipped, so calling this twice is harmless. The settings
    // dialog is not listed because SettingButtonClick creates it from its class.
    for (const auto &[formClass, caption] : forms)
        if (!FindFormClass(formClass->ClassName()))
            RegisterFormClass(*formClass, QString::fromUtf8(caption));
}

class TFormBaseReportInfo::TBehaviour : public TFormBehaviour<TFormBaseReportInfo, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // The catalogue; with list number 2 only the reports of the filter
    // value's domain class, its ancestors and its descendants.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormBaseReportInfo::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormBaseReportInfo::TBehaviour::CreateNumberedList()
{
    // The same function fills the label above the grid, so the label names the file the rows come
    // from.
    const QString fileName = GetReportsListFileName(List().Session());
    TFWPtr<TpdReportInfoList> list(
        ReadSettingsFile(fileName, [&] { return TpdReportInfoList::CreateFromFile(List().Session(), fileName); }));
    if (List().ListNumber != 2)
        return list.release();
    // The reports of one domain class: its own, its ancestors' and its descendants'.
    const TPDClass *shown = FindPDClass(Variant::ToString(GridFilterValue(&Owner())));
    // A filter value that names no known class gives the whole catalogue, not an empty list.
    if (!shown)
        return list.release();
    // Goes from the last row to the first, so that freeing a row does not shift the ones still to
    // be visited.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        TpdReportInfo *info = list->GetReportInfo(i);
        const TPDClass *reportClass = FindPDClass(info->PDClass());
        // If Invoice derives from Document and is the class shown, reports on Document and on
        // classes derived from Invoice stay, while those on a sibling of Invoice go. A report
        // whose class is blank or unknown goes too.
        if (!reportClass || !(reportClass->InheritsFrom(*shown) || shown->InheritsFrom(*reportClass)))
            info->Free();
    }
    return list.release();
}

class TFormBaseReportInfoLine::TBehaviour : public TFormBehaviour<TFormBaseReportInfoLine, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    const TPDClass *ObjectClass() const override;
    const TPDListClass *ListClass() const override;
    // List number 2: the filter value is the file; any other: [folder, form]
    // of a report, whose ".info" file is read.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormBaseReportInfoLine::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

const TPDClass *TFormBaseReportInfoLine::TBehaviour::ObjectClass() const
{
    return &TpdReportInfoLine::Class();
}

const TPDListClass *TFormBaseReportInfoLine::TBehaviour::ListClass() const
{
    return &TpdReportInfoLineList::Class();
}

// m_fileName is set in both branches before reading, because the lambda takes the path from there.
// For a report with the form name "Orders" the path ends in "\Orders.info"; with list number 2 no
// folder is created and no extension is added.
TPDList *TFormBaseReportInfoLine::TBehaviour::CreateNumberedList()
{
    const QVariant filter = GridFilterValue(&Owner());
    if (List().ListNumber == 2) {
        Owner().m_fileName = Variant::ToString(filter);
    } else {
        const auto [folderName, formName] = FolderAndForm(filter);
        const QString folder = ReportSettingsFolder(folderName, formName);
        EnsureSettingsFolder(folder);
        Owner().m_fileName = folder + QLatin1Char('\\') + formName + QStringLiteral(".info");
    }
    return ReadSettingsFile(Owner().m_fileName, [this] {
        return TpdReportInfoLineList::CreateFromFile(List().Session(), Owner().m_fileName);
    });
}

class TFormBaseReportInfoConst::TBehaviour : public TFormBehaviour<TFormBaseReportInfoConst, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    const TPDClass *ObjectClass() const override;
    const TPDListClass *ListClass() const override;
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormBaseReportInfoConst::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

const TPDClass *TFormBaseReportInfoConst::TBehaviour::ObjectClass() const
{
    return &TpdReportInfoConst::Class();
}

const TPDListClass *TFormBaseReportInfoConst::TBehaviour::ListClass() const
{
    return &TpdReportInfoConstList::Class();
}

TPDList *TFormBaseReportInfoConst::TBehaviour::CreateNumberedList()
{
    // Packed mode uses the bare name, without the reports folder, and so has no folder to create.
    // Neither the list number nor the filter value plays a part: the form has one file per mode.
    if (PackedMode) {
        Owner().m_fileName = QStringLiteral("Const.list");
    } else {
        EnsureSettingsFolder(ReportsFolder);
        Owner().m_fileName = ReportsFolder + QStringLiteral("\\Const.list");
    }
    return ReadSettingsFile(Owner().m_fileName, [this] {
        return TpdReportInfoConstList::CreateFromFile(List().Session(), Owner().m_fileName);
    });
}
