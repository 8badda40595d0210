/*
 * Builds the archive's two forms over TpdReports records. Both row actions of the list start from
 * the record of the current row: a double click joins its folder and file name, loads the prepared
 * file and hands it to a preview window kept for later rows, while the file button puts a newly
 * picked path into the record and saves it in a transaction. The dialog makes its edits from one
 * table of captions and field names. The registration function must run for the form registries to
 * know both classes.
 */
#include "report/flow_reports_archive.h"

#include "document/flow_pd_export.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/grid_builders.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_query.h"

#include <QFileDialog>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// A function-local static is built on the first call, so the chooser exists even if it is set
// while other globals are still being initialised. It starts empty, which
// DBGridFileNameButtonClick takes as the sign to use the file dialog.
TPreparedFileChooser &FileChooser()
{
    static TPreparedFileChooser chooser;
    return chooser;
}

// Caption and field name of each edit, in the order shown. The field name also makes the object
// name: "Info1" becomes "edInfo1", and Edit finds the control by that.
const std::pair<const char *, const char *> DialogEdits[] = {
    {"Название", "Name"},    {"Описание 1", "Info1"}, {"Описание 2", "Info2"},
    {"Описание 3", "Info3"}, {"Файл", "FileName"},    {"Фильтр", "Filters"},
};

} // namespace

// Passing an empty function brings the ordinary file dialog back.
void SetPreparedFileChooser(TPreparedFileChooser chooser)
{
    FileChooser() = std::move(chooser);
}

// --- record dialog ---

TFormFlowReportsDlg::TFormFlowReportsDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(QStringLiteral("Отчет"));
    auto *layout = new QVBoxLayout(ClientArea());
    for (const auto &[caption, field] : DialogEdits) {
        auto *label = new QLabel(QString::fromUtf8(caption), ClientArea());
        auto *edit = new TqrbDBEdit(ClientArea());
        edit->setObjectName(QStringLiteral("ed") + QString::fromLatin1(field));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(QString::fromLatin1(field));
        label->setBuddy(edit);
        layout->addWidget(label);
        layout->addWidget(edit);
    }
    layout->addStretch(1);
}

void TFormFlowReportsDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    // The mark is set after the base has opened the record, on the working copy, if there is one,
    // and on the form itself.
    if (WorkingCopy())
        WorkingCopy()->SetModified(true);
    MarkModified();
}

// Null when the dialog has no edit for the field, so a new field needs a row in DialogEdits first.
TqrbDBEdit *TFormFlowReportsDlg::Edit(const QString &field) const
{
    return findChild<TqrbDBEdit *>(QStringLiteral("ed") + field);
}

// --- preview window ---

TPreparedReportWindow::TPreparedReportWindow(QWidget *parent) : QDialog(parent), m_preview(new TPrintPreview(this))
{
    setWindowTitle(QStringLiteral("Просмотр отчета"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_preview);
    resize(800, 900);
}

// --- list ---

TFormFlowReports::TFormFlowReports(QWidget *owner) : TFormBaseDBGrid(owner)
{
    ListController().SetObjectClass(&TpdReports::Class());
    ListController().SetListClass(&TpdReportsList::Class());
    setWindowTitle(Caption);
    // The grid numbers its rows itself.
    TGridView *grid = Grid();
    TGridBand band;
    band.Caption = QStringLiteral("Отчет");
    grid->AddBand(band);
    // The tag goes on every column made here, so a column added past this lambda would lack it.
    const auto add = [grid](const QString &caption, const QString &field, TGridColumnKind kind, bool visible) {
        TGridColumn column;
        column.Caption = caption;
        column.FieldName = field;
        column.Kind = kind;
        column.Visible = visible;
        column.Tag = DesignedColumnTag;
        grid->AddColumn(column);
    };
    using K = TGridColumnKind;
    add(QStringLiteral("Название"), QStringLiteral("Name"), K::Text, true);
    add(QStringLiteral("Операция"), QStringLiteral("Oper"), K::Text, true);
    add(QStringLiteral("Описание 1"), QStringLiteral("Info1"), K::Text, true);
    add(QStringLiteral("Описание 2"), QStringLiteral("Info2"), K::Text, true);
    add(QStringLiteral("Описание 3"), QStringLiteral("Info3"), K::Text, true);
    add(QStringLiteral("Создатель"), QStringLiteral("Owner"), K::Text, true);
    add(QStringLiteral("Время создания"), QStringLiteral("ChangeTime"), K::DateTime, true);
    add(QStringLiteral("Фильтр (для отчетов)"), QStringLiteral("Filters"), K::Text, true);
    // The last three columns start hidden; the file button can be clicked only once its column is
    // shown.
    add(QStringLiteral("Директория"), QStringLiteral("ReportDir"), K::Text, false);
    add(QStringLiteral("Файл"), QStringLiteral("FileName"), K::Button, false);
    add(QStringLiteral("Ид"), QStringLiteral("ID"), K::Number, false);
    OnViewRecord = [this] { DBGridDblClick(); };
    // The column is recognised by its field name and not by its index, so columns can be added or
    // reordered without touching this handler.
    connect(grid, &TGridView::columnButtonClicked, this, [this, grid](int column, int) {
        if (grid->Column(column).FieldName == QLatin1String("FileName"))
            Guarded([this] { DBGridFileNameButtonClick(); });
    });
}

class TFormFlowReports::TBehaviour : public TFormBehaviour<TFormFlowReports, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // List 1: the records of one document (a journal opens the archive so).
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormFlowReports::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormFlowReports::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber != 1)
        return TListBehaviour::CreateNumberedList();
    // The filter value may be one id or a list of ids; of a list only the first counts, so {15,
    // 16} shows the records of document 15. Without parameters, or with an empty list, the filter
    // gets an invalid QVariant.
    const TParamsCxGrid *params = List().Params();
    QVariant docID = params ? params->FilterValue : QVariant();
    if (docID.typeId() == QMetaType::QVariantList)
        docID = docID.toList().value(0);
    return TPDList::CreateByFilterValues<TpdReportsList>(List().Session(), {docID}, QStringLiteral("DocID"),
                                                         &TpdReports::Class());
}

