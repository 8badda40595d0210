/*
 * Exports the results of script-built queries to DBF files. Picking a folder in the tree emits
 * folderChanged, which refills the list of its .sql scripts; Export checks the period and passes
 * the selected scripts to ExportScript one by one. There OpenScriptQuery runs the script with the
 * period as variables, takes the SELECT it returns and opens it on m_cursor, and the rows are
 * written next to the script through m_source. The script name, source and template flag are
 * members shared by these steps, so they are set anew for each script.
 */
#include "form_exp_dbf.h"

#include "db/db_sqltext.h"
#include "dbf/dbf_export.h"
#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_nsi.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "script/korvel_bin.h"
#include "script/script_engine.h"
#include "sql/sql_query.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

const QString PeriodError = QStringLiteral("Неверный период!");

// The date of an editor; a text that is no date counts as none.
TDateTime EditorDate(const TqrbDBDateEdit *editor)
{
    try {
        return editor->ParseText();
    } catch (const Exception &) {
        return TDateTime();
    }
}

} // namespace

// --- TExpFolderTree ---

TExpFolderTree::TExpFolderTree(QWidget *parent) : QTreeView(parent), m_model(new QFileSystemModel(this))
{
    m_model->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_model->setRootPath(QDir::rootPath());
    setModel(m_model);
    // Column 0 holds the folder name; size, type and date are of no use for picking a folder.
    for (int column = 1; column < m_model->columnCount(); ++column)
        hideColumn(column);
    header()->hide();
    connect(this, &QTreeView::clicked, this,
            [this](const QModelIndex &index) { SetDirLabel(m_model->filePath(index)); });
}

// Serves clicks and folders set from code alike. An empty text or a path that is no existing
// directory is ignored and the previous folder stays.
void TExpFolderTree::SetDirLabel(const QString &folder)
{
    const QFileInfo info(folder);
    if (folder.isEmpty() || !info.isDir())
        return;
    const QString path = info.absoluteFilePath();
    const QModelIndex index = m_model->index(path);
    if (index.isValid()) {
        setCurrentIndex(index);
        scrollTo(index);
    }
    // Tested after the tree was positioned, so choosing the current folder again still scrolls to
    // it but doesn't signal a change. The path is compared in absolute form, so a relative
    // spelling of the same folder counts as no change.
    if (path == m_folder)
        return;
    m_folder = path;
    emit folderChanged(m_folder);
}

// --- TFormBaseExpDbf ---

