#pragma once

// Documents of two test processes closed and re-opened for real: process A
// (logged) closes into process B through an export procedure that makes a
// document of B in status 5 from the source. The test procedures of every
// kind record their calls; the engine's picks are answered by a script.

#include "flow_doc_fixture.h"

#include "document/flow_pd_export.h"
#include "model/flow_ui.h"

class TpdLifeDoc : public TpdTestFlowDoc
{
    Q_GADGET
    FW_PD_CLASS(TpdLifeDoc, TpdTestFlowDoc)
    Q_PROPERTY(TObjectID SourceDocID READ SourceDocID WRITE SetSourceDocID)

public:
    TObjectID SourceDocID() const { return m_sourceDocID; }
    void SetSourceDocID(TObjectID value) { SetIDValue(m_sourceDocID, value); }
    QString GetDocCaption() override { return QStringLiteral("Документ ") + Info(); }
    bool CanReopen() override { return Reopenable; }

    static inline bool Reopenable = true;

protected:
    TpdLifeDoc() = default;

private:
    TObjectID m_sourceDocID;
};

class TdmLifeDoc : public TdmTestFlowDoc
{
    Q_GADGET
    FW_DM_CLASS(TdmLifeDoc)

protected:
    explicit TdmLifeDoc(TDMSession *session) : TdmTestFlowDoc(session) {}
    void DeclareColumns() override
    {
        TdmTestFlowDoc::DeclareColumns();
        CreateSyncedParam(&TpdLifeDoc::staticMetaObject, QStringLiteral("SourceDocID"), 0, 0, QString(),
                          QStringLiteral("doc_id"));
    }
};

// What the test procedures saw.
struct LifeCalls
{
    static inline QStringList calls;
    static inline TObjectID lastTarget;
    static inline QVariant lastParams;
    static inline QList<bool> quiet;
};

class ScriptedFlowUI : public IFlowUI
{
public:
    bool PickManualExports(TpdFlowDoc *, TObjectID processInID, QList<TObjectID> &picked) override
    {
        asked << processInID;
        picked = answer;
        return !cancel;
    }
    void ShowCheckMessage(const QString &text) override { messages << text; }
    void ShowWaitWindow() override { ++waitShown; }
    void HideWaitWindow() override { ++waitHidden; }

    int waitShown = 0;
    int waitHidden = 0;
    bool cancel = false;
    QList<TObjectID> answer;
    QList<TObjectID> asked;
    QStringList messages;
};

class FlowLifeTest : public FlowDocTest
{
protected:
    void RegisterModules() override;
    void SetUp() override
    {
        FlowDocTest::SetUp();
        LifeCalls::calls.clear();
        LifeCalls::lastTarget = TObjectID();
        LifeCalls::lastParams = QVariant();
        LifeCalls::quiet.clear();
        TpdLifeDoc::Reopenable = true;
        SetFlowUI(&ui);
    }
    void TearDown() override
    {
        SetFlowUI(nullptr);
        FlowDocTest::TearDown();
    }

    // A process of life documents; the caller frees it.
    TpdProcessIn *LifeProcess(const QString &kod, bool logged = false)
    {
        auto *process = New<TpdProcessIn>();
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->SetPDSClass(QStringLiteral("TpdLifeDoc"));
        process->SetIsLoged(logged ? 1 : 0);
        process->Save();
        return process;
    }

    // An outgoing entry: automatic (inExt 1) into next, or manual.
    TpdProcessOut *Outgoing(TpdProcessIn *process, const QString &proc, int inExt, const QString &next = QString(),
                            int disable = 0)
    {
        TpdProcessOut *entry = AddEntry(process, fekExport, proc, 0, disable);
        entry->SetInExt(inExt);
        entry->SetKodNextProcess(next);
        return entry;
    }

    TpdProcessOut *Check(TpdProcessIn *process, int kind, const QString &proc, int typeCheck, int disable = 0)
    {
        TpdProcessOut *entry = AddEntry(process, kind, proc, 0, disable);
        entry->TypeCheck()->SetValueIndex(typeCheck);
        return entry;
    }

    // A saved document of the process in status 1.
    TpdLifeDoc *NewDoc(TObjectID process, const QString &info = QStringLiteral("1"))
    {
        auto *doc = New<TpdLifeDoc>();
        doc->SetFlowProcessInID(process);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetInfo(info);
        doc->SetDat(Day(2024, 3, 1));
        doc->SetNum(7);
        doc->Save();
        return doc;
    }

    // The documents made from a source document.
    TpdFlowDocList *Made(TObjectID source) { return TpdFlowDocList::Create(session, source, TpdLifeDoc::Class()); }

    int Queued(TObjectID doc)
    {
        TFWPtr<TpdExportList> queue(TpdExportList::CreateByDoc(session, doc));
        return queue->GetCount();
    }

    ScriptedFlowUI ui;
};
