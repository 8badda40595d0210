// Process patterns and monitors on the embedded database: patterns with
// their objects and links, starting monitors, the two selections, and a
// document walked forward and back through test procedures and a scripted
// picker.

#include "life_fixture.h"

#include "pattern/flow_dm_pattern.h"
#include "pattern/flow_pd_pattern.h"
#include "fw_errors.h"
#include "sql/sql_params.h"

#include <algorithm>
#include <functional>

namespace {

// What the pattern's test procedures saw.
struct PatternCalls
{
    // The procedures are plain functions and cannot reach the fixture, so they write here. One
    // text is added for each call, and SetUp empties the list before a test.
    static inline QStringList calls;
};

// Records the call and then gives the most refusing answer there is, abort set and false returned,
// so the walk tests show that a pattern step heeds neither.
bool PatternClose(TpdFlowDoc *doc, bool &abort, TObjectID processInID)
{
    // The cast is unchecked, so these procedures may be registered just for processes whose
    // documents are TpdLifeDoc.
    PatternCalls::calls
        << QStringLiteral("close %1 %2").arg(static_cast<TpdLifeDoc *>(doc)->Info(), IDToStr(processInID));
    abort = true; // a pattern step goes on regardless
    return false;
}

// The backward counterpart: the walk fixture names it as the back procedure of both its close
// object and its export object.
void PatternOpen(TpdFlowDoc *doc, bool &abort, TObjectID processInID)
{
    PatternCalls::calls
        << QStringLiteral("open %1 %2").arg(static_cast<TpdLifeDoc *>(doc)->Info(), IDToStr(processInID));
    abort = true;
}

// Changes and saves the document before it throws, so there is a real write for the failed step to
// undo. The failed-step test then looks for the old info text in the table.
bool PatternCloseFails(TpdFlowDoc *doc, bool &, TObjectID)
{
    static_cast<TpdLifeDoc *>(doc)->SetInfo(QStringLiteral("changed"));
    doc->Save();
    throw Exception(QStringLiteral("Сбой процедуры"));
}

// Makes a document of the target process in status 5 from the source.
TObjectID PatternExport(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID targetID,
                        TpdProcessOut *processOut)
{
    // Pointers are recorded as present or nil, since their addresses could not be compared with a
    // fixed text. The document's key is written out, which shows that it arrives even when the
    // object does not.
    PatternCalls::calls << QStringLiteral("export [%1] %2 %3 %4")
                               .arg(info, doc ? QStringLiteral("doc") : QStringLiteral("nil"), IDToStr(docID),
                                    processOut ? QStringLiteral("entry") : QStringLiteral("nil"));
    TFWPtr<TpdLifeDoc> made(TFWObject::Create<TpdLifeDoc>(session));
    made->SetFlowProcessInID(targetID);
    made->SetProcessStatusID(FlowStatus::Imported);
    // Uses docID and not doc, because a pattern step passes no document object, as the nil in the
    // expected record shows.
    made->SetSourceDocID(docID);
    made->SetInfo(QStringLiteral("made"));
    made->Save();
    // The made object is let go on return, so the caller gets the key of a saved row and loads the
    // document itself.
    return made->GetID();
}

// Plays the user at a condition: it keeps what was offered and answers with a prepared key, or
// with a cancel. A plain ScriptedFlowUI has no such override, which the forward test uses to see
// the default behaviour.
class ScriptedPatternUI : public ScriptedFlowUI
{
public:
    bool PickPatternObject(TpdFlowObject *condition, const QList<TObjectID> &ids, TObjectID &picked) override
    {
        askedFor << condition->Name();
        offered = ids;
        // Filled even when the pick is cancelled, so the returned flag alone tells the caller
        // whether the key counts.
        picked = answer;
        return !cancelPick;
    }

