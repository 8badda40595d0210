#pragma once

// The money-document journals: "Денежные операции" (every kind) and the
// cash journal "Движение наличных денежных средств". Both run every record
// operation through the operations controller, show the current document's
// lines under the list, keep separated documents (X = 1) out of sight until
// Ctrl+Alt+P, print several documents together and may re-read the list
// whenever the window is activated.

#include "frames/frame_adapters.h"
#include "fw_ptr.h"
#include "frames/frame_base_cx_grid.h"
#include "journal/flow_journal.h"

#include <functional>
#include <memory>

class QAction;
class TpdFinMoneyDoc2;
class TpdFlowDoc;
class TFormFinMoneyDocJournal;

// The lines of one money document, read-only; each row previews its full
// description under it.
class TFrameDoc2Line : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameDoc2Line(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
};

// Docks the lines frame under a journal: the lines of the current row's
// document. On an object list they are the current document's own; on a
// fast list (rows read by SQL) the journal says how they are read.
class TFrameAdapterDoc2Line : public TFormCxFrameAdapter
{
public:
    explicit TFrameAdapterDoc2Line(TFormFinMoneyDocJournal *journal);
    ~TFrameAdapterDoc2Line() override;

    TPDList *GetDetailList() override;

private:
    TFormFinMoneyDocJournal *m_journal;
    // What a fast list's row loaded; kept until the next row is shown.
    TFWPtr<TPDObject> m_rowDocument;
    TFWPtr<TPDList> m_rowLines;
    // The previous row's, which the frame may still hold while it changes over.
    TFWPtr<TPDObject> m_previousDocument;
    TFWPtr<TPDList> m_previousLines;
};

class TFormFinMoneyDocJournal : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDocJournal, TFormFlowcxDoc2)

public:
    explicit TFormFinMoneyDocJournal(QWidget *owner = nullptr);
    ~TFormFinMoneyDocJournal() override;

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    bool PrintSelectedTogether() override { return true; }

    // The hidden documents' condition, appended unless they are shown.
    static QString HiddenCondition() { return QStringLiteral(" and ( x = 0 or x is null ) "); }
    bool ShowsHidden() const { return m_showHidden; }
    // Ctrl+Alt+P: separated documents shown or hidden again; the list is re-read.
    void ToggleHidden();
    // "Обновлять по активизации".
    QAction *RefreshOnActivateItem() const { return m_refreshOnActivate; }
    // The window became active: the list is re-read when the item is ticked.
    void WindowActivated();

    // The lines of the document of a fast list's row "ID" (owned by the
    // caller; by the document when one was loaded, which then goes to the
    // caller too): here read by the document's identifier alone.
    virtual TPDList *FastRowLines(TObjectID docId, TFWPtr<TPDObject> &document);
    // The current row's identifier; null on an empty list.
    TObjectID CurrentRowID() const;
    TFrameAdapterDoc2Line *LinesAdapter() const { return m_lines.get(); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    void changeEvent(QEvent *event) override;
    // Adds a command to the grid's menu (guarded).
    QAction *AddJournalCommand(const char *name, const QString &caption, std::function<void()> handler,
                               const QKeySequence &keys = {});
    // The current row's money document loaded anew (owned by the caller);
    // null on an empty list.
    TpdFinMoneyDoc2 *LoadCurrentMoneyDoc();

private:
    std::unique_ptr<TFrameAdapterDoc2Line> m_lines;
    QAction *m_refreshOnActivate = nullptr;
    bool m_showHidden = false;
};

// "Денежные операции".
class TFormFinMoneyDocAll : public TFormFinMoneyDocJournal
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDocAll, TFormFinMoneyDocJournal)

public:
    explicit TFormFinMoneyDocAll(QWidget *owner = nullptr);
    static int GetTreeID() { return 12085; }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    TPDList *FastRowLines(TObjectID docId, TFWPtr<TPDObject> &document) override;

    // "Заполнить договора": lines take their debts' contracts; one commit.
    void FillContracts();
    // "Показать без договоров": the documents without contracts under the
    // journal's own condition.
    void ShowWithoutContracts();
    // "Аннулировать": the current document through every export entry of
    // "FinTransferMoneyControl" with the entry's next process; one commit.
    void Annul();

    QAction *FillContractsItem() const { return m_fill; }
    QAction *WithoutContractsItem() const { return m_without; }

protected:
    void FormShow() override;

private:
    QAction *m_fill = nullptr;
    QAction *m_without = nullptr;
};

// "Движение наличных денежных средств".
class TFormFinMoneyDoc2Mol : public TFormFinMoneyDocJournal
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2Mol, TFormFinMoneyDocJournal)

public:
    explicit TFormFinMoneyDoc2Mol(QWidget *owner = nullptr);
    static int GetTreeID() { return 12059; }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // "Пересчет номеров": the cash documents after the current one take the
    // next numbers of its process's sequence, all or nothing.
    void RecalcNumbers();
};

// The journals' class registrations; safe to call again.
void RegisterMoneyJournals();
