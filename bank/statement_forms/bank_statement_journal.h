#pragma once

// "Выписка банка": the journal of bank statements. It imports statements from
// the banks' files, shows the current statement's lines, import log and
// entries under the list, turns the lines into money documents and makes
// the statement's entries ("Выгрузить выписку"), recalculates balances and
// sends statements to the exchange web service ("Сеанс связи").

#include "frames/frame_base_cx_grid.h"
#include "journal/flow_journal.h"

#include <functional>

class QPlainTextEdit;
class TFrameWireSpravkaLine;
class TpdBankMoneyDoc;
class TpdBankMoneyLine;

// The lines of one statement (the frame's filter value), read by its query
// file. Its commands turn lines into money documents and back; each command
// is one commit.
class TFrameBankMoneyLine : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameBankMoneyLine(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;

    // "Экспортировать" (the selected lines) and "Экспортировать все": each
    // line's money document by its statement's process; a line without an
    // export code counts as exported.
    void ExportExecute(bool all);
    // "Отменить экспорт" (the selected lines) and "Откатить все".
    void UndoExportExecute(bool all);

private:
    // Runs proc on the lines of the shown statement: the selected ones, or all.
    void ForLines(bool all, const std::function<void(TpdBankMoneyLine *line)> &proc);
};

class TFormBankMoneyDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormBankMoneyDoc, TFormFlowcxDoc2)

public:
    explicit TFormBankMoneyDoc(QWidget *owner = nullptr);
    ~TFormBankMoneyDoc() override;

    static int GetTreeID() { return 12057; }
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.11$"); }
    static QString Caption() { return QStringLiteral("Выписка банка"); }

    // The open dialog of the import commands and of the card's file load
    // (caption, filter); an empty answer is a cancel. Tests script it.
    using TOpenFileHook = std::function<QString(const QString &caption, const QString &filter)>;
    static void SetOpenFileHook(TOpenFileHook hook);

    // The bank statement readers the import commands run.
    enum TImportKind
    {
        ikBps,
        ikPrior,
        ikMtb,
        ikIdea
    };
    // One import command: the file, the template (the current statement,
    // else an empty one), the reader, the file deleted after a successful
    // import when the command's constant says so, the list on the new
    // statement. A failed import leaves the file and the list as they were.
    void ImportExecute(TImportKind kind);
    // "Выгрузить выписку": RunUnload for every selected statement; one commit.
    void UnloadExecute();
    void RunUnload(TpdBankMoneyDoc *statement);
    // "Пересчитать остатки".
    void RecalcExecute();
    // "Сеанс связи".
    void ServerSessionExecute();
    // The lines, the import log and the entries of the current row.
    void LoadDetails();

    TFrameBankMoneyLine *LinesFrame() const { return m_lines; }
    QPlainTextEdit *ImportLog() const { return m_log; }
    TFrameWireSpravkaLine *WiresFrame() const { return m_wires; }
    QWidget *WiresPage() const { return m_wiresPage; }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    QAction *AddJournalCommand(QMenu *menu, const char *name, const QString &caption, std::function<void()> handler);
    TObjectID CurrentRowID() const;

    TFrameBankMoneyLine *m_lines = nullptr;
    QPlainTextEdit *m_log = nullptr;
    QWidget *m_wiresPage = nullptr;
    TFrameWireSpravkaLine *m_wires = nullptr;
    // Off while the list itself is read again.
    bool m_detailsOnScroll = true;
};

// The open dialog of the statement forms (the journal's hook when set); an
// empty answer is a cancel.
QString AskStatementOpenFile(QWidget *owner, const QString &caption, const QString &filter);

// The journal in the form registry and the window side of the statement
// import; safe to call again.
void RegisterBankStatementForms();