    // Grows with each question, whereas offered is overwritten and shows the latest one.
    QStringList askedFor;
    QList<TObjectID> offered;
    TObjectID answer;
    bool cancelPick = false;
};

// A mapper's columns as "column TYPE" with " -> table" for a reference.
QStringList Columns(TSQLObjectBase *mapper)
{
    QStringList result;
    for (int i = 0; i < mapper->Params.Count(); ++i) {
        const TSQLParam *param = mapper->Params.GetItem(i);
        QString type;
        switch (param->DataType) {
        case TFieldType::String: type = QStringLiteral("VARCHAR(%1)").arg(param->Size); break;
        case TFieldType::DateTime: type = QStringLiteral("TIMESTAMP"); break;
        case TFieldType::Graphic: type = QStringLiteral("BLOB"); break;
        case TFieldType::Integer:
        case TFieldType::Float:
            // Both number types share this branch and are told apart by precision: 0 prints
            // INTEGER, while a precision of 18 with scale 0 prints NUMERIC(18,0).
            type = param->Precision == 0
                       ? QStringLiteral("INTEGER")
                       : QStringLiteral("NUMERIC(%1,%2)").arg(param->Precision).arg(param->NumericScale);
            break;
        // A type without a case shows as a question mark, so it fails the comparison instead of
        // dropping out of sight.
        default: type = QStringLiteral("?");
        }
        // The table name is put in lower case, so the expected text does not depend on how a
        // reference was declared. The column name keeps its letters, as TREE_NUM among the
        // expected columns shows.
        result << param->Name() + QLatin1Char(' ') + type +
                      (param->RefTable.isEmpty() ? QString() : QStringLiteral(" -> ") + param->RefTable.toLower());
    }
    return result;
}

// Turns an expected exception into a value, so a comparison can check its exact text and a failure
// prints what came instead. When nothing is thrown the result is a text of its own, "no error".
// Just Exception and its subclasses are caught; another type goes on to the test framework.
QString Message(const std::function<void()> &run)
{
    try {
        run();
    } catch (const Exception &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

} // namespace

// Adds the test procedures, a scripted picker and helpers that build rows through the model. The
// helpers save but do not commit, so each test decides when its rows are settled.
class FlowPatternTest : public FlowLifeTest
{
protected:
    void RegisterModules() override
    {
        FlowLifeTest::RegisterModules();
        // The static's initialiser registers the four procedures once, however often the fixture
        // asks for its modules.
        static const bool registered = [] {
            TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("PatternClose"), PatternClose);
            TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("PatternCloseFails"), PatternCloseFails);
            TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("PatternOpen"), PatternOpen);
            TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("PatternExport"), PatternExport);
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        FlowLifeTest::SetUp();
        PatternCalls::calls.clear();
        // Set anew for each test, which also puts the picker back after a test that installed
        // another UI or none.
        SetFlowUI(&picker);
    }

    // proc names the registered procedure of a forward step and back that of a backward one.
    // Arguments left out stay empty in the object, which some tests use to build incomplete
    // objects.
    TObjectID NewObject(const QString &name, int type, const QString &proc = QString(), const QString &back = QString(),
                        TObjectID process = TObjectID(), const QString &classIn = QString())
    {
        TFWPtr<TpdFlowObject> object(New<TpdFlowObject>());
        object->SetName(name);
        object->SetObjectTypeInt(type);
        object->SetProcString(proc);
        object->SetProcStringBack(back);
        object->SetProcessInID(process);
        object->SetFlowPdClassIn(classIn);
        object->Save();
        return object->GetID();
    }

    // Saved at once, because Place needs the pattern's key. The caller takes over the pointer and
    // keeps it in a TFWPtr.
    TpdFlowPattern *NewPattern(const QString &name = QStringLiteral("Схема"))
    {
        auto *pattern = New<TpdFlowPattern>();
        pattern->SetName(name);
        pattern->Save();
        return pattern;
    }

    // A pattern object of the process object, saved at once.
    TObjectID Place(TpdFlowPattern *pattern, TObjectID object, int treeNum = 0)
    {
        // Created inside the pattern's own list, so the pattern knows the object without being
        // read again. It is also saved by itself, because a link names its key before the pattern
        // is saved.
        auto *item = TFWObject::Create<TpdFlowPatternObject>(pattern->Objects());
        item->SetFlowObjectId(object);
        item->SetFlowPatternId(pattern->GetID());
        item->SetTreeNum(treeNum);
        item->Save();
        return item->GetID();
    }

    // A link of the pattern, stored with the pattern.
    void Link(TpdFlowPattern *pattern, TObjectID from, TObjectID to)
    {
        // Neither saved here nor given the pattern's key: saving the pattern does both. A test
        // that adds links therefore has to call Save on the pattern afterwards.
        auto *link = TFWObject::Create<TpdFlowLink>(pattern->Lines());
        // FlowObjectIn is the end the arrow leaves and FlowObjectOut the end it enters, both as
        // keys of pattern objects, not of process objects.
        link->SetFlowObjectInId(from);
        link->SetFlowObjectOutId(to);
    }

    // A saved line of the pattern at the pattern object.
    TObjectID NewLine(TObjectID pattern, TObjectID patternObject, TObjectID parent = TObjectID(), double idDoc = 0,
                      int status = flsInWork)
    {
        // parent is the line the walk came from, and procedure steps look for their document
        // through it. idDoc is the key of the line's own document as a plain number; the default
        // of 0 makes a line that has none.
        TFWPtr<TpdFlowMonitorLine> line(New<TpdFlowMonitorLine>());
        line->SetFlowPatternId(pattern);
        line->SetFlowPatternObjectId(patternObject);
        line->SetParentId(parent);
        line->SetIdDoc(idDoc);
        line->SetMonitorStatusInt(status);
        line->Save();
        return line->GetID();
    }

    // The caller takes over the loaded line, so each use puts it into a TFWPtr.
    TpdFlowMonitorLine *Line(TObjectID id) { return TPDObject::CreateById<TpdFlowMonitorLine>(session, id); }

    // Runs a line's step; the result, and whether the document went.
    TObjectID Step(TObjectID lineID, bool forward, bool &deleted, TObjectID target = TObjectID())
    {
        // The line is loaded by key for each step, so a test has to save its changes to a line
        // before stepping it. target matters to exports: it is the process of the document to be
        // made.
        TFWPtr<TpdFlowMonitorLine> line(Line(lineID));
        return line->Process(forward, deleted, target);
    }

    // Read from the table and not from a loaded document, so a step's effect is seen as stored. In
    // the walk tests 1 is a document in work and 2 a closed one.
    int DocStatus(TObjectID doc)
    {
        return Scalar(QStringLiteral("select status from test_flow_doc where test_flow_doc_id = ") + IDToStr(doc))
            .toInt();
    }

    ScriptedPatternUI picker;
};

// --- mappers and tables ---

