/*
 * Checks how an export turns a flat list of source objects into stored documents with lines. A
 * test fills the list with Source, Export hands it to TExportFlowProcess::Execute with the two
 * sets of grouping keys, and the exporter's Fill methods get each group and write totals and
 * counts into the document or line. Docs and Lines then read the tables back as short texts to
 * compare. The exporter object is made inside Execute, so tests steer and watch it through static
 * fields, which SetUp resets.
 */
#include "primary_fixture.h"

#include "model/flow_registry.h"
#include "primary/fin_export.h"

namespace {

// The test's source objects are the lines of source documents, kept in
// memory: Info names the source document, TypeDK the line group.
class TTestExporter : public TExportWithBalance
{
public:
    // Adds PSum over the group. The cast is unchecked, so the list must hold TpdPrimaryDocDetail
    // objects; an empty list gives 0.
    static double Sum(TPDList *group)
    {
        double sum = 0;
        for (int i = 0; i < group->GetCount(); ++i)
            sum += static_cast<TpdPrimaryDocDetail *>(group->GetItem(i))->PSum();
        return sum;
    }
    static TpdPrimaryDocDetail *First(TPDList *group) { return static_cast<TpdPrimaryDocDetail *>(group->GetItem(0)); }

    void FillDoc(TpdFlowDoc *doc, TPDList *group) override
    {
        // The check comes before any value is set, so a test can let one document through and stop
        // the export at the next.
        if (First(group)->Info() == failingDoc)
            throw Exception(QStringLiteral("сбой"));
        // The number counts the group's copies, the registration number adds their sums.
        SetDocValues(doc, First(group)->Info(), Day(2026, 3, 10), Day(2026, 3, 11), group->GetCount(), Sum(group),
                     badOrg, TObjectID(), TObjectID(), First(group)->GetID());
    }
    void FillDetail(TpdPrimaryDocDetail *detail, TPDList *group) override
    {
        // The total goes in as both PSum and PSumUch, and PSumNDS is 0. Info holds the number of
        // copies in the group.
        SetDetailValues(detail, BYN, TObjectID(), Sum(group), 0, TObjectID(), Sum(group), TObjectID(), TObjectID());
        detail->SetTypeDK(First(group)->TypeDK());
        detail->SetInfo(QString::number(group->GetCount()));
    }
    void FillSecondDetail(TpdPrimaryDocDetail *detail, TPDList *group) override
    {
        // PSum is not set here, so it stays 0 in the second line: a group total of 60 gives
        // PSumNDS 60 / 5 = 12.
        detail->SetPSumNDS(Sum(group) / 5);
        detail->SetTypeDK(First(group)->TypeDK());
        detail->SetInfo(QStringLiteral("НДС"));
    }
    void AfterExport(TpdFlowDoc *doc) override { finished << doc->GetID(); }

    // Empty unless a test sets it. FillDoc passes it on as an organisation, so an identifier with
    // no such row makes the database refuse the document.
    static inline TObjectID badOrg;
    static inline QString failingDoc;
    static inline QList<TObjectID> finished;
};

// An exporter that knows no second line.
class TPlainExporter : public TExportWithBalance
{
public:
    // The empty bodies are enough here: FillSecondDetail has no override, and asking for second
    // lines ends in "Abstract Error".
    void FillDoc(TpdFlowDoc *, TPDList *) override {}
    void FillDetail(TpdPrimaryDocDetail *, TPDList *) override {}
};

// A create procedure that hands back a document and still asks to abort. The export must obey the
// flag and not take the non-null document as success.
void CancellingCreate(const TSessionContext &context, TpdFlowDoc *&doc, bool &abort, TObjectID, TObjectID)
{
    doc = TFWObject::Create<TpdPrimaryDoc>(context.Work());
    abort = true;
}

class ExportTest : public PrimaryTest
{
protected:
    void SetUp() override
    {
        PrimaryTest::SetUp();
        // The factory is one shared instance and SetUp runs for each test, so the static local
        // makes the registration happen once per program run.
        static const bool registered = [] {
            TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("TestCancelCreate"), &CancellingCreate);
            return true;
        }();
        Q_UNUSED(registered);
        TTestExporter::badOrg = TObjectID();
        TTestExporter::failingDoc.clear();
        TTestExporter::finished.clear();
        target = NewProcess(QStringLiteral("EXP-1"), 12007, QStringLiteral("TpdPrimaryDoc"), QString());
        target->SetProcCreate(QStringLiteral("DefaultProcCreate"));
        target->Save();
        cancelling = NewProcess(QStringLiteral("EXP-2"), 12007, QStringLiteral("TpdPrimaryDoc"), QString());
        cancelling->SetProcCreate(QStringLiteral("TestCancelCreate"));
        cancelling->Save();
        // The processes are committed so that the Rollback after a failed export does not take
        // them away.
        session->Commit();
        sources.reset(TPDList::CreateFromDM<TPDList>(session, nullptr, &TpdPrimaryDocDetail::Class()));
    }

