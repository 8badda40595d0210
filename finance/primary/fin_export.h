#pragma once

// The engine of the exports that turn processed documents, or their lines,
// into primary documents of a target business process. A concrete exporter
// only fills one target header and one detail line from a group of source
// objects; the engine groups the sources by key paths, creates the target
// documents through the process's create procedure, gives them status 5 and
// wraps every failure in one message. Nothing is committed here: the
// caller's transaction keeps or drops the whole export.

#include "fw_dm.h"
#include "fw_pdlist.h"
#include "primary/fin_primary_doc.h"

#include <functional>

class TExportFlowProcess
{
public:
    // The message every failure inside an export starts with.
    static inline const QString ErrorPrefix = QStringLiteral("Ошибка создания первичного документа. ");

    virtual ~TExportFlowProcess() = default;

    // The source objects (owned by the caller), the ";"-separated property
    // paths that group them into documents and, inside a document, into
    // detail lines, the process of the target documents, whether each line
    // group gets a second (VAT) line, and the session of all reading and
    // writing.
    TPDList *SourceList = nullptr;
    QString DocKeys;
    QString LineKeys;
    TObjectID TargetProcessID;
    bool SecondDetail = false;
    TDMSession *Session = nullptr;

    // --- the steps a concrete exporter may change ---
    // Makes one target document from one group; false stops the export.
    virtual bool ExportGroup(TPDList *group);
    // Makes the detail line (and the second one when asked) of a line group.
    virtual void CreateDetails(TPDList *group, TObjectID docID);
    // Fill the header from the group, the first and the second detail line
    // from a line group. An exporter that does not fill one fails with the
    // abstract-call error when it is reached.
    virtual void FillDoc(TpdFlowDoc *doc, TPDList *group);
    virtual void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group);
    virtual void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group);
    // Sets these eight properties of the line, nothing else.
    virtual void SetDetailValues(TpdPrimaryDocDetail *detail, TObjectID currencyID, TObjectID finArticleID, double psum,
                                 double psumNDS, TObjectID primaryDocArticleID, double psumUch,
                                 TObjectID balanceArticleObID, TObjectID balanceArticleSrID);
    // Called with every finished target document.
    virtual void AfterExport(TpdFlowDoc *doc) { Q_UNUSED(doc); }

    // The whole export, run by an exporter of class E made for the call.
    template<class E>
    static void Execute(TDMSession *session, TPDList *sourceList, const QString &docKeys, const QString &lineKeys,
                        TObjectID targetProcessID, bool secondDetail)
    {
        E exporter;
        exporter.Session = session;
        exporter.SourceList = sourceList;
        exporter.DocKeys = docKeys;
        exporter.LineKeys = lineKeys;
        exporter.TargetProcessID = targetProcessID;
        exporter.SecondDetail = secondDetail;
        exporter.Run();
    }
    // The same for an exporter the caller made and filled in.
    void RunExport() { Run(); }

    // Sets these nine header properties of a primary document.
    void SetDocValues(TpdFlowDoc *doc, const QString &rem, TDateTime dat, TDateTime datReg, double num, double numReg,
                      TObjectID orgSupID, TObjectID orgRecID, TObjectID contractID, TObjectID docID);
    // A new document of the target process (status 2 in memory, owned by the
    // caller); null without a process or when its create procedure cancels.
    TpdFlowDoc *CreatePrimaryDoc();

protected:
    TExportFlowProcess() = default;

    // Sorts nothing: splits the list, in its order, into runs of objects
    // equal by keys and hands each run to handle as a list of copies, one
    // per identifier; handle's false stops silently. With takeItems the
    // list's own items move into the runs instead of being copied (for a
    // list of copies that is not used afterwards).
    void ForEachRun(TPDList *list, const QString &keys, const std::function<bool(TPDList *run)> &handle,
                    bool takeItems = false);

private:
    void Run();
};

// The base of the concrete exporters: no work after a document is made.
class TExportWithBalance : public TExportFlowProcess
{
public:
    void AfterExport(TpdFlowDoc *doc) override { Q_UNUSED(doc); }

protected:
    TExportWithBalance() = default;
};