TEST_F(FlowPatternTest, MappersDeclareThePartsColumnsAndTheTablesAgree)
{
    struct Case
    {
        const TPDClass *pdClass;
        const char *table;
        const char *key;
        QStringList columns;
    };
    // The type of the key and reference columns, kept in one place; a reference adds its table
    // after an arrow.
    const QString id = QStringLiteral(" NUMERIC(18,0)");
    const QStringList stamp{QStringLiteral("Changetime TIMESTAMP")};
    // The lists are compared in order, so a column that is moved in a mapper has to be moved here
    // as well.
    const Case cases[] = {
        {&TpdFlowObject::Class(),
         "flow_object",
         "flow_object_id",
         {QStringLiteral("Name VARCHAR(250)"), QStringLiteral("Info VARCHAR(250)"),
          QStringLiteral("flow_pd_class_in VARCHAR(250)"), QStringLiteral("owner VARCHAR(32)"),
          QStringLiteral("Changetime TIMESTAMP"), QStringLiteral("flow_pd_class_out VARCHAR(250)"),
          QStringLiteral("object_type INTEGER"), QStringLiteral("proc VARCHAR(250)"),
          QStringLiteral("proc_back VARCHAR(250)"), QStringLiteral("is_multi INTEGER"),
          QStringLiteral("process_in_id") + id + QStringLiteral(" -> flow_process_in")}},
        {&TpdFlowPattern::Class(),
         "flow_pattern",
         "flow_pattern_id",
         {QStringLiteral("Name VARCHAR(250)"), QStringLiteral("owner VARCHAR(32)"),
          QStringLiteral("Changetime TIMESTAMP"), QStringLiteral("Info VARCHAR(250)"), QStringLiteral("Images BLOB"),
          QStringLiteral("user_group VARCHAR(250)")}},
        {&TpdFlowPatternObject::Class(),
         "flow_pattern_object",
         "flow_pattern_object_id",
         {QStringLiteral("flow_object_id") + id + QStringLiteral(" -> flow_object"),
          QStringLiteral("Changetime TIMESTAMP"), QStringLiteral("Owner VARCHAR(32)"),
          QStringLiteral("flow_pattern_id") + id, QStringLiteral("TREE_NUM NUMERIC(18,0)")}},
        {&TpdFlowLink::Class(),
         "flow_link",
         "flow_link_id",
         {QStringLiteral("flow_object_in_id") + id + QStringLiteral(" -> flow_pattern_object"),
          QStringLiteral("owner VARCHAR(32)"), QStringLiteral("Changetime TIMESTAMP"),
          QStringLiteral("flow_object_out_id") + id + QStringLiteral(" -> flow_pattern_object"),
          QStringLiteral("flow_pattern_id") + id + QStringLiteral(" -> flow_pattern")}},
        {&TpdFlowMonitor::Class(),
         "flow_monitor",
         "flow_monitor_id",
         {QStringLiteral("Name VARCHAR(250)"), QStringLiteral("owner VARCHAR(32)"),
          QStringLiteral("Changetime TIMESTAMP"), QStringLiteral("Info VARCHAR(250)")}},
        {&TpdFlowMonitorLine::Class(),
         "flow_monitor_line",
         "flow_monitor_line_id",
         {QStringLiteral("Name VARCHAR(250)"), QStringLiteral("Info VARCHAR(250)"),
          QStringLiteral("count_max NUMERIC(3,0)"), QStringLiteral("owner VARCHAR(32)"),
          QStringLiteral("Changetime TIMESTAMP"), QStringLiteral("count_in NUMERIC(3,0)"),
          QStringLiteral("id_doc NUMERIC(18,0)"),
          QStringLiteral("flow_object_id") + id + QStringLiteral(" -> flow_pattern_object"),
          QStringLiteral("flow_pattern_id") + id + QStringLiteral(" -> flow_pattern"),
          QStringLiteral("line_status INTEGER"), QStringLiteral("parent_id") + id,
          QStringLiteral("flow_monitor_line_child_id") + id, QStringLiteral("org_id") + id,
          QStringLiteral("mol_id") + id, QStringLiteral("flow_monitor_id") + id + QStringLiteral(" -> flow_monitor")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.table);
        // The cast also checks the mapper's base class: a mapper of another kind gives null, and
        // the assertion stops before it is used.
        auto *mapper = dynamic_cast<TSQLObject3 *>(session->GetDMObjectForClass(c.pdClass));
        ASSERT_NE(mapper, nullptr);
        EXPECT_EQ(mapper->GetTableName(), QString::fromLatin1(c.table));
        EXPECT_EQ(mapper->GetIDFieldName(), QString::fromLatin1(c.key));
        EXPECT_EQ(Columns(mapper), c.columns);
        // No proposals means that the real table already fits what the mapper declares.
        EXPECT_EQ(StructureProposals(*c.pdClass), QStringList());
    }
    EXPECT_EQ(TpdFlowObject::Class().GetClassCaption(), QStringLiteral("Объект процесса"));
    EXPECT_EQ(TpdFlowPattern::Class().GetClassCaption(), QStringLiteral("Шаблон процесса"));
    EXPECT_EQ(TpdFlowPatternObject::Class().GetClassCaption(), QStringLiteral("Объект шаблона процесса"));
    EXPECT_EQ(TpdFlowMonitorLine::Class().GetClassCaption(), QStringLiteral("Линия монитора"));
}

TEST_F(FlowPatternTest, PickValuesCarryTheirNamesAndAreStoredByIndex)
{
    TFWPtr<TpdFlowObject> object(New<TpdFlowObject>());
    EXPECT_EQ(object->ObjectType()->Names(),
              (QStringList{QStringLiteral("Бизнес операция"), QStringLiteral("Процедура закрытия"),
                           QStringLiteral("Процедура экспорта"), QStringLiteral("Процедура условия"),
                           QStringLiteral("Выбор ИЗ")}));
    TFWPtr<TpdFlowMonitorLine> line(New<TpdFlowMonitorLine>());
    EXPECT_EQ(line->MonitorStatus()->Names(),
              (QStringList{QStringLiteral("Новый объект"), QStringLiteral("В обработке"), QStringLiteral("Закрыт"),
                           QStringLiteral("Импортирован")}));

    // A pick value is stored by its position among the names. fotChoice is the fifth name and is
    // read back as 4; flsImported is the fourth of its list and is read back as 3.
    object->SetObjectTypeInt(fotChoice);
    object->SetIsMulti(1);
    object->Save();
    line->MonitorStatus()->SetValueIndex(flsImported);
    // Too large for 32 bits, but a double holds whole numbers exactly up to 2 to the power of 53,
    // so the value can be compared for equality after the round trip.
    line->SetIdDoc(123456789012.0);
    // The largest value that fits the column, which is declared with three digits.
    line->SetCountMax(999);
    line->Save();
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select object_type from flow_object")).toInt(), 4);
    EXPECT_EQ(Scalar(QStringLiteral("select line_status from flow_monitor_line")).toInt(), 3);
    // The document's identifier is stored as the plain number.
    EXPECT_EQ(Scalar(QStringLiteral("select id_doc from flow_monitor_line")).toLongLong(), 123456789012LL);

    TFWPtr<TpdFlowObject> readObject(TPDObject::CreateById<TpdFlowObject>(session, object->GetID()));
    EXPECT_EQ(readObject->ObjectType()->GetName(), QStringLiteral("Выбор ИЗ"));
    EXPECT_EQ(readObject->IsMulti(), 1);
    TFWPtr<TpdFlowMonitorLine> readLine(Line(line->GetID()));
    EXPECT_EQ(readLine->MonitorStatusInt(), flsImported);
    EXPECT_EQ(readLine->IdDoc(), 123456789012.0);
    EXPECT_EQ(readLine->CountMax(), 999);
}

TEST_F(FlowPatternTest, ChartIsCopiedOnAssignmentAndStoredByteForByte)
{
    TFWPtr<TpdFlowPattern> pattern(NewPattern());
    EXPECT_FALSE(pattern->GetModified());
    // At 5 MB the chart is far larger than one Firebird blob segment, which is limited to 64 KB,
    // so the joining of the pieces is tested too.
    QByteArray chart(5 * 1024 * 1024, '\0');
    // Fills the chart with a repeatable mix of bytes. qint64 is needed because the last index,
    // 5242879, times 7919 is about 41.5 billion and would overflow an int. Index 0 gives a zero
    // byte, so a chart handled as zero-terminated text would come back empty.
    for (int i = 0; i < chart.size(); ++i)
        chart[i] = char((qint64(i) * 7919) >> 3);
    // Both arrays share their bytes until source is written to below. That write gives source its
    // own copy, so chart stays the expected value.
    QByteArray source = chart;
    pattern->SetChart(source);
    EXPECT_TRUE(pattern->GetModified());
    source[0] = char(chart[0] + 1); // the caller's bytes are not the pattern's
    EXPECT_EQ(pattern->Chart(), chart);
    pattern->Save();

    TFWPtr<TpdFlowPattern> empty(NewPattern(QStringLiteral("Пустая")));
    empty->SetChart(QByteArray());
    empty->Save();
    session->Commit();

    // Without this, the loads below could be served from memory and would say nothing about the
    // stored bytes.
    session->ClearCaches();
    TFWPtr<TpdFlowPattern> read(TPDObject::CreateById<TpdFlowPattern>(session, pattern->GetID()));
    EXPECT_EQ(read->Chart().size(), chart.size());
    // Compared inside EXPECT_TRUE, so that a mismatch does not print megabytes of bytes.
    EXPECT_TRUE(read->Chart() == chart);
    // Reading a chart must not count as changing it.
    EXPECT_FALSE(read->GetModified());
    TFWPtr<TpdFlowPattern> readEmpty(TPDObject::CreateById<TpdFlowPattern>(session, empty->GetID()));
    EXPECT_TRUE(readEmpty->Chart().isEmpty());
}

// A second pattern is stored beside the first, so the row counts also show that saving or deleting
// one pattern leaves the other alone.
TEST_F(FlowPatternTest, PatternKeepsItsObjectsAndLinksAndDeletesThemFirst)
{
    const TObjectID doc = NewObject(QStringLiteral("Док"), fotDocument);
    const TObjectID proc = NewObject(QStringLiteral("Закрытие"), fotClose, QStringLiteral("PatternClose"));
    TFWPtr<TpdFlowPattern> pattern(NewPattern());
    pattern->SetUserGroup(QStringLiteral("BUH"));
    const TObjectID a = Place(pattern.get(), doc, 6038);
    const TObjectID b = Place(pattern.get(), proc);
    Link(pattern.get(), a, b);
    pattern->Save();
    TFWPtr<TpdFlowPattern> other(NewPattern(QStringLiteral("Другая")));
    const TObjectID c = Place(other.get(), doc);
    const TObjectID d = Place(other.get(), doc);
    Link(other.get(), c, d);
    other->Save();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("flow_link"), QStringLiteral("flow_pattern_id = ") + IDToStr(pattern->GetID())), 1);

    TFWPtr<TpdFlowPattern> read(TPDObject::CreateById<TpdFlowPattern>(session, pattern->GetID()));
    EXPECT_EQ(read->UserGroup(), QStringLiteral("BUH"));
    ASSERT_EQ(read->Objects()->GetCount(), 2);
    ASSERT_EQ(read->Lines()->GetCount(), 1);
    TpdFlowLink *link = read->Lines()->Item(0);
    EXPECT_EQ(link->FlowObjectInId(), a);
    EXPECT_EQ(link->FlowObjectOutId(), b);
    // Takes two steps: the link leads to a pattern object, and that one to the process object
    // which has the name.
    EXPECT_EQ(link->FlowObjectIn()->FlowObject()->Name(), QStringLiteral("Док"));
    EXPECT_EQ(link->FlowObjectIn()->TreeNum(), 6038);
    EXPECT_EQ(link->FlowObjectOut()->FlowObject()->ProcString(), QStringLiteral("PatternClose"));
    EXPECT_EQ(link->FlowPattern()->Name(), QStringLiteral("Схема"));

    // The scheme editor replaces all objects and links on each save.
    read->Lines()->DeleteAll();
    // The objects go after the links, because a link refers to two of them.
    read->Objects()->DeleteAll();
    const TObjectID e = Place(read.get(), proc);
    const TObjectID f = Place(read.get(), doc);
    // Runs from the object placed second to the one placed first, so ends stored the wrong way
    // round would show in the query below.
    Link(read.get(), f, e);
    read->Save();
    session->Commit();
    // Two new objects here and two in the other pattern make four, so the replaced pair is really
    // gone.
    EXPECT_EQ(Rows(QStringLiteral("flow_pattern_object")), 4);
    EXPECT_EQ(Rows(QStringLiteral("flow_link"), QStringLiteral("flow_object_in_id = ") + IDToStr(f) +
                                                    QStringLiteral(" and flow_object_out_id = ") + IDToStr(e)),
              1);

    read->Delete();
    session->Commit();
    // What remains belongs to the other pattern: its own row, its two objects and their link.
    EXPECT_EQ(Rows(QStringLiteral("flow_pattern")), 1);
    EXPECT_EQ(Rows(QStringLiteral("flow_pattern_object")), 2);
    EXPECT_EQ(Rows(QStringLiteral("flow_link")), 1);
}