    void Source(qint64 id, const char *doc, int group, double psum)
    {
        // The identifier is set by hand, so two objects can share one; the line itself stays
        // unsaved.
        auto *line = TFWObject::Create<TpdPrimaryDocDetail>(sources.get());
        line->SetID(TObjectID::fromInt(id));
        line->SetInfo(QString::fromUtf8(doc));
        line->SetTypeDKValue(group);
        line->SetPSum(psum);
    }

    void Export(const QString &docKeys, const QString &lineKeys, bool second = false, TpdProcessIn *to = nullptr)
    {
        TExportFlowProcess::Execute<TTestExporter>(session, sources.get(), docKeys, lineKeys,
                                                   (to ? to : target)->GetID(), second);
    }

    // "Rem:Num:NumReg:status" of each stored document, by remark.
    QStringList Docs()
    {
        // Commits first, so that after a failed export the result shows what a caller who commits
        // would keep.
        session->Commit();
        // An empty table must give an empty list: SkipEmptyParts drops the one empty part that
        // split makes of an empty text.
        return Scalar(QStringLiteral("select list(t, '|') from (select rem || ':' || cast(num as integer) || ':' || "
                                     "cast(num_reg as integer) || ':' || cast(status as integer) || ':' || "
                                     "flow_process_in_id t from fin_primary_doc order by rem)"))
            .toString()
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }

    // "Info:type_dk:psum:psum_nds" of each line of the document of a remark.
    QStringList Lines(const QString &rem)
    {
        return Scalar(QStringLiteral("select list(t, '|') from (select l.info || ':' || l.type_dk || ':' || "
                                     "cast(l.psum as integer) || ':' || cast(l.psum_nds as integer) t from "
                                     "fin_primary_doc_detail l join fin_primary_doc d on d.primary_doc_id = "
                                     "l.primary_doc_id where d.rem = '%1' order by l.type_dk, l.info)")
                          .arg(rem))
            .toString()
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }

    TpdProcessIn *target = nullptr;
    TpdProcessIn *cancelling = nullptr;
    TFWPtr<TPDList> sources;
};

} // namespace

TEST_F(ExportTest, AnEmptyListMakesNothing)
{
    Export(QStringLiteral("Info"), QStringLiteral("TypeDK"), true);
    EXPECT_TRUE(Docs().isEmpty());
}

// The list is sorted first, so A, B, A gives two documents; lines group by
// their keys inside a document; every document reaches status 5 although the
// create procedure stored it in work.
TEST_F(ExportTest, GroupsBecomeDocumentsAndLineRunsBecomeLines)
{
    Source(1, "A", 1, 10);
    Source(2, "B", 1, 20);
    Source(3, "A", 2, 30);
    Source(4, "A", 1, 40);
    Export(QStringLiteral("Info"), QStringLiteral("TypeDK"));
    const QString process = IDToStr(target->GetID());
    // A has three copies and 10 + 30 + 40 = 80, B one copy and 20. The document number is the
    // count of copies because FillDoc sets it so.
    EXPECT_EQ(Docs(), (QStringList{QStringLiteral("A:3:80:5:") + process, QStringLiteral("B:1:20:5:") + process}));
    // Inside A the rows 10 and 40 share group 1 and make one line of 50; the row 30 is alone in
    // group 2.
    EXPECT_EQ(Lines(QStringLiteral("A")), (QStringList{QStringLiteral("2:1:50:0"), QStringLiteral("1:2:30:0")}));
    EXPECT_EQ(Lines(QStringLiteral("B")), QStringList{QStringLiteral("1:1:20:0")});
    EXPECT_EQ(TTestExporter::finished.size(), 2);
    // The caller's list is left sorted by the document keys, its objects unchanged.
    QStringList order;
    for (int i = 0; i < sources->GetCount(); ++i)
        order << static_cast<TpdPrimaryDocDetail *>(sources->GetItem(i))->Info();
    EXPECT_EQ(order, (QStringList{"A", "A", "A", "B"}));
    EXPECT_DOUBLE_EQ(TTestExporter::Sum(sources.get()), 100);
}

