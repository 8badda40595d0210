#pragma once

#include "form_base.h"
#include "fw_types.h"

#include <QTreeView>

#include <memory>

class QCheckBox;
class QFileSystemModel;
class QListWidget;
class QPushButton;
class TDataSet;
class TDMSession;
class TSQLQuery;
class TPDClass;
class TScript;
class TqrbDBDateEdit;

// The folder tree of the export: one tree from the file system's root, its
// chosen folder kept as DirLabel (what the property saver stores).
class TExpFolderTree : public QTreeView
{
    Q_OBJECT
    Q_PROPERTY(QString DirLabel READ DirLabel WRITE SetDirLabel)

public:
    explicit TExpFolderTree(QWidget *parent = nullptr);

    QString DirLabel() const { return m_folder; }
    // Shows and selects the folder; a folder that no longer exists leaves the
    // current one.
    void SetDirLabel(const QString &folder);

signals:
    void folderChanged(const QString &folder);

private:
    QFileSystemModel *m_model;
    QString m_folder;
};

// "Выгрузка в DBF": query scripts (".sql" files of a folder) run for a period,
// their rows written into dBASE tables named after the scripts, in the same
// folder, for other programs.
class TFormBaseExpDbf : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseExpDbf, TFormBase)

public:
    explicit TFormBaseExpDbf(QWidget *owner = nullptr);
    ~TFormBaseExpDbf() override;

    static int GetTreeID() { return 6118; }
    static QString GetPackageName() { return QStringLiteral("form_base_.bpl"); }
    static QString GetRevision() { return TFormBase::GetRevision() + QStringLiteral("$Revision:1.1$ "); }
    // The generic reference-book class through whose mapper the scripts' SQL
    // opens, found by name since the reference books sit above the forms.
    static const TPDClass *GetPDObjectClass();

    // The session set here, else the form's; "Нет сессии базы данных" when
    // there is none.
    TDMSession *Session() const;
    void SetSession(TDMSession *session) { m_session = session; }

    // The export of every selected script; what "Выгрузить" does.
    void Export();

    // The period and the scripts (what the user picks).
    TqrbDBDateEdit *edpDatBegin;
    TqrbDBDateEdit *edpDatEnd;
    QCheckBox *cbAddDatToName;
    TExpFolderTree *dirExp;
    QListWidget *fileExp;
    QPushButton *btnExport;

    // The folder shown and the ".sql" files in it.
    QString Folder() const { return dirExp->DirLabel(); }
    void SetFolder(const QString &folder) { dirExp->SetDirLabel(folder); }
    void RefreshFiles();
    // The script being exported, the result of the last one (read row by row
    // from the engine's cursor as the table is written) and whether its
    // folder holds a structure template.
    QString ScriptName() const { return m_scriptName; }
    TDataSet *Source() const { return m_source; }
    bool HasTemplate() const { return m_hasTemplate; }

protected:
    // Text added to a table's name: "_" + the begin date as yyyy.mm.dd, and
    // "_" + the end date when it differs, only with cbAddDatToName checked.
    virtual QString GetPeriodSuffix();
    // The script variables of the period: the TDateTime "BegDat" and "EndDat".
    virtual void AddPeriodVariables(TScript &script);
    // Runs the current script and opens the SQL it leaves in "Result".
    virtual void OpenScriptQuery();

    void FormShow() override;

private:
    bool CheckPeriod();
    void ExportScript(const QString &fileName);

    TDMSession *m_session = nullptr;
    QString m_scriptName;
    TDataSet *m_source = nullptr;
    // The scripts' results: the rows go from the cursor into the table,
    // none is kept in memory.
    std::unique_ptr<TSQLQuery> m_cursor;
    bool m_hasTemplate = false;
};

// Registers "Выгрузка в DBF" in the form registry.
void RegisterExpDbfForm();