TEST_F(FlowPatternTest, MonitorLoadsItsLinesAndDeletesThemFirst)
{
    const TObjectID doc = NewObject(QStringLiteral("Док"), fotDocument);
    TFWPtr<TpdFlowPattern> pattern(NewPattern());
    const TObjectID a = Place(pattern.get(), doc);
    TFWPtr<TpdFlowMonitor> monitor(New<TpdFlowMonitor>());
    monitor->SetName(QStringLiteral("Монитор"));
    // Neither the pattern nor the status has a column among those declared for flow_monitor.
    // Setting them must not disturb the save.
    monitor->SetFlowPatternId(pattern->GetID());
    monitor->SetMonitorStatus(0.5);
    monitor->Save();
    TFWPtr<TpdFlowMonitor> other(New<TpdFlowMonitor>());
    other->SetName(QStringLiteral("Другой"));
    other->Save();
    // The first monitor comes twice and the other once, so the counts 2 and 1 tell whose lines
    // were loaded and whose were deleted.
    for (TpdFlowMonitor *owner : {monitor.get(), monitor.get(), other.get()}) {
        // NewLine leaves the monitor out, so the saved line is loaded again and given its owner
        // here.
        TFWPtr<TpdFlowMonitorLine> line(Line(NewLine(pattern->GetID(), a)));
        line->SetFlowMonitorId(owner->GetID());
        line->Save();
    }
    session->Commit();

    TFWPtr<TpdFlowMonitor> read(TPDObject::CreateById<TpdFlowMonitor>(session, monitor->GetID()));
    EXPECT_EQ(read->Name(), QStringLiteral("Монитор"));
    EXPECT_EQ(read->Lines()->GetCount(), 2);
    read->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("flow_monitor")), 1);
    EXPECT_EQ(Rows(QStringLiteral("flow_monitor_line")), 1);
}