TFormBaseExpDbf::TFormBaseExpDbf(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("Выгрузка в DBF"));
    resize(640, 420);
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *period = new QGroupBox(QStringLiteral("Период"), this);
    period->setObjectName(QStringLiteral("gbPeriod"));
    auto *periodLayout = new QHBoxLayout(period);
    edpDatBegin = new TqrbDBDateEdit(period);
    edpDatBegin->setObjectName(QStringLiteral("edpDatBegin"));
    edpDatEnd = new TqrbDBDateEdit(period);
    edpDatEnd->setObjectName(QStringLiteral("edpDatEnd"));
    auto *labelBegin = new QLabel(QStringLiteral("С"), period);
    labelBegin->setBuddy(edpDatBegin);
    auto *labelEnd = new QLabel(QStringLiteral("по"), period);
    labelEnd->setBuddy(edpDatEnd);
    periodLayout->addWidget(labelBegin);
    periodLayout->addWidget(edpDatBegin);
    periodLayout->addWidget(labelEnd);
    periodLayout->addWidget(edpDatEnd);
    top->addWidget(period);
    cbAddDatToName = new QCheckBox(QStringLiteral("Добавить период в наименование"), this);
    cbAddDatToName->setObjectName(QStringLiteral("cbAddDatToName"));
    top->addWidget(cbAddDatToName);
    top->addStretch(1);
    layout->addLayout(top);

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    dirExp = new TExpFolderTree(splitter);
    dirExp->setObjectName(QStringLiteral("dirExp"));
    fileExp = new QListWidget(splitter);
    fileExp->setObjectName(QStringLiteral("fileExp"));
    fileExp->setSelectionMode(QAbstractItemView::ExtendedSelection);
    splitter->addWidget(dirExp);
    splitter->addWidget(fileExp);
    layout->addWidget(splitter, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnExport = new QPushButton(QStringLiteral("Выгрузить"), this);
    btnExport->setObjectName(QStringLiteral("btnExport"));
    bottom->addWidget(btnExport);
    layout->addLayout(bottom);

    // Connected before SetFolder below, so that a change of folder made there already reaches the
    // list.
    connect(dirExp, &TExpFolderTree::folderChanged, this, [this] { RefreshFiles(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { Guarded([this] { Export(); }); });
    SetFolder(QDir::currentPath());
    // The part before each dot is an object name given above; renaming a control means changing it
    // here as well.
    rsPropSaver->SetProperties(
        {QStringLiteral("edpDatBegin.Date"), QStringLiteral("edpDatEnd.Date"), QStringLiteral("dirExp.DirLabel")});
}

TFormBaseExpDbf::~TFormBaseExpDbf() = default;

const TPDClass *TFormBaseExpDbf::GetPDObjectClass()
{
    return RequiredPDClass(QStringLiteral("TpdFormBaseNsi"));
}

TDMSession *TFormBaseExpDbf::Session() const
{
    // A session set on the form itself goes before the one the form was opened with.
    return m_session ? m_session : RequireSession(FormSession());
}

void TFormBaseExpDbf::FormShow()
{
    TFormBase::FormShow();
    const QString suffix = QStringLiteral(" ") + TDbfWriter::Name() + QStringLiteral(" v.") + TDbfWriter::Version();
    // The form can be shown more than once; the test keeps the writer's name and version from
    // being appended again.
    if (!windowTitle().endsWith(suffix))
        setWindowTitle(windowTitle() + suffix);
}

void TFormBaseExpDbf::RefreshFiles()
{
    // Refilling drops the selection, so after a change of folder the scripts must be picked again.
    fileExp->clear();
    const QDir folder(Folder());
    fileExp->addItems(folder.entryList({QStringLiteral("*.sql")}, QDir::Files | QDir::Readable, QDir::Name));
}

bool TFormBaseExpDbf::CheckPeriod()
{
    const TDateTime begin = EditorDate(edpDatBegin);
    const TDateTime end = EditorDate(edpDatEnd);
    // Equal dates pass as a period of one day. An empty or unreadable date fails, and so does a
    // beginning after the end. The steps that follow read the editors again without checking, so
    // Export calls this first.
    if (!begin.isEmpty() && !end.isEmpty() && begin <= end)
        return true;
    FormMessage(windowTitle(), PeriodError, TMsgKind::Error);
    edpDatBegin->setFocus();
    return false;
}

QString TFormBaseExpDbf::GetPeriodSuffix()
{
    if (!cbAddDatToName->isChecked())
        return QString();
    const QDate begin = EditorDate(edpDatBegin).date();
    const QDate end = EditorDate(edpDatEnd).date();
    const QString format = QStringLiteral("yyyy.MM.dd");
    // From 1 to 31 January 2024 gives "_2024.01.01_2024.01.31"; a single day is written once, as
    // "_2024.01.01".
    QString suffix = QStringLiteral("_") + begin.toString(format);
    if (end != begin)
        suffix += QStringLiteral("_") + end.toString(format);
    return suffix;
}

void TFormBaseExpDbf::AddPeriodVariables(TScript &script)
{
    const QString type = QStringLiteral("TDateTime");
    // The names are part of the contract with the script files, which refer to the period by them.
    script.AddVariable(QStringLiteral("BegDat"), type, QVariant::fromValue(EditorDate(edpDatBegin)));
    script.AddVariable(QStringLiteral("EndDat"), type, QVariant::fromValue(EditorDate(edpDatEnd)));
}

void TFormBaseExpDbf::OpenScriptQuery()
{
    const QString path = QDir(Folder()).filePath(m_scriptName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("File: ") + m_scriptName + QStringLiteral(" not found"));
    TScript script;
    script.SetText(DecodeSharedText(file.readAll()));
    // The variables must be there before Compile, or a script that uses BegDat or EndDat would
    // meet unknown names.
    AddPeriodVariables(script);
    if (!script.Compile())
        throw Exception(script.ErrorMsg() + QStringLiteral(" File: ") + m_scriptName + QStringLiteral(" Position: ") +
                        script.ErrorPos());
    script.Execute();
    const QString sql = script.ResultText();
    // The text goes to the database only when it reads: a script must not be
    // a way to change data.
    if (sql.trimmed().isEmpty() || ClassifySQLText(sql) != TSQLTextKind::Select)
        throw Exception(QStringLiteral("Скрипт %1 не вернул запрос SELECT в Result").arg(m_scriptName));
    TDMSession *session = Session();
    if (!session)
        throw Exception(QStringLiteral("Не задана сессия для запроса"));
    // Created for the first script and reused by later ones. Forward-only is enough for an export
    // that goes through the rows once, and spares keeping those already read.
    if (!m_cursor) {
        m_cursor = std::make_unique<TSQLQuery>();
        m_cursor->SetForwardOnly(true);
    }
    session->GetDMObjectForClass(GetPDObjectClass())->ExecQuery(m_cursor.get(), sql, m_scriptName);
    // Set last: if a step above throws, m_source keeps the null that ExportScript gave it, not the
    // previous script's rows.
    m_source = m_cursor.get();
}

void TFormBaseExpDbf::ExportScript(const QString &fileName)
{
    m_hasTemplate = false;
    m_scriptName = fileName;
    const QDir folder(Folder());
    // A script deleted since the list was filled gets a message and a plain return, so Export goes
    // on with the next one. Errors raised further down are exceptions and end the whole run.
    if (!QFileInfo(folder.filePath(fileName)).isFile()) {
        FormMessage(windowTitle(), QStringLiteral("File: ") + fileName + QStringLiteral(" not found"), TMsgKind::Error);
        return;
    }
    m_source = nullptr;
    OpenScriptQuery();
    if (!m_source)
        return;
    // The optional template lies beside the script: for "sales.sql" it is "inisales.dbf", and its
    // field definitions are handed to the export.
    const QString templatePath =
        folder.filePath(QStringLiteral("ini") + QFileInfo(fileName).completeBaseName() + QStringLiteral(".dbf"));
    QVector<TDbfField> templateFields;
    if (QFileInfo(templatePath).isFile()) {
        templateFields = ReadDbfFields(templatePath);
        m_hasTemplate = true;
    }
    // With the period option on, "sales.sql" for 1 January 2024 goes to "sales_2024.01.01.dbf";
    // with it off, to "sales.dbf", the same name for every period.
    const QString target =
        folder.filePath(QFileInfo(fileName).completeBaseName() + GetPeriodSuffix() + QStringLiteral(".dbf"));
    ExportDataSetToDbf(m_source, target, m_hasTemplate ? &templateFields : nullptr);
    // The cursor is released: the next script's text may be another.
    if (m_source == m_cursor.get())
        m_cursor->CloseResult();
}

void TFormBaseExpDbf::Export()
{
    if (!CheckPeriod())
        return;
    // Selected files in the list's order, not in the order they were picked.
    for (int row = 0; row < fileExp->count(); ++row) {
        QListWidgetItem *item = fileExp->item(row);
        if (item->isSelected())
            ExportScript(item->text());
    }
    // Reached when no script threw; an exception leaves the loop and skips this message.
    FormMessage(windowTitle(), QStringLiteral("Экспорт закончен"), TMsgKind::Information);
}

void RegisterExpDbfForm()
{
    // Looks the class up first, so a repeated call doesn't register it twice.
    if (!FindFormClass(TFormBaseExpDbf::Class().ClassName()))
        RegisterFormClass(TFormBaseExpDbf::Class(), QStringLiteral("Выгрузка в DBF"));
}