void TFormFlowReports::FormShow()
{
    TFormBaseDBGrid::FormShow();
    static const std::pair<const char *, const char *> labels[] = {
        {"ID", "Ид"},          {"Owner", "Владелец"}, {"ChangeTime", "Время изменения"},
        {"FileName", "Файл"},  {"Name", "Название"},  {"ReportDir", "Директория"},
        {"Filters", "Фильтр"}, {"Info1", "1"},        {"Info2", "2"},
        {"Info3", "3"},        {"Oper", "Операция"},
    };
    // The labels belong to the dataset's fields, so they are set after the base has shown the
    // form; with no dataset, or for a field it lacks, nothing is set.
    if (TDataSet *dataset = ListController().Dataset())
        for (const auto &[name, label] : labels)
            if (TField *field = dataset->FindField(QLatin1String(name)))
                field->SetDisplayLabel(QString::fromUtf8(label));
}

// The cast also gives null when the current object is of another class, so callers test the result
// before use.
TpdReports *TFormFlowReports::GetCurrentReport() const
{
    return dynamic_cast<TpdReports *>(ListController().CurrentObject());
}

void TFormFlowReports::DBGridDblClick()
{
    TpdReports *report = GetCurrentReport();
    if (!report)
        return;
    const QString path = LocalFilePath(report->ReportDir() + QLatin1Char('\\') + report->FileName());
    // Loading comes before the window is made or changed: an exception here leaves a preview that
    // is already open as it was.
    TPreparedReport prepared = TPreparedFile::Load(path);
    // One window serves all rows. The form is its Qt parent and deletes it; later calls only
    // replace its title and report.
    if (!m_window) {
        m_window = new TPreparedReportWindow(this);
        m_window->setObjectName(QStringLiteral("PreparedReportWindow"));
    }
    m_window->setWindowTitle(report->Name());
    m_window->Preview()->SetReport(std::move(prepared));
    m_window->show();
}

// The backslash stays with the folder: "C:\arch\a.fp3" gives "C:\arch\" and "a.fp3", while "a.fp3"
// gives "a" and ".fp3". Forward slashes are not seen as separators, so the caller converts them
// first.
void TFormFlowReports::SplitReportPath(const QString &path, QString &reportDir, QString &fileName)
{
    const int slash = path.lastIndexOf(QLatin1Char('\\'));
    const int cut = slash >= 0 ? slash + 1 : 1;
    reportDir = path.left(cut);
    fileName = path.mid(cut);
}

void TFormFlowReports::DBGridFileNameButtonClick()
{
    TpdReports *report = GetCurrentReport();
    if (!report)
        return;
    // This form of the filter, caption and mask parted by a bar, is for the replaced chooser;
    // QFileDialog below gets its own form without the bar.
    const QString filter = QStringLiteral("Отчеты (*.fp3)|*.fp3");
    QString chosen;
    if (FileChooser()) {
        chosen = FileChooser()(this, filter);
    } else {
        chosen = QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Отчеты (*.fp3)"));
    }
    // A cancelled dialog gives an empty path, and the record keeps its file.
    if (chosen.isEmpty())
        return;
    // Records keep paths with the program's separators.
    chosen.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QString folder, name;
    SplitReportPath(chosen, folder, name);
    // Both fields change under one transaction, and an exception from Save skips the Commit.
    TTransactionGuard transaction(GetSession());
    report->SetReportDir(folder);
    report->SetFileName(name);
    report->Save();
    transaction.Commit();
    // The record was changed directly and not through a grid editor, so the table is asked to
    // repaint.
    Grid()->Table()->viewport()->update();
}

void RegisterReportsArchiveForms()
{
    // The two lookups let a repeated call leave forms that are already registered as they are.
    if (!FindFormClass(TFormFlowReports::Class().ClassName()))
        RegisterFormClass(TFormFlowReports::Class(), TFormFlowReports::Caption);
    if (!FindDialogForm(TFormFlowReportsDlg::Class().ClassName(), true))
        RegisterDialogForm(TFormFlowReportsDlg::Class(), QStringLiteral("Отчет"));
    RegisterSchemaScript(QStringLiteral("flow_forms.reports"), 461,
                         TreeNodeInsertSQL(-TFormFlowReports::GetTreeID(), AdministrationFolderID,
                                           TFormFlowReports::Caption, TFormFlowReports::GetPackageName(),
                                           TFormFlowReports::Class().ClassName(), TFormFlowReports::GetTreeID(),
                                           TFormFlowReports::GetTreeID()));
}