// --- starting a monitor ---

TEST_F(FlowPatternTest, StartMonitorOpensTheObjectsNoLinkEnters)
{
    const TObjectID doc = NewObject(QStringLiteral("Док"), fotDocument);
    const TObjectID proc = NewObject(QStringLiteral("Закрытие"), fotClose, QStringLiteral("PatternClose"));
    // Describes a pattern by positions instead of keys, since the keys exist only after the
    // objects have been placed.
    struct Case
    {
        const char *name;
        int objects;
        QList<QPair<int, int>> links; // by index into the placed objects
        QList<int> started;           // indexes of the objects lines start at
    };
    // In "two heads into one" the links lead from 1 and from 0 into 2, so nothing enters 0 or 1
    // and lines start at both, lower index first although its link comes second. In the last case
    // object 0 has no link at all and is passed over, while a pattern made of one object without
    // links does start.
    const Case cases[] = {
        {"one object without links", 1, {}, {0}},
        {"a chain starts at its head", 3, {{0, 1}, {1, 2}}, {0}},
        {"two heads into one", 3, {{1, 2}, {0, 2}}, {0, 1}},
        {"a head with two arrows starts once", 3, {{0, 2}, {0, 1}}, {0}},
        {"objects no link leaves are not started", 3, {{1, 2}}, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFWPtr<TpdFlowPattern> pattern(NewPattern());
        QList<TObjectID> placed;
        // Object 0 is a document and the others are close procedures; the status check below
        // depends on this.
        for (int i = 0; i < c.objects; ++i)
            placed << Place(pattern.get(), i == 0 ? doc : proc);
        for (const auto &link : c.links)
            Link(pattern.get(), placed[link.first], placed[link.second]);
        pattern->Save();

        TFWPtr<TpdFlowMonitorLineList> lines(
            TPDList::CreateFromDM<TpdFlowMonitorLineList>(session, nullptr, &TpdFlowMonitorLine::Class()));
        // The key 77 just has to come back as the OrgID of each started line.
        const TObjectID last = pattern->StartMonitor(lines.get(), TObjectID::fromInt(77));
        ASSERT_EQ(lines->GetCount(), c.started.size());
        // Of several started lines, the last one gives the returned key.
        EXPECT_EQ(last, lines->Item(lines->GetCount() - 1)->GetID());
        for (int i = 0; i < c.started.size(); ++i) {
            // Loaded by key, so the check is on the saved line, not just on its entry in the list.
            TFWPtr<TpdFlowMonitorLine> line(Line(lines->Item(i)->GetID()));
            EXPECT_EQ(line->FlowPatternObjectId(), placed[c.started[i]]);
            EXPECT_EQ(line->FlowPatternId(), pattern->GetID());
            EXPECT_EQ(line->OrgID(), TObjectID::fromInt(77));
            // The line is named by its own key, so the name can be given only once the key is
            // known.
            EXPECT_EQ(line->Name(), IDToStr(line->GetID()));
            // A line at a document begins as new, whereas one at a procedure is in work from the
            // start.
            EXPECT_EQ(line->MonitorStatusInt(), c.started[i] == 0 ? flsNew : flsInWork);
        }
    }

    // Without a list the lines are stored all the same.
    TFWPtr<TpdFlowPattern> single(NewPattern());
    const TObjectID only = Place(single.get(), proc);
    // The lone object is a procedure, so its line is in work, which is the 1 in the query. The
    // returned key serves as the expected name too.
    const TObjectID alone = single->StartMonitor(nullptr, TObjectID());
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("flow_monitor_line"), QStringLiteral("flow_object_id = ") + IDToStr(only) +
                                                            QStringLiteral(" and line_status = 1 and name = '") +
                                                            IDToStr(alone) + QLatin1Char('\'')),
              1);
}

// Three ways to have no start: two objects without a link between them, a circle in which a link
// enters both objects, and no objects at all. A single object without links is allowed, as the
// test above shows.
TEST_F(FlowPatternTest, StartMonitorRefusesAPatternWithoutStart)
{
    const TObjectID doc = NewObject(QStringLiteral("Док"), fotDocument);
    TFWPtr<TpdFlowPattern> twoLoose(NewPattern());
    Place(twoLoose.get(), doc);
    Place(twoLoose.get(), doc);
    TFWPtr<TpdFlowPattern> cycle(NewPattern());
    const TObjectID a = Place(cycle.get(), doc);
    const TObjectID b = Place(cycle.get(), doc);
    Link(cycle.get(), a, b);
    Link(cycle.get(), b, a);
    cycle->Save();
    TFWPtr<TpdFlowPattern> empty(NewPattern());
    for (TpdFlowPattern *pattern : {twoLoose.get(), cycle.get(), empty.get()}) {
        EXPECT_EQ(Message([&] { pattern->StartMonitor(nullptr, TObjectID()); }),
                  QStringLiteral("Некоректный бизнес процесс."));
    }
    // Committed before counting, so that a line saved ahead of the refusal would be found.
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("flow_monitor_line")), 0);
}