// With no keys nothing separates the objects: the three make one document of 10 + 20 + 30 = 60 and
// one line. Remark and type come from the first object, so A and 1 are expected though B has type
// 2. With the second detail a line with 60 / 5 = 12 is added.
TEST_F(ExportTest, EmptyKeysGiveOneDocumentAndTheSecondDetailDoublesTheLines)
{
    struct Case
    {
        bool second;
        QStringList lines;
    } cases[] = {
        {false, {QStringLiteral("3:1:60:0")}},
        {true, {QStringLiteral("3:1:60:0"), QStringLiteral("НДС:1:0:12")}},
    };
    for (const Case &c : cases) {
        sources->Clear();
        Source(1, "A", 1, 10);
        Source(2, "B", 2, 20);
        Source(3, "C", 1, 30);
        Export(QString(), QString(), c.second);
        const QStringList docs = Docs();
        ASSERT_EQ(docs.size(), 1);
        EXPECT_TRUE(docs.first().startsWith(QStringLiteral("A:3:60:5"))) << docs.first().toStdString();
        EXPECT_EQ(Lines(QStringLiteral("A")), c.lines);
        // Lines go before the documents they refer to, and the next case finds both tables empty.
        Direct(QStringLiteral("delete from fin_primary_doc_detail"));
        Direct(QStringLiteral("delete from fin_primary_doc"));
    }
}

// Two source objects of one identifier are one copy in the group: the later
// one overwrites the earlier.
TEST_F(ExportTest, OneCopyPerIdentifier)
{
    Source(1, "A", 1, 10);
    Source(1, "A", 1, 15);
    Source(2, "A", 1, 20);
    Export(QStringLiteral("Info"), QStringLiteral("TypeDK"));
    const QStringList docs = Docs();
    ASSERT_EQ(docs.size(), 1);
    // The 15 replaced the 10, so the group holds two copies and 15 + 20 = 35; without the
    // overwriting it would be 3 and 45.
    EXPECT_TRUE(docs.first().startsWith(QStringLiteral("A:2:35:5"))) << docs.first().toStdString();
    EXPECT_EQ(Lines(QStringLiteral("A")), QStringList{QStringLiteral("2:1:35:0")});
}

// Runs five ways to fail over the same two source objects. Each must come out as an Exception
// whose text starts with the common prefix, and after the caller's Rollback both tables must be
// empty.
TEST_F(ExportTest, EveryFailureIsWrappedAndTheRollbackLeavesNoDocument)
{
    const QString prefix = QStringLiteral("Ошибка создания первичного документа.  ");
    struct Case
    {
        const char *label;
        std::function<void()> run;
        QString message; // empty: only the prefix is checked
    } cases[] = {
        {"no process",
         [&] {
             // Called directly, since Export would replace a missing process by target.
             TExportFlowProcess::Execute<TTestExporter>(session, sources.get(), QStringLiteral("Info"), QString(),
                                                        TObjectID(), false);
         },
         prefix + QStringLiteral("Operation aborted")},
        {"unknown process",
         [&] {
             // An identifier that no process has; the text after the prefix is not fixed here.
             TExportFlowProcess::Execute<TTestExporter>(session, sources.get(), QStringLiteral("Info"), QString(),
                                                        TObjectID::fromInt(987654), false);
         },
         QString()},
        {"cancelling create procedure", [&] { Export(QStringLiteral("Info"), QString(), false, cancelling); },
         prefix + QStringLiteral("Operation aborted")},
        {"no second line",
         [&] {
             TExportFlowProcess::Execute<TPlainExporter>(session, sources.get(), QStringLiteral("Info"), QString(),
                                                         target->GetID(), true);
         },
         prefix + QStringLiteral("Abstract Error")},
        {"database error",
         [&] {
             TTestExporter::badOrg = TObjectID::fromInt(987654);
             Export(QStringLiteral("Info"), QString());
         },
         QString()},
    };
    for (const Case &c : cases) {
        sources->Clear();
        Source(1, "A", 1, 10);
        Source(2, "B", 1, 20);
        try {
            c.run();
            // ADD_FAILURE records the miss and goes on, so the later cases still run.
            ADD_FAILURE() << c.label << ": no error";
        } catch (const Exception &error) {
            if (c.message.isEmpty())
                EXPECT_TRUE(error.message().startsWith(prefix)) << c.label << ": " << error.what();
            else
                EXPECT_EQ(error.message(), c.message) << c.label;
        }
        session->Rollback();
        EXPECT_TRUE(Docs().isEmpty()) << c.label;
        EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc_detail")).toInt(), 0) << c.label;
        TTestExporter::badOrg = TObjectID();
    }
}

