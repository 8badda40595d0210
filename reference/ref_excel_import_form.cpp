/*
 * Lists the import templates and loads a file with the current one. A filter value given at
 * opening narrows the list to the templates of one class name. The load action asks for a file,
 * through a replaceable function or the usual file dialog, runs the template's DBF or Excel import
 * and commits if the form is set to do so.
 */
#include "ref_excel_import_form.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "list/list_params.h"
#include "ref_excel_import.h"
#include "ref_nsi_books.h"
#include "shell_session.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>

namespace {

TImportFileAsk &FileAsk()
{
    // A local static is built on first use, so the function can be set before any form exists.
    static TImportFileAsk ask;
    return ask;
}

QString AskImportFile(QWidget *owner, const QString &filter)
{
    // An empty std::function tests false, so the file dialog serves until a function is set, and
    // again after an empty one is passed.
    if (FileAsk())
        return FileAsk()(owner, filter);
    return QFileDialog::getOpenFileName(owner, QString(), QString(), filter);
}

} // namespace

void SetImportFileAsk(TImportFileAsk ask)
{
    FileAsk() = std::move(ask);
}

TFormImportExcel::TFormImportExcel(QWidget *owner) : TFormBaseDBGrid(owner)
{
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
}

const TPDClass *TFormImportExcel::GetPDObjectClass() const
{
    return &TpdExcelImport::Class();
}

const TPDListClass *TFormImportExcel::GetPDListClass() const
{
    return &TpdExcelImportList::Class();
}

TPDList *TFormImportExcel::CreateDefaultList()
{
    // Missing parameters and a blank filter both give an empty name, which selects all templates.
    const TParamsCxGrid *params = GridParams();
    const QString className = params ? Variant::ToString(params->FilterValue) : QString();
    if (className.isEmpty())
        return TPDList::CreateAll<TpdExcelImportList>(GetSession(), &TpdExcelImport::Class());
    return TPDList::CreateByFilterValues<TpdExcelImportList>(GetSession(), {className}, QStringLiteral("PdName"),
                                                             &TpdExcelImport::Class());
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
    auto *import = dynamic_cast<TpdExcelImport *>(CurrentObject());
    if (!import)
        return;
    // Only 1 means DBF; any other value takes the Excel filter and import.
    const bool dbf = import->IsDbf() == 1;
    const QString fileName = AskImportFile(this, dbf ? QStringLiteral("*.dbf") : QStringLiteral("*.xls"));
    // A cancelled file dialog returns an empty name, so nothing is loaded or committed.
    if (fileName.isEmpty())
        return;
    if (dbf)
        import->ImportDbfFile(fileName, nullptr, nullptr, 0);
    else
        import->ImportExcelFile(fileName, nullptr, 0);
    // Reached only when the import returns normally; an exception from it skips the commit.
    if (AutoCommit())
        GetSession()->Commit();
}

void RegisterExcelImportForm()
{
    RegisterFormClass(TFormImportExcel::Class(), QStringLiteral("Загрузка из Excel"));
    // Order 360 places this after the script at 350 that makes the folder the node hangs under.
    RegisterSchemaScript(QStringLiteral("reference.forms.excel_import"), 360,
                         TreeNodeInsertSQL(-6061, ReferenceBooksFolderID, QStringLiteral("Загрузка из Excel"),
                                           QStringLiteral("sprstd_.bpl"), QStringLiteral("TFormImportExcel"), 6061,
                                           70));
}