// --- selections ---

TEST_F(FlowPatternTest, ObjectsByInputClassQuoteTheClassAndAlwaysIncludeConditions)
{
    auto *dm = dynamic_cast<TdmFlowObject *>(session->GetDMObjectForClass(&TpdFlowObject::Class()));
    ASSERT_NE(dm, nullptr);
    // The apostrophe in the class name is doubled, which keeps the whole name inside the quotes.
    // Type 3 is the condition, the fourth of the type names, and it is let in whatever its class.
    EXPECT_EQ(dm->InputClassSQL(QStringLiteral("TpdX'Doc")),
              QStringLiteral("SELECT * FROM flow_object where flow_pd_class_in = 'TpdX''Doc' or  object_type = 3"));

    NewObject(QStringLiteral("Док"), fotDocument, QString(), QString(), TObjectID(), QStringLiteral("TpdLifeDoc"));
    // Differs from the class asked for in letter case alone and must not be found.
    NewObject(QStringLiteral("Чужой"), fotDocument, QString(), QString(), TObjectID(), QStringLiteral("TpdLIFEDOC"));
    NewObject(QStringLiteral("Кавычка"), fotClose, QString(), QString(), TObjectID(), QStringLiteral("Tpd'Q"));
    NewObject(QStringLiteral("Условие"), fotCondition);
    const auto names = [&](const QString &className) {
        TFWPtr<TpdFlowObjectList> list(TpdFlowObjectList::CreateByClass(session, className));
        QStringList result;
        for (int i = 0; i < list->GetCount(); ++i)
            result << list->Item(i)->Name();
        result.sort();
        return result;
    };
    EXPECT_EQ(names(QStringLiteral("TpdLifeDoc")), (QStringList{QStringLiteral("Док"), QStringLiteral("Условие")}));
    EXPECT_EQ(names(QStringLiteral("Tpd'Q")), (QStringList{QStringLiteral("Кавычка"), QStringLiteral("Условие")}));
    EXPECT_EQ(names(QStringLiteral("TpdNone")), QStringList{QStringLiteral("Условие")});
    // A class name cannot add a condition of its own.
    EXPECT_EQ(names(QStringLiteral("x' or 1=1 or flow_pd_class_in <> 'x")), QStringList{QStringLiteral("Условие")});
}

TEST_F(FlowPatternTest, LinesByObjectFollowTheirPatternObjectsAcrossPatterns)
{
    auto *dm = dynamic_cast<TdmFlowMonitorLine *>(session->GetDMObjectForClass(&TpdFlowMonitorLine::Class()));
    ASSERT_NE(dm, nullptr);
    // With no line to leave out, the key is written as 0, so the statement keeps the same form
    // either way.
    EXPECT_EQ(dm->ObjectSQL(1, TObjectID::fromInt(12), TObjectID()),
              QStringLiteral("SELECT * FROM flow_monitor_line a, flow_pattern_object b where  a.flow_object_id =  "
                             "b.flow_pattern_object_id and  b.flow_object_id  = 12 and  a.line_status = 1 and  "
                             "a.flow_monitor_line_id <> 0"));

    // Process objects, pattern objects and lines share one identifier
    // sequence: a column read from the wrong table would show.
    const TObjectID doc = NewObject(QStringLiteral("Док"), fotDocument);
    const TObjectID other = NewObject(QStringLiteral("Другой"), fotDocument);
    TFWPtr<TpdFlowPattern> first(NewPattern());
    TFWPtr<TpdFlowPattern> second(NewPattern());
    const TObjectID p1 = Place(first.get(), doc);
    const TObjectID p2 = Place(second.get(), doc);
    const TObjectID p3 = Place(second.get(), other);
    const TObjectID l1 = NewLine(first->GetID(), p1, TObjectID(), 0, flsInWork);
    const TObjectID l2 = NewLine(second->GetID(), p2, TObjectID(), 0, flsInWork);
    NewLine(second->GetID(), p2, TObjectID(), 0, flsClosed);
    NewLine(second->GetID(), p3, TObjectID(), 0, flsInWork);
    session->Commit();
    // The joined select returns the columns of both tables, and both have an owner. Marking the
    // pattern objects shows whether a line picks up its owner from the wrong side.
    Direct(QStringLiteral("update flow_pattern_object set owner = 'PATTERN'"));
    session->ClearCaches();

    const auto ids = [&](int status, TObjectID exclude) {
        // Mind the order: here the line to leave out comes before the object, while ObjectSQL
        // takes the object first. Both are TObjectID, so the compiler would not notice a swap.
        TFWPtr<TpdFlowMonitorLineList> list(TpdFlowMonitorLineList::CreateByObject(session, status, exclude, doc));
        QList<TObjectID> result;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdFlowMonitorLine *line = list->Item(i);
            result << line->GetID();
            EXPECT_NE(line->GetOwner(), QStringLiteral("PATTERN"));
            // Tells the line's pattern object from the process object it was searched by, and from
            // the pattern object in the other pattern.
            EXPECT_EQ(line->FlowPatternObjectId(), line->GetID() == l1 ? p1 : p2);
        }
        // Sorted because the statement asks for no order; l1 was made before l2 and is expected to
        // have the lower key.
        std::sort(result.begin(), result.end());
        return result;
    };
    EXPECT_EQ(ids(flsInWork, TObjectID()), (QList<TObjectID>{l1, l2}));
    EXPECT_EQ(ids(flsInWork, l1), QList<TObjectID>{l2});
    EXPECT_EQ(ids(flsClosed, TObjectID()).size(), 1);
    EXPECT_TRUE(ids(flsImported, TObjectID()).isEmpty());
}

// --- walking a document ---