// A failure after the first document was made takes back all the export
// wrote, so that even a caller that commits keeps nothing of it.
TEST_F(ExportTest, AFailureTakesBackTheDocumentsAlreadyMade)
{
    Source(1, "A", 1, 10);
    Source(2, "B", 1, 20);
    // The documents are made in key order, so A is finished and B, the second, throws in FillDoc.
    TTestExporter::failingDoc = QStringLiteral("B");
    try {
        Export(QStringLiteral("Info"), QStringLiteral("TypeDK"), true);
        FAIL() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.message(), QStringLiteral("Ошибка создания первичного документа.  сбой"));
    }
    EXPECT_EQ(TTestExporter::finished.size(), 1);
    // Unlike the test above there is no Rollback: Docs commits, so the export itself must have
    // undone A's document and both of its lines.
    EXPECT_TRUE(Docs().isEmpty());
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_primary_doc_detail")).toInt(), 0);
}

// The two setters touch their own properties and no other.
TEST_F(ExportTest, TheSettersSetExactlyTheirProperties)
{
    TTestExporter exporter;
    // The stored properties (the writable ones) as texts.
    auto snapshot = [](TPDObject *object) {
        QVariantMap values;
        const QMetaObject *meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            // The bookkeeping columns follow any change.
            if (!property.isWritable() || name == QLatin1String("Owner") || name == QLatin1String("ChangeTime"))
                continue;
            const QVariant value = property.readOnGadget(object);
            // Identifiers and dates go through their own text functions. A type that QVariant
            // cannot turn into text would give an empty one before and after, and its change would
            // pass unseen.
            if (value.metaType() == QMetaType::fromType<TObjectID>())
                values.insert(name, IDToStr(value.value<TObjectID>()));
            else if (value.metaType() == QMetaType::fromType<TDateTime>())
                values.insert(name, DateTimeToStr(value.value<TDateTime>()));
            else
                values.insert(name, value.toString());
        }
        return values;
    };
    // Both snapshots come from one object, so they have the same keys. A property shows up if its
    // text differs, which is why the arguments below are neither empty nor zero: a value equal to
    // the default would be missing from the list.
    auto changed = [](const QVariantMap &before, const QVariantMap &after) {
        QStringList names;
        for (auto it = after.begin(); it != after.end(); ++it)
            if (before.value(it.key()) != it.value())
                names << it.key();
        names.sort();
        return names.join(QLatin1Char(',')).toStdString();
    };

    TFWPtr<TpdPrimaryDocDetail> line(TFWObject::Create<TpdPrimaryDocDetail>(session));
    const QVariantMap lineBefore = snapshot(line.get());
    exporter.SetDetailValues(line.get(), BYN, TObjectID::fromInt(11), 1, 2, TObjectID::fromInt(12), 3,
                             TObjectID::fromInt(13), TObjectID::fromInt(14));
    EXPECT_EQ(changed(lineBefore, snapshot(line.get())),
              "BalanceArticleObID,BalanceArticleSrID,CurrencyID,FinArticleID,PSum,PSumNDS,PSumUch,PrimaryDocArticleID");
    EXPECT_EQ(line->PrimaryDocID(), TObjectID());
    EXPECT_DOUBLE_EQ(line->PSumNDE(), 0);

    TFWPtr<TpdPrimaryDoc> doc(TpdPrimaryDoc::CreateNew(session));
    const QVariantMap docBefore = snapshot(doc.get());
    exporter.SetDocValues(doc.get(), QStringLiteral("r"), Day(2026, 3, 1), Day(2026, 3, 2), 4, 5,
                          TObjectID::fromInt(21), TObjectID::fromInt(22), TObjectID::fromInt(23),
                          TObjectID::fromInt(9));
    EXPECT_EQ(changed(docBefore, snapshot(doc.get())), "ContractID,Dat,DatReg,DocID,Num,NumReg,OrgRecID,OrgSupID,Rem");
    EXPECT_EQ(doc->Rem(), QStringLiteral("r"));
    EXPECT_EQ(DateToStr(doc->DatReg()), QStringLiteral("02.03.2026"));
    EXPECT_EQ(doc->DocID(), TObjectID::fromInt(9));
}
