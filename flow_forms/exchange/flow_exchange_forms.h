#pragma once

// The queue and log forms of the exchange: the export queue (1010), the
// export log (1011), the import queue (1023, its rows in the exchange
// database), the import log (1014) and the change log of one document (1022),
// with the import run and the "Подробно" page that shows an exchange file as
// a web page through the style sheet beside it.

#include "form_head_db_grid.h"
#include "list/form_base_cx_grid.h"

#include <QStringList>

#include <functional>

class QTabWidget;
class QToolBar;
class THtmlFileView;
class TDMSession;
class TpdImportList;

// The open dialog of "Выбрать файл для импорта": the chosen file, empty when
// cancelled (a file dialog unless replaced).
using TImportArchiveDialog = std::function<QString(const QString &filter)>;
void SetImportArchiveDialog(TImportArchiveDialog hook);

// The picker of a process when an import row's code matches none: the chosen
// process's identifier, null when nothing was picked (the book No. 6032 with
// the message as its caption unless replaced).
using TImportProcessPicker = std::function<TObjectID(const QString &message)>;
void SetImportProcessPicker(TImportProcessPicker hook);

// "Очередь на экспорт".
class TFormFlowExport : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowExport, TFormBaseCxGrid)

public:
    explicit TFormFlowExport(QWidget *owner = nullptr);
    static int GetTreeID() { return 1010; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.3$"); }

    // "Удалить все": every queue entry deleted, without a question.
    void DeleteAllExecute();
    // "Экспортировать" (Ctrl+Enter): the export run over the rows shown.
    void ExportExecute();
    // The window became active: the rows are loaded anew.
    void FormActivate();
};

// What both logs share: the pages "Лог" and "Подробно" and the files the
// detail page produced for display.
class TFormExchangeLogBase : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormExchangeLogBase, TFormBaseEQGrid)

public:
    explicit TFormExchangeLogBase(QWidget *owner = nullptr);
    ~TFormExchangeLogBase() override;

    // The parent's text with the own one appended, every "Revision:" and "$" removed.
    static QString LogRevision(const QString &parentRevision);

    QTabWidget *Pages() const { return m_pages; }
    THtmlFileView *Browser() const { return m_browser; }
    QToolBar *DetailToolbar() const { return m_detailBar; }
    // The files produced for display, their position of the one shown.
    const QStringList &Files() const { return m_files; }
    int Position() const { return m_position; }

    // "Очистить" (Del): rows deleted from the current one on while they
    // have no file; the first row with a file stays.
    void ClearExecute();
    // "Назад" and "Следующий".
    void PriorFile();
    void NextFile();
    // The detail page became active: the current entry's file shown.
    void ShowDetail();
    // The page "Лог" became active again (and the form closes): the files
    // the page unpacked or wrote are deleted.
    void CleanFiles();
    void FormActivate();
    // The current entry's file path.
    QString CurrentFilePath() const;

protected:
    // The system constant holding the archives' password: "SN1", the one
    // of outgoing archives, unless the log says otherwise.
    virtual QString PasswordConstant() const { return QStringLiteral("SN1"); }
    // Without the style sheet the export log shows no page, the import log fails.
    virtual bool NeedsStyleSheet() const { return false; }
    void closeEvent(QCloseEvent *event) override;

private:
    void ShowSingleFile(const QString &filePath);
    void ShowArchive(const QString &filePath);
    void PageChanged(int index);

    QTabWidget *m_pages = nullptr;
    THtmlFileView *m_browser = nullptr;
    QToolBar *m_detailBar = nullptr;
    QStringList m_files;
    int m_position = 0;
    // What this page unpacked or wrote, the only files its clean-up deletes.
    QStringList m_written;
    // The folder the files of m_files were unpacked into.
    QString m_folder;
};

// "Лог экспорта".
class TFormExportLog : public TFormExchangeLogBase
{
    Q_OBJECT
    FORM_CLASS(TFormExportLog, TFormExchangeLogBase)

public:
    explicit TFormExportLog(QWidget *owner = nullptr);
    static int GetTreeID() { return 1011; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return LogRevision(TFormBaseEQGrid::GetRevision()); }

    // "Просмотр" (F3): the entry's export file opened with its program
    // (the list forms' OpenFile of IListFileDialogs).
    void ViewFileExecute();
};

// "Лог импорта".
class TFormImportLog : public TFormExchangeLogBase
{
    Q_OBJECT
    FORM_CLASS(TFormImportLog, TFormExchangeLogBase)

public:
    explicit TFormImportLog(QWidget *owner = nullptr);
    static int GetTreeID() { return 1014; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return LogRevision(TFormBaseEQGrid::GetRevision()); }

protected:
    QString PasswordConstant() const override { return QStringLiteral("SN2"); }
    bool NeedsStyleSheet() const override { return true; }
};

// "Очередь на импорт": the rows of the exchange database, whose session the
// form connects while it is open.
class TFormFlowImport : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowImport, TFormBaseEQGrid)

public:
    explicit TFormFlowImport(QWidget *owner = nullptr);
    // 1013 belongs to "Экспорт в".
    static int GetTreeID() { return 1023; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    // Connects the exchange session when it is not; raises "Ошибка при
    // подключении к базе данных в каталоге " + its folder.
    static void ConnectExchangeSession();
    // The import of the rows (of the exchange session) into the domain
    // session: one transaction per row, each logged in the import log; a
    // failing row stays queued, the user's abort ends the run.
    static void RunImport(TDMSession *session, TpdImportList *rows);

    // "Выбрать файл для импорта" (Ctrl+O).
    void ChooseFileExecute();
    // "Импортировать" (Ctrl+Enter): the run over the rows shown with the
    // interactive resolver of unmatched references.
    void ImportExecute();
    void FormActivate();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    void closeEvent(QCloseEvent *event) override;

private:
    class TBehaviour;
    // The list shows the exchange database's rows, so the form's own session
    // turns into the exchange one; the import writes into the work session
    // the form was opened in, kept here before that.
    void KeepWorkSession();
    TDMSession *m_workSession = nullptr;
};

// "Лог изменения документов": list number 1 shows the records of the
// document whose (identifier, table name in capitals) is the filter value.
class TFormFlowDocLog : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocLog, TFormBaseCxGrid)

public:
    explicit TFormFlowDocLog(QWidget *owner = nullptr);
    static int GetTreeID() { return 1022; }
    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
};

// Opens the change log of one document (as the journals do): the book
// No. 1022 with list number 1, read-only, in the session.
void ShowFlowDocLog(TDMSession *session, TObjectID docID, const QString &tableName);

// Registers the five forms and gives a new database their task-tree nodes.
void RegisterExchangeForms();
void UnregisterExchangeForms();
