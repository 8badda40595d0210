/*
 * Turns a list of source objects into primary documents with lines. Run sorts the list by DocKeys
 * and cuts it into runs of equal keys; ExportGroup makes one document per run, then cuts that run
 * by LineKeys and has CreateDetails save one or two lines for each part. Subclasses supply the
 * values through FillDoc, FillDetail and FillSecondDetail, for which SetDocValues and
 * SetDetailValues are helpers. The whole export shares one save scope, so documents are kept
 * together or not at all.
 */
#include "primary/fin_export.h"

#include "fw_ptr.h"
#include "processes/fin_process.h"

#include <QHash>

#include <vector>

namespace {

[[noreturn]] void AbstractCall()
{
    throw Exception(QStringLiteral("Abstract Error"));
}

bool EqualByKeys(TPDObject *a, TPDObject *b, const QString &keys)
{
    // Empty keys make all items equal, so the whole list forms a single run: one document, or one
    // set of lines.
    return keys.isEmpty() || CompareObjectsByProps(a, b, keys) == 0;
}

// A status written by exports: the document waits for its own processing.
constexpr TObjectID ExportedDocStatus = TObjectID::fromInt(5);

} // namespace

void TExportFlowProcess::Run()
{
    if (!SourceList || SourceList->GetCount() == 0)
        return;
    try {
        // One save step for the whole export: the documents' saves join it
        // rather than set a savepoint each, and a failure takes back all
        // that this export wrote.
        TSaveScope scope(Session);
        // Runs are found by comparing neighbours only, so equal keys must stand together. Keys A,
        // B, A would give three documents unsorted and two once sorted. The source list itself is
        // reordered.
        if (!DocKeys.isEmpty())
            SourceList->Sort(DocKeys);
        SourceList->First();
        ForEachRun(SourceList, DocKeys, [this](TPDList *group) { return ExportGroup(group); });
        // Reached only when every group succeeded. On an exception the scope is destroyed without
        // it, before the handlers below add the prefix.
        scope.Done();
    } catch (const Exception &error) {
        throw Exception(ErrorPrefix + QLatin1Char(' ') + error.message());
    } catch (const std::exception &error) {
        throw Exception(ErrorPrefix + QLatin1Char(' ') + QString::fromUtf8(error.what()));
    }
}

// Hands each stretch of neighbouring items with equal keys to the handler as a list. By default
// the run holds copies and the source keeps its items; with takeItems the items themselves move
// into the run, so the caller must not need them in the source list afterwards.
void TExportFlowProcess::ForEachRun(TPDList *list, const QString &keys, const std::function<bool(TPDList *run)> &handle,
                                    bool takeItems)
{
    const int count = list->GetCount();
    if (count == 0)
        return;
    // The items first: taking them moves them out of the list.
    std::vector<TPDObject *> items;
    items.reserve(count);
    for (int i = 0; i < count; ++i)
        items.push_back(list->GetItem(i));
    // A list that names no class borrows that of its first item, which exists because an empty
    // list has already returned.
    const TPDClass *itemClass = list->PDClass() ? list->PDClass() : &items.front()->GetClass();
    TFWPtr<TPDList> run(TPDList::CreateFromDM<TPDList>(Session, nullptr, itemClass));
    // The copy of each identifier in the run, so that a repeated object
    // overwrites its copy without a search through the run.
    QHash<TObjectID, TPDObject *> copies;
    auto add = [&](TPDObject *source) {
        // Objects are merged by identifier within a run: 7, 7, 9 give two items, and the one for 7
        // carries the values of its last occurrence. Objects without an identifier are never
        // merged.
        TPDObject *target = source->HasID() ? copies.value(source->GetID()) : nullptr;
        if (!target && takeItems) {
            source->SetParent(run.get());
            target = source;
        } else if (!target) {
            target = source->GetClass().Create(run.get());
            target->SetID(source->GetID());
            target->AssignProperties(source, source->metaObject());
        } else {
            target->AssignProperties(source, source->metaObject());
        }
        if (source->HasID())
            copies.insert(source->GetID(), target);
    };
    auto flush = [&] {
        // A handler that returns false stops the whole export, not just its own run.
        if (!handle(run.get()))
            Abort();
        // The run is reused for the next stretch. The map points at its items, so both are emptied
        // together; a stale entry would send later values to an object no longer in the run.
        run->Clear();
        copies.clear();
    };

    add(items.front());
    for (int i = 1; i < count; ++i) {
        // Compared before the flush because, with takeItems, the previous item may sit in the run
        // that the flush empties. For keys A, A, B the flush comes at i = 2 with two items.
        if (!EqualByKeys(items[i - 1], items[i], keys))
            flush();
        add(items[i]);
    }
    // The last run has no differing neighbour to close it. It is never empty, as an item was added
    // just before.
    flush();
}