class FlowPatternWalkTest : public FlowPatternTest
{
protected:
    // Builds one pattern with the steps the walk tests need: a document of process A, a close, an
    // export, a document of process B, and then a condition with two ways out.
    void SetUp() override
    {
        FlowPatternTest::SetUp();
        processA.reset(LifeProcess(QStringLiteral("A")));
        processB.reset(LifeProcess(QStringLiteral("B")));
        docObject = NewObject(QStringLiteral("Документ А"), fotDocument, QString(), QString(), processA->GetID());
        closeObject = NewObject(QStringLiteral("Закрытие"), fotClose, QStringLiteral("PatternClose"),
                                QStringLiteral("PatternOpen"));
        exportObject = NewObject(QStringLiteral("Экспорт"), fotExport, QStringLiteral("PatternExport"),
                                 QStringLiteral("PatternOpen"));
        nextObject = NewObject(QStringLiteral("Документ Б"), fotDocument, QString(), QString(), processB->GetID());
        conditionObject = NewObject(QStringLiteral("Развилка"), fotCondition);
        pattern.reset(NewPattern());
        pDoc = Place(pattern.get(), docObject);
        pClose = Place(pattern.get(), closeObject);
        pExport = Place(pattern.get(), exportObject);
        pNext = Place(pattern.get(), nextObject);
        pCondition = Place(pattern.get(), conditionObject);
        // Two process objects are placed a second time. pLeft and pDoc therefore share their
        // object but are different places in the pattern, as are pRight and pNext.
        pLeft = Place(pattern.get(), docObject);
        pRight = Place(pattern.get(), nextObject);
        Link(pattern.get(), pDoc, pClose);
        Link(pattern.get(), pClose, pExport);
        Link(pattern.get(), pExport, pNext);
        Link(pattern.get(), pNext, pCondition);
        Link(pattern.get(), pCondition, pLeft);
        Link(pattern.get(), pCondition, pRight);
        // The six links are stored here, since Link itself does not save them.
        pattern->Save();
        doc.reset(NewDoc(processA->GetID(), QStringLiteral("src")));
        session->Commit();
    }

    TFWPtr<TpdProcessIn> processA;
    TFWPtr<TpdProcessIn> processB;
    TFWPtr<TpdFlowPattern> pattern;
    TFWPtr<TpdLifeDoc> doc;
    // These are keys of process objects, which can be placed many times; the keys declared next
    // are their places in this pattern. Links and monitor lines take the second kind.
    TObjectID docObject, closeObject, exportObject, nextObject, conditionObject;
    TObjectID pDoc, pClose, pExport, pNext, pCondition, pLeft, pRight;
};

TEST_F(FlowPatternWalkTest, ForwardClosesRunsProceduresExportsAndBranches)
{
    // pDoc is the one object that no link enters, so exactly one line starts and its key is
    // returned.
    const TObjectID first = pattern->StartMonitor(nullptr, TObjectID());
    const double idDoc = double(doc->GetID().toInt());
    {
        // StartMonitor was given no document, so the line is tied to one and saved before Step
        // loads it by key.
        TFWPtr<TpdFlowMonitorLine> line(Line(first));
        EXPECT_EQ(line->FlowPatternObjectId(), pDoc);
        line->SetIdDoc(idDoc);
        line->Save();
    }
    // Starts as true to show that the step itself sets it to false.
    bool deleted = true;
    EXPECT_TRUE(Step(first, true, deleted).isNull());
    EXPECT_FALSE(deleted);
    session->Commit();
    EXPECT_EQ(DocStatus(doc->GetID()), 2);

    // Procedure steps find the document of the line they came from.
    const TObjectID closeLine = NewLine(pattern->GetID(), pClose, first);
    EXPECT_TRUE(Step(closeLine, true, deleted).isNull());
    // This line has no document of its own, and neither has its parent. The step has to go up two
    // levels, through closeLine to the first line, to reach it.
    const TObjectID exportLine = NewLine(pattern->GetID(), pExport, closeLine);
    const TObjectID made = Step(exportLine, true, deleted, processB->GetID());
    const QString a = IDToStr(processA->GetID());
    // The close procedure gets the loaded document and its process, whereas the export gets the
    // document by key alone, with an empty info text and no process entry.
    EXPECT_EQ(PatternCalls::calls,
              (QStringList{QStringLiteral("close src ") + a,
                           QStringLiteral("export [] nil ") + IDToStr(doc->GetID()) + QStringLiteral(" nil")}));
    TFWPtr<TpdLifeDoc> next(TPDObject::CreateById<TpdLifeDoc>(session, made));
    EXPECT_EQ(next->FlowProcessInID(), processB->GetID());
    EXPECT_EQ(next->SourceDocID(), doc->GetID());

    const TObjectID nextLine = NewLine(pattern->GetID(), pNext, exportLine, double(made.toInt()), flsImported);
    // The made document and its line are both in the imported state, and the forward step closes
    // the document just like one in work.
    Step(nextLine, true, deleted);
    session->Commit();
    EXPECT_EQ(DocStatus(made), 2);

    // The condition offers the pattern objects its links lead to.
    const TObjectID conditionLine = NewLine(pattern->GetID(), pCondition, nextLine);
    picker.answer = pRight;
    // At a condition the returned key is that of the chosen pattern object, where the walk goes
    // on. At an export it is the key of the new document.
    EXPECT_EQ(Step(conditionLine, true, deleted), pRight);
    EXPECT_EQ(picker.askedFor, QStringList{QStringLiteral("Развилка")});
    // A copy is sorted, because the order in which the choices are offered is not part of the
    // check.
    QList<TObjectID> offered = picker.offered;
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, (QList<TObjectID>{pLeft, pRight}));

    picker.cancelPick = true;
    EXPECT_EQ(Message([&] { Step(conditionLine, true, deleted); }), QStringLiteral("Прервано пользователем."));
    // An engine without a picker (a scheduled run) counts the pick as cancelled.
    SetFlowUI(nullptr);
    EXPECT_EQ(Message([&] { Step(conditionLine, true, deleted); }), QStringLiteral("Прервано пользователем."));
    // Does not override the pick, so the answer comes from the class it inherits from, and that
    // must count as a cancel as well.
    ScriptedFlowUI plain;
    SetFlowUI(&plain);
    EXPECT_EQ(Message([&] { Step(conditionLine, true, deleted); }), QStringLiteral("Прервано пользователем."));
}

TEST_F(FlowPatternWalkTest, BackwardReopensThenDeletesDocumentsInWork)
{
    // Closed beforehand, so that the first backward step at the document has something to reopen.
    doc->Close();
    session->Commit();
    const TObjectID line = NewLine(pattern->GetID(), pDoc, TObjectID(), double(doc->GetID().toInt()));
    const TObjectID exportLine = NewLine(pattern->GetID(), pExport, line);
    bool deleted = true;
    // Going backward at an export runs its back procedure on the source document. The abort flag
    // that PatternOpen sets does not stop the step.
    Step(exportLine, false, deleted);
    EXPECT_FALSE(deleted);
    EXPECT_EQ(PatternCalls::calls, QStringList{QStringLiteral("open src ") + IDToStr(processA->GetID())});

    // The same call is made twice on this line, and the document's state decides what it does: a
    // closed document goes back from 2 to 1, and one in work is deleted, which the flag then
    // reports.
    Step(line, false, deleted);
    EXPECT_FALSE(deleted);
    session->Commit();
    EXPECT_EQ(DocStatus(doc->GetID()), 1);

    Step(line, false, deleted);
    EXPECT_TRUE(deleted);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 0);

    // An imported document is still in work: it goes too.
    TFWPtr<TpdLifeDoc> imported(NewDoc(processB->GetID(), QStringLiteral("imp")));
    imported->SetProcessStatusID(FlowStatus::Imported);
    imported->Save();
    const TObjectID importedLine = NewLine(pattern->GetID(), pNext, TObjectID(), double(imported->GetID().toInt()));
    Step(importedLine, false, deleted);
    EXPECT_TRUE(deleted);
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 0);
}

TEST_F(FlowPatternWalkTest, StepsWithoutWhatTheyNeedFail)
{
    const TObjectID line = NewLine(pattern->GetID(), pDoc, TObjectID(), double(doc->GetID().toInt()));
    bool deleted = false;

    // A procedure without a procedure name, a choice without one too.
    for (int type : {fotClose, fotExport, fotChoice}) {
        const TObjectID bare = NewObject(QStringLiteral("Пустой"), type);
        const TObjectID placed = Place(pattern.get(), bare);
        // The line hangs under one that has a document, so the missing procedure name is what
        // makes the step fail.
        EXPECT_EQ(Message([&] { Step(NewLine(pattern->GetID(), placed, line), true, deleted); }),
                  QStringLiteral("Не заполнена процедура в бизнес объекте Пустой."));
    }
    // A close procedure run backward without an open procedure does nothing.
    const TObjectID oneWay =
        Place(pattern.get(), NewObject(QStringLiteral("Туда"), fotClose, QStringLiteral("PatternClose")));
    // Called without Message, so an exception would fail the test. The close procedure must not be
    // run in place of the missing open one.
    Step(NewLine(pattern->GetID(), oneWay, line), false, deleted);
    EXPECT_TRUE(PatternCalls::calls.isEmpty());

    // A condition no link leaves.
    const TObjectID deadEnd = Place(pattern.get(), NewObject(QStringLiteral("Тупик"), fotCondition));
    EXPECT_EQ(Message([&] { Step(NewLine(pattern->GetID(), deadEnd, line), true, deleted); }),
              QStringLiteral("Некоректный бизнес процесс. Нет выхода из процедуры условия Тупик."));

    // A procedure line that leads to no document line.
    EXPECT_EQ(Message([&] { Step(NewLine(pattern->GetID(), pClose), true, deleted); }),
              QStringLiteral("Неверная настройка бизнес процесса."));

    // The document's class is that of its process; an unknown one, or a
    // document that is gone, is refused rather than written as new.
    processA->SetPDSClass(QStringLiteral("TpdNoSuchDoc"));
    processA->Save();
    EXPECT_EQ(Message([&] { Step(line, true, deleted); }), QStringLiteral("Класс TpdNoSuchDoc не найден"));
    // Put back before the checks that follow, which would otherwise fail because of the unknown
    // class and prove nothing.
    processA->SetPDSClass(QStringLiteral("TpdLifeDoc"));
    processA->Save();
    const TObjectID gone = NewLine(pattern->GetID(), pDoc, TObjectID(), 987654);
    // Differing from the text that Message gives when nothing is thrown means that some Exception
    // came, whatever it says.
    EXPECT_NE(Message([&] { Step(gone, true, deleted); }), QStringLiteral("no error"));
    const TObjectID noDoc = NewLine(pattern->GetID(), pDoc);
    EXPECT_NE(Message([&] { Step(noDoc, true, deleted); }), QStringLiteral("no error"));
    session->Commit();
    // One row, still in work: the refused steps neither added a document nor closed this one.
    EXPECT_EQ(Rows(QStringLiteral("test_flow_doc")), 1);
    EXPECT_EQ(DocStatus(doc->GetID()), 1);
}

TEST_F(FlowPatternWalkTest, FailedStepLeavesTheDocumentAsItWas)
{
    // The failing procedure hangs on the process's own close entry, not on a pattern object. The
    // exception therefore comes while the document is being closed, after its info was changed and
    // saved.
    AddEntry(processA.get(), fekClose, QStringLiteral("PatternCloseFails"));
    processA->Save();
    session->Commit();
    const TObjectID line = NewLine(pattern->GetID(), pDoc, TObjectID(), double(doc->GetID().toInt()));
    // Committed before the step, so undoing the step cannot take the line with it, and the count
    // at the end has to be 1.
    session->Commit();
    bool deleted = false;
    EXPECT_EQ(Message([&] { Step(line, true, deleted); }), QStringLiteral("Сбой процедуры"));
    // Even committed now, the step left nothing behind.
    session->Commit();
    // src is the info text the document got in SetUp; finding "changed" would mean that the
    // procedure's save had survived.
    EXPECT_EQ(Scalar(QStringLiteral("select info from test_flow_doc")).toString(), QStringLiteral("src"));
    EXPECT_EQ(DocStatus(doc->GetID()), 1);
    EXPECT_EQ(Rows(QStringLiteral("flow_monitor_line")), 1);
}