bool TExportFlowProcess::ExportGroup(TPDList *group)
{
    if (group->GetCount() == 0)
        return true;
    TFWPtr<TpdFlowDoc> doc(CreatePrimaryDoc());
    if (!doc)
        Abort();
    // The status is set after FillDoc, so neither the subclass nor the Closed status from
    // CreatePrimaryDoc survives in the saved document.
    FillDoc(doc.get(), group);
    // Whatever the create procedure stored, the document waits for its own
    // processing.
    doc->SetProcessStatusID(ExportedDocStatus);
    // Saved ahead of its lines, which refer to it by the identifier read below.
    doc->Save();
    if (!LineKeys.isEmpty())
        group->Sort(LineKeys);
    group->First();
    const TObjectID docID = doc->GetID();
    // The group holds the export's own copies, one per identifier, and is
    // not used after this: its items move into the line runs as they are.
    ForEachRun(
        group, LineKeys,
        [this, docID](TPDList *run) {
            CreateDetails(run, docID);
            return true;
        },
        true);
    // Called once the document and all its lines are saved, still inside the export's save scope.
    AfterExport(doc.get());
    return true;
}

TpdFlowDoc *TExportFlowProcess::CreatePrimaryDoc()
{
    TFWPtr<TpdFinProcessIn> process(TFWObject::Create<TpdFinProcessIn>(Session));
    process->Load(TargetProcessID);
    // An unknown target process gives null, as does a process that yields no document; ExportGroup
    // answers either with Abort.
    if (!process->HasID())
        return nullptr;
    TFWPtr<TpdFlowDoc> doc(CreateByProcess(Session, process.get()));
    if (!doc)
        return nullptr;
    doc->SetProcessStatusID(FlowStatus::Closed);
    // Ownership passes to the caller; on the earlier returns the smart pointers free what was
    // made.
    return doc.release();
}

void TExportFlowProcess::CreateDetails(TPDList *group, TObjectID docID)
{
    // Both lines are filled from the same run and differ only in the hook called. Each is bound to
    // the document before the hook runs and saved right after it.
    auto makeLine = [&](bool second) {
        TFWPtr<TpdPrimaryDocDetail> detail(TFWObject::Create<TpdPrimaryDocDetail>(Session));
        detail->SetPrimaryDocID(docID);
        if (second)
            FillSecondDetail(detail.get(), group);
        else
            FillDetail(detail.get(), group);
        detail->Save();
    };
    makeLine(false);
    if (SecondDetail)
        makeLine(true);
}

void TExportFlowProcess::FillDoc(TpdFlowDoc *, TPDList *)
{
    AbstractCall();
}

void TExportFlowProcess::FillDetail(TpdPrimaryDocDetail *, TPDList *)
{
    AbstractCall();
}

// Called only when SecondDetail is set, so a subclass that writes single lines need not override
// it.
void TExportFlowProcess::FillSecondDetail(TpdPrimaryDocDetail *, TPDList *)
{
    AbstractCall();
}

// Only fills the line; CreateDetails saves it once the hook returns.
void TExportFlowProcess::SetDetailValues(TpdPrimaryDocDetail *detail, TObjectID currencyID, TObjectID finArticleID,
                                         double psum, double psumNDS, TObjectID primaryDocArticleID, double psumUch,
                                         TObjectID balanceArticleObID, TObjectID balanceArticleSrID)
{
    detail->SetCurrencyID(currencyID);
    detail->SetFinArticleID(finArticleID);
    detail->SetPSum(psum);
    detail->SetPSumNDS(psumNDS);
    detail->SetPrimaryDocArticleID(primaryDocArticleID);
    detail->SetPSumUch(psumUch);
    detail->SetBalanceArticleObID(balanceArticleObID);
    detail->SetBalanceArticleSrID(balanceArticleSrID);
}

void TExportFlowProcess::SetDocValues(TpdFlowDoc *doc, const QString &rem, TDateTime dat, TDateTime datReg, double num,
                                      double numReg, TObjectID orgSupID, TObjectID orgRecID, TObjectID contractID,
                                      TObjectID docID)
{
    // The process decides which class of document is created, so the type is checked before any
    // field is set. The exception reaches the user through Run with ErrorPrefix in front.
    auto *primary = dynamic_cast<TpdPrimaryDoc *>(doc);
    if (!primary)
        throw Exception(QStringLiteral("Документ процесса не является первичным документом"));
    primary->SetRem(rem);
    primary->SetDat(dat);
    primary->SetDatReg(datReg);
    primary->SetNum(num);
    primary->SetNumReg(numReg);
    primary->SetOrgSupID(orgSupID);
    primary->SetOrgRecID(orgRecID);
    primary->SetContractID(contractID);
    primary->SetDocID(docID);
}
