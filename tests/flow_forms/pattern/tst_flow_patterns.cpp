// Process objects, patterns and the monitors on an embedded database: the
// object list's buttons and lists, the stored form of a scheme, the pattern
// objects offered as the next step, and a monitor walked forward through a
// close procedure, an export and a choice, back again and deleted, while its
// pattern is saved again.

#include "flow_forms_doc_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "pattern/flow_chart.h"
#include "pattern/flow_chart_editor.h"
#include "pattern/flow_monitor_forms.h"
#include "pattern/flow_pattern_dialog.h"
#include "pattern/flow_pattern_forms.h"
#include "pattern/flow_pattern_operations.h"
#include "pattern/flow_pd_pattern.h"
#include "model/flow_ui.h"
#include "grid/grid_view.h"

#include "pattern/flow_chart_editor_form.h"

#include <QMouseEvent>
#include <QTabWidget>

// The pattern list of a user who may not edit the current pattern.
class TFormPatternNoRight : public TFormFlowPattern
{
    Q_OBJECT
    FORM_CLASS(TFormPatternNoRight, TFormFlowPattern)

public:
    // Passes the owner on and adds no state; the form differs from its base in the behaviour
    // object that CreateBehaviour returns.
    explicit TFormPatternNoRight(QWidget *owner = nullptr) : TFormFlowPattern(owner) {}

protected:
    // Derives from the behaviour of the real pattern list and replaces one answer, so
    // PatternListRightsAndGroups runs the ordinary EditExecute and meets a refusal that depends on
    // nothing but the record right.
    class TNoRight : public TFormBehaviour<TFormPatternNoRight, TFormFlowPattern::TBehaviour>
    {
    public:
        using TFormBehaviour::TFormBehaviour;
        bool HasRecordRight() override { return false; }
    };
    // The form gets its behaviour through this virtual method. Without the override the class
    // would keep the inherited TBehaviour and the refusal in HasRecordRight would not be reached.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override { return std::make_unique<TNoRight>(this); }
};

namespace {

// The registered procedures are plain functions with no access to the test object, so they report
// through these file-level counters. SetUp sets all three to zero; otherwise the counts of one
// test would run on into the next.
int closeRuns = 0;
int openRuns = 0;
int exportRuns = 0;

bool PatternClose(TpdFlowDoc *, bool &, TObjectID)
{
    // Counts the run and reports success. The document and the bool reference stay untouched, so
    // changes a test sees after a close step come from the monitor itself.
    ++closeRuns;
    return true;
}

void PatternOpen(TpdFlowDoc *, bool &, TObjectID)
{
    // The walking test gives this one procedure as the back procedure of both its close and its
    // export object, so a step back through the two raises the counter by 2.
    ++openRuns;
}

// The export makes a document of the target process in work.
TObjectID PatternExport(TDMSession *session, const QString &, TPDObject *, TObjectID, TObjectID targetID,
                        TpdProcessOut *)
{
    ++exportRuns;
    TFWPtr<TpdOpDoc> doc(TFWObject::Create<TpdOpDoc>(session));
    // The new document belongs to the target process handed in by the caller, not to a process
    // fixed here, so it fits whatever operation follows the export.
    doc->SetFlowProcessInID(targetID);
    doc->SetProcessStatusID(FlowStatus::InWork);
    // This text marks the row: the walking test looks for a document with this info and the id_doc
    // of the line after the export, which proves that the line took over this very document.
    doc->SetInfo(QStringLiteral("из экспорта"));
    // Saved but not committed here. The transaction stays with the caller, so a step that fails
    // after the export can still roll the document back, as MonitorRefusals expects.
    doc->Save();
    return doc->GetID();
}

} // namespace

class FlowPatternTest : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        // The initialiser of a function-local static runs once per process, so the procedures are
        // registered a single time however often the fixture calls this method. The registered
        // names are the strings the tests put into a process object's procedure fields.
        static const bool registered = [] {
            TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("PatternClose"), PatternClose);
            TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("PatternOpen"), PatternOpen);
            TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("PatternExport"), PatternExport);
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        FlowDocTest::SetUp();
        // The form services are a process-wide setting, so the current ones are remembered before
        // the scripted pickers replace them. TearDown has to put them back, because pickers is a
        // member and dies with the test object.
        previousPickers = &ReferenceFormServices();
        SetReferenceFormServices(&pickers);
        closeRuns = openRuns = exportRuns = 0;
    }

    void TearDown() override
    {
        // The frame and the form go first, while the session they were given and the replaced
        // services are still there; the base TearDown comes last.
        frame.reset();
        form.reset();
        SetReferenceFormServices(previousPickers);
        FlowDocTest::TearDown();
    }

    // A committed process object.
    TObjectID NewObject(const QString &name, int type, const QString &proc = QString(),
                        const QString &procBack = QString())
    {
        auto object = MakeOwned(New<TpdFlowObject>());
        object->SetName(name);
        object->SetObjectTypeInt(type);
        object->SetProcString(proc);
        object->SetProcStringBack(procBack);
        // Documents alone get a process and document classes. The other types are saved with both
        // classes unset, and tests that need a class on them write it with direct SQL.
        // ProcessObjectListsByDocumentClass counts on this difference.
        if (type == fotDocument) {
            object->SetProcessInID(processID);
            object->SetFlowPdClassIn(QStringLiteral("TpdOpDoc"));
            object->SetFlowPdClassOut(QStringLiteral("TpdOpDoc"));
        }
        object->Save();
        session->Commit();
        return object->GetID();
    }

    // The custom data of a block bound to a process object on a node.
    static QString Bound(TObjectID object, int node = 0)
    {
        // Field 1 of the custom data names the process object and field 2 the tree node, which is
        // left out when the node is 0. Bound(doc, 6021) is stored as a pattern object with
        // tree_num 6021. Field 3 is not set here: storing the scheme fills it.
        QString data = SetDataField(QString(), 1, IDToStr(object));
        return node ? SetDataField(data, 2, QString::number(node)) : data;
    }

    // Stores the scheme into the pattern and commits; the blocks come back
    // with their pattern objects remembered.
    void Store(TObjectID patternID, QList<TSchemeBlock> &blocks, const QList<TSchemeLink> &links)
    {
        // Cleared so that the pattern is loaded afresh from the database and not taken from what
        // an earlier step left in the session.
        session->ClearCaches();
        TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, patternID));
        // The list is passed by reference and changed: each block gets the ID of its pattern
        // object in field 3. Passing the same list to Store again is what lets a second save keep
        // the existing objects, so tests must reuse it and not build a new one.
        StorePatternScheme(pattern.get(), blocks, links);
        pattern->Save();
        session->Commit();
    }

    // Creates the bare pattern, without blocks or links. A test has to call Store on it before a
    // monitor has anything to stand on.
    TObjectID NewPattern(const QString &name, const QString &group = QString())
    {
        auto pattern = MakeOwned(New<TpdFlowPattern>());
        pattern->SetName(name);
        pattern->SetUserGroup(group);
        pattern->Save();
        session->Commit();
        return pattern->GetID();
    }

    // Reads field 3, so it has a meaning after Store has run on the list the block belongs to.
    static TObjectID BlockObject(const TSchemeBlock &block) { return StrToID(GetDataField(block.CustomData, 3)); }

    // The default condition is true for every row, which keeps the statement valid and counts all
    // monitor lines.
    int LineCount(const QString &where = QStringLiteral("0=0"))
    {
        return QueryInt(QStringLiteral("select count(*) from flow_monitor_line where ") + where);
    }

    // The line standing on a pattern object (the only one).
    TObjectID LineOn(TObjectID patternObject)
    {
        // The tests rely on a null ID when no line stands on the object. With several monitors on
        // one block the query would match several rows; such tests keep the IDs returned by
        // StartMonitor instead.
        return TObjectID::fromInt(
            QueryInt(QStringLiteral("select flow_monitor_line_id from flow_monitor_line where flow_object_id = ") +
                     IDToStr(patternObject)));
    }

    int LineStatus(TObjectID line)
    {
        return QueryInt(QStringLiteral("select line_status from flow_monitor_line where flow_monitor_line_id = ") +
                        IDToStr(line));
    }

    TObjectID LineField(TObjectID line, const QString &column)
    {
        // The column name goes into the statement as it is and the value is read as an integer, so
        // this fits ID columns. An empty column comes back as a null ID, which is how the tests
        // see that a line has no child.
        return TObjectID::fromInt(QueryInt(QStringLiteral("select ") + column +
                                           QStringLiteral(" from flow_monitor_line where flow_monitor_line_id = ") +
                                           IDToStr(line)));
    }

    // A monitor frame on its own (no pages), refreshed.
    TFrameFlowMonitor *Frame()
    {
        frame = std::make_unique<TFrameFlowMonitor>();
        // The session must be set before the refresh, which reads the lines from the database.
        // Each call replaces the previous frame, so pointers to the old one become invalid.
        frame->SetSession(session);
        frame->RefreshLines();
        return frame.get();
    }

    // A failed ASSERT leaves this helper, not the calling test, which goes on with whatever line
    // was current. The frame must have been refreshed since the line was created, or the line
    // cannot be found.
    void Stand(TObjectID line) { ASSERT_TRUE(frame->LocateID(line)) << IDToStr(line).toStdString(); }

    // Runs a frame command that opens the document card and confirms it.
    void WithCard(const std::function<void()> &command)
    {
        // The command blocks while the card is modal, so the confirmation is passed along as a
        // callback that works on the open card. The commands return nothing; the true below merely
        // satisfies the result type of RunWithModal.
        RunWithModal<TFormBaseDB, bool>([](TFormBaseDB *card) { Confirm(card); },
                                        [&] {
                                            command();
                                            return true;
                                        });
    }

    // A command whose error reaches the user: its text.
    static QString ErrorOf(const std::function<void()> &command)
    {
        // An empty result means that nothing was thrown, so a comparison with the expected text
        // fails both for a missing error and for a different one. Exceptions of other types pass
        // through to the test framework.
        try {
            command();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    // Scripts the reference books: answers maps a book number to the value picked, and asked
    // records each request as text. A book without an answer acts as a pick the user cancelled.
    // The record grows until a test clears it.
    FlowPickers pickers;
    IReferenceFormServices *previousPickers = nullptr;
    std::unique_ptr<TFrameFlowMonitor> frame;
    std::unique_ptr<TFormBaseDB> form;
};

// --- process objects ---

TEST_F(FlowPatternTest, ProcessObjectButtonsFollowTheType)
{
    // A second process with its own document class. Picking it changes the process of the object,
    // and its class TpdOtherDoc can be told apart from the TpdOpDoc that NewObject writes.
    const TObjectID otherProcess = NewProcess(QStringLiteral("OP2"), QStringLiteral("Другая"));
    {
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, otherProcess));
        process->SetPDSClass(QStringLiteral("TpdOtherDoc"));
        process->Save();
        session->Commit();
    }
    const struct
    {
        int type;
        // The number of entries shows which buttons do nothing for a type: a document opens one
        // book out of five presses, a condition or a choice two, a close or an export four.
        QStringList asked; // books opened by: class in, class out, process, procedure, back procedure
    } cases[] = {
        {fotDocument, {QStringLiteral("6032 key ID list 0 filter  commit")}},
        {fotClose,
         {QStringLiteral("6101 key Name list 1 filter  commit"), QStringLiteral("6101 key Name list 1 filter  commit"),
          QStringLiteral("6102 key Name list 2 filter 4,TpdNewDoc"),
          QStringLiteral("6102 key Name list 2 filter 3,TpdNewDoc")}},
        {fotExport,
         {QStringLiteral("6101 key Name list 1 filter  commit"), QStringLiteral("6101 key Name list 1 filter  commit"),
          QStringLiteral("6102 key Name list 2 filter 0,TpdNewDoc"),
          QStringLiteral("6102 key Name list 2 filter 3,TpdNewDoc")}},
        {fotCondition,
         {QStringLiteral("6101 key Name list 1 filter  commit"),
          QStringLiteral("6101 key Name list 1 filter  commit")}},
        {fotChoice,
         {QStringLiteral("6101 key Name list 1 filter  commit"),
          QStringLiteral("6101 key Name list 1 filter  commit")}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        // Each case starts from an empty table, so the object created next is the only row of the
        // list.
        Direct(QStringLiteral("delete from flow_object"));
        const TObjectID id = NewObject(QStringLiteral("Объект"), c.type);
        // NewObject leaves this class unset for types other than a document. The expected
        // procedure filters carry TpdNewDoc and not this value, which shows that the class picked
        // a moment earlier is the one used.
        Direct(QStringLiteral("update flow_object set flow_pd_class_in = 'TpdOpDoc' where flow_object_id = %1")
                   .arg(IDToStr(id)));
        // Direct SQL goes past the loaded objects, so the change is committed and the caches are
        // dropped before the form reads the row.
        session->Commit();
        session->ClearCaches();
        auto params = std::make_unique<TParamsDBGrid>();
        params->AutoCommit = true;
        form.reset(
            TFormBaseDB::CreateWithParams(TFormFlowObject::Class(), params.get(), QStringLiteral("DEF"), session));
        auto *objects = static_cast<TFormFlowObject *>(form.get());
        // The unique_ptr owns the form. With the attribute set, close() at the end of the case
        // would delete the form as well, and the reset after it would delete it a second time.
        objects->setAttribute(Qt::WA_DeleteOnClose, false);
        objects->show();
        ASSERT_TRUE(objects->ListController().LocateID(QVariant::fromValue(id.toInt())));
        // The record runs over all cases, so it is emptied before the five presses that are
        // compared.
        pickers.asked.clear();
        // Every case has an answer ready for every book. A button that wrongly opened a book would
        // therefore show up both in the record and in the fields of the object.
        pickers.answers = {{6101, QStringLiteral("TpdNewDoc")},
                           {6032, QVariant::fromValue(otherProcess)},
                           {6102, QStringLiteral("ProcName")}};
        // The order matters: the procedure books are filtered by a document class, so the classes
        // have to be picked before the procedures.
        objects->PickClassIn();
        objects->PickClassOut();
        objects->PickProcess();
        objects->PickProcedure();
        objects->PickProcedureBack();
        EXPECT_EQ(pickers.asked, c.asked);
        auto *object = dynamic_cast<TpdFlowObject *>(objects->ListController().CurrentObject());
        ASSERT_NE(object, nullptr);
        if (c.type == fotDocument) {
            // The classes come from the chosen process, not from a pick.
            EXPECT_EQ(object->ProcessInID(), otherProcess);
            EXPECT_EQ(object->FlowPdClassIn(), QStringLiteral("TpdOtherDoc"));
            EXPECT_EQ(object->FlowPdClassOut(), QStringLiteral("TpdOtherDoc"));
        } else {
            EXPECT_EQ(object->FlowPdClassOut(), QStringLiteral("TpdNewDoc"));
            EXPECT_TRUE(object->ProcessInID().isNull());
        }
        // Condition and choice objects end with empty procedure names although both procedure
        // buttons were pressed and an answer for book 6102 was ready.
        const bool procedures = c.type == fotClose || c.type == fotExport;
        EXPECT_EQ(object->ProcString(), procedures ? QStringLiteral("ProcName") : QString());
        EXPECT_EQ(object->ProcStringBack(), procedures ? QStringLiteral("ProcName") : QString());
        form->close();
        form.reset();
    }
}

TEST_F(FlowPatternTest, ProcessObjectPickingTheSameProcessKeepsTheClasses)
{
    const TObjectID id = NewObject(QStringLiteral("Операция"), fotDocument);
    // TpdKept differs from the class NewObject wrote, so it works as a marker: if the pick copied
    // the classes of the process again, the marker would be overwritten.
    Direct(QStringLiteral("update flow_object set flow_pd_class_out = 'TpdKept' where flow_object_id = %1")
               .arg(IDToStr(id)));
    session->Commit();
    auto params = std::make_unique<TParamsDBGrid>();
    form.reset(TFormBaseDB::CreateWithParams(TFormFlowObject::Class(), params.get(), QStringLiteral("DEF"), session));
    auto *objects = static_cast<TFormFlowObject *>(form.get());
    objects->setAttribute(Qt::WA_DeleteOnClose, false);
    objects->show();
    ASSERT_TRUE(objects->ListController().LocateID(QVariant::fromValue(id.toInt())));
    // The answer is the process the object already has, so the pick succeeds but changes nothing.
    pickers.answers = {{6032, QVariant::fromValue(processID)}};
    objects->PickProcess();
    EXPECT_EQ(static_cast<TpdFlowObject *>(objects->ListController().CurrentObject())->FlowPdClassOut(),
              QStringLiteral("TpdKept"));
    // The type column offers the five type names.
    const TGridColumn type = objects->Grid()->Column(objects->Grid()->FindColumn(QStringLiteral("ObjectType.Name")));
    ASSERT_EQ(type.Items.size(), 5);
    EXPECT_EQ(type.Items.last().Text, QStringLiteral("Выбор ИЗ"));
}

TEST_F(FlowPatternTest, ProcessObjectListsByDocumentClass)
{
    NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID other = NewObject(QStringLiteral("Закрытие"), fotClose);
    // The three objects now carry TpdOpDoc, TpdOther and no class. In list 1 each class therefore
    // finds one row, and the empty filter finds all three. In list 2 TpdOpDoc finds two: the
    // operation and the condition without a class.
    Direct(QStringLiteral("update flow_object set flow_pd_class_in = 'TpdOther' where flow_object_id = %1")
               .arg(IDToStr(other)));
    NewObject(QStringLiteral("Условие"), fotCondition);
    session->Commit();
    const struct
    {
        int list;
        QVariant filter;
        int rows;
    } cases[] = {
        {1, QStringLiteral("TpdOpDoc"), 1},
        {1, QString(), 3},
        {1, QStringLiteral("TpdOther"), 1},
        {2, QString(), 3},
        // The engine's choice adds the condition objects.
        {2, QStringLiteral("TpdOpDoc"), 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        auto params = std::make_unique<TParamsDBGrid>();
        params->ListNumber = c.list;
        params->FilterValue = c.filter;
        form.reset(
            TFormBaseDB::CreateWithParams(TFormFlowObject::Class(), params.get(), QStringLiteral("DEF"), session));
        auto *objects = static_cast<TFormFlowObject *>(form.get());
        objects->setAttribute(Qt::WA_DeleteOnClose, false);
        // Set before show, because the rows are counted straight after it and the number must be
        // in place when they are loaded.
        objects->ListController().ListNumber = c.list;
        objects->show();
        EXPECT_EQ(objects->ListController().Dataset()->RecordCount(), c.rows);
        form.reset();
    }
}

// --- the stored form of a scheme ---

TEST_F(FlowPatternTest, PatternSchemeStoresObjectsAndLinksAndKeepsThemOnResave)
{
    const TObjectID doc = NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID close = NewObject(QStringLiteral("Закрытие"), fotClose, QStringLiteral("PatternClose"));
    const TObjectID patternID = NewPattern(QStringLiteral("Схема"));
    // The first block has a node and the second has none, so the tree_num check below reads a
    // value that must have come from field 2.
    QList<TSchemeBlock> blocks{{Bound(doc, 6021), QStringLiteral("a")}, {Bound(close), QStringLiteral("b")}};
    Store(patternID, blocks, {{0, 1}});
    // The IDs are kept apart from the list because the next Store writes into the same blocks;
    // comparing with these copies shows whether the objects survived.
    const TObjectID first = BlockObject(blocks.at(0));
    const TObjectID second = BlockObject(blocks.at(1));
    ASSERT_FALSE(first.isNull());
    EXPECT_EQ(QueryInt(QStringLiteral("select tree_num from flow_pattern_object where flow_pattern_object_id = ") +
                       IDToStr(first)),
              6021);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_link where flow_object_in_id = %1 and "
                                      "flow_object_out_id = %2")
                           .arg(IDToStr(first), IDToStr(second))),
              1);

    // A monitor runs on the first block; saving again keeps its object.
    {
        TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, patternID));
        // No starting block is named, and the monitor begins on the first block of the scheme, the
        // one no link leads to. That is the block whose removal is refused further down.
        pattern->StartMonitor(nullptr, TObjectID());
        session->Commit();
    }
    // A pasted copy of the second block carries its field 3 and gets a new object.
    blocks << TSchemeBlock{blocks.at(1).CustomData, QStringLiteral("copy")};
    // Blocks 0 and 1 keep their objects, and the copy gets a third one because block 1 already
    // holds the ID in their common field 3. Two rows in flow_link show that the link 0 to 1 from
    // the first save was not stored twice.
    Store(patternID, blocks, {{0, 1}, {0, 2}});
    EXPECT_EQ(BlockObject(blocks.at(0)), first);
    EXPECT_EQ(BlockObject(blocks.at(1)), second);
    EXPECT_NE(BlockObject(blocks.at(2)), second);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_pattern_object")), 3);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_link")), 2);

    // A removed block without lines goes; one a monitor stands on refuses the save.
    blocks.removeAt(2);
    // The link to the copy has to leave the list together with the block, since a link may not
    // point at a block that is gone.
    Store(patternID, blocks, {{0, 1}});
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_pattern_object")), 2);
    // Drops the first block, on which the monitor started above stands.
    QList<TSchemeBlock> without{blocks.at(1)};
    TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, patternID));
    EXPECT_EQ(ErrorOf([&] { StorePatternScheme(pattern.get(), without, {}); }),
              QStringLiteral("Блок \"Операция\" удален из схемы, но по нему идут мониторы. Схема не сохранена."));
    // The refused call may have changed rows before it threw, and nothing here undoes them but the
    // rollback. The counts after it show the state of the last committed Store: two objects and
    // one link.
    session->Rollback();
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_pattern_object")), 2);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_link")), 1);
}

TEST_F(FlowPatternTest, PatternSchemeRefusesWrongLinks)
{
    const TObjectID doc = NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID patternID = NewPattern(QStringLiteral("Схема"));
    const struct
    {
        const char *name;
        QList<TSchemeBlock> blocks;
        // An index of -1 is an end attached to no block. In the third case both ends have a block,
        // but the second block has empty custom data and so no process object.
        QList<TSchemeLink> links;
    } cases[] = {
        {"free source end", {{Bound(doc), QString()}}, {{-1, 0}}},
        {"free destination end", {{Bound(doc), QString()}}, {{0, -1}}},
        {"block never bound", {{Bound(doc), QString()}, {QString(), QString()}}, {{0, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Storing needs a list it can write to, and the cases are const, so each works on its own
        // copy.
        QList<TSchemeBlock> blocks = c.blocks;
        TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, patternID));
        EXPECT_EQ(ErrorOf([&] { StorePatternScheme(pattern.get(), blocks, c.links); }),
                  QStringLiteral("Схема содержит неправильные связи."));
        // Discards whatever the failed call left in the transaction, so the next case starts with
        // the pattern empty again.
        session->Rollback();
        EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_pattern_object")), 0);
    }
    // One block and no link: one object with its process object, an unbound
    // block an object without one.
    QList<TSchemeBlock> blocks{{Bound(doc), QString()}, {QString(), QString()}};
    // The same unbound block that was refused above is accepted here, since no link touches it.
    // What is forbidden is the link, not the block.
    Store(patternID, blocks, {});
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_pattern_object where flow_object_id is null")), 1);
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_link")), 0);
}

// --- the next step's choices ---

TEST_F(FlowPatternTest, PatternObjectListsOfferTheNextSteps)
{
    const TObjectID doc = NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID choice = NewObject(QStringLiteral("Выбор"), fotChoice);
    const TObjectID patternID = NewPattern(QStringLiteral("Схема"));
    QList<TSchemeBlock> blocks{
        {Bound(choice), QString()}, {Bound(doc), QString()}, {Bound(doc), QString()}, {Bound(doc), QString()}};
    // The choice leads to blocks 1 and 2, and block 1 leads on to block 3. List 1, asked about the
    // choice, must offer its direct successors 1 and 2 but not 3; asked about block 3, it offers
    // nothing.
    Store(patternID, blocks, {{0, 1}, {0, 2}, {1, 3}});
    const struct
    {
        int list;
        QVariant filter;
        // Compared as a list, so the order of the rows counts as well as their number.
        QList<TObjectID> rows;
    } cases[] = {
        {1,
         QVariantList{QVariant::fromValue(patternID), QVariant::fromValue(BlockObject(blocks.at(0)))},
         {BlockObject(blocks.at(1)), BlockObject(blocks.at(2))}},
        {1, QVariantList{QVariant::fromValue(patternID), QVariant::fromValue(BlockObject(blocks.at(3)))}, {}},
        {2, QVariantList{QVariant::fromValue(BlockObject(blocks.at(3)))}, {BlockObject(blocks.at(3))}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.list);
        auto params = std::make_unique<TParamsDBGrid>();
        params->ListNumber = c.list;
        params->FilterValue = c.filter;
        form.reset(TFormBaseDB::CreateWithParams(TFormFlowPatternObject::Class(), params.get(), QStringLiteral("DEF"),
                                                 session));
        auto *objects = static_cast<TFormFlowPatternObject *>(form.get());
        objects->setAttribute(Qt::WA_DeleteOnClose, false);
        objects->ListController().ListNumber = c.list;
        objects->show();
        QList<TObjectID> rows;
        for (int i = 0; i < objects->ListController().LoadedList()->GetCount(); ++i)
            rows << objects->ListController().LoadedList()->GetItem(i)->GetID();
        EXPECT_EQ(rows, c.rows);
        form.reset();
    }

    // A condition's pick goes to book 7706 with the offered objects, in the
    // condition's session.
    TFWPtr<TpdFlowObject> condition(TFWObject::Create<TpdFlowObject>(session));
    // Filled by FlowPickPatternObject when it returns true; the return value tells a valid pick
    // from none.
    TObjectID picked;
    pickers.answers = {{7706, QVariant::fromValue(BlockObject(blocks.at(2)))}};
    EXPECT_TRUE(FlowPickPatternObject(condition.get(), {BlockObject(blocks.at(1)), BlockObject(blocks.at(2))}, picked));
    EXPECT_EQ(picked, BlockObject(blocks.at(2)));
    EXPECT_EQ(pickers.asked.last(), QStringLiteral("7706 key ID list 2 filter %1,%2")
                                        .arg(IDToStr(BlockObject(blocks.at(1))), IDToStr(BlockObject(blocks.at(2)))));
    // An object that was not offered is no pick.
    pickers.answers = {{7706, QVariant::fromValue(BlockObject(blocks.at(3)))}};
    EXPECT_FALSE(FlowPickPatternObject(condition.get(), {BlockObject(blocks.at(1))}, picked));
}

// --- the monitor ---

TEST_F(FlowPatternTest, MonitorWalksForwardBackAndSurvivesANewSaveOfItsPattern)
{
    // Four of the seven blocks share this one process object. Lines are therefore looked up by
    // pattern object, which differs from block to block, and not by process object.
    const TObjectID op = NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID close =
        NewObject(QStringLiteral("Закрытие"), fotClose, QStringLiteral("PatternClose"), QStringLiteral("PatternOpen"));
    const TObjectID exp =
        NewObject(QStringLiteral("Экспорт"), fotExport, QStringLiteral("PatternExport"), QStringLiteral("PatternOpen"));
    const TObjectID choice = NewObject(QStringLiteral("Выбор"), fotChoice);
    const TObjectID patternID = NewPattern(QStringLiteral("Процесс"));
    // A -> close -> export -> B -> choice -> {C, D}
    QList<TSchemeBlock> blocks{{Bound(op, 6021), QString()}, {Bound(close), QString()},  {Bound(exp), QString()},
                               {Bound(op, 6021), QString()}, {Bound(choice), QString()}, {Bound(op, 6021), QString()},
                               {Bound(op, 6021), QString()}};
    const QList<TSchemeLink> links{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {4, 6}};
    Store(patternID, blocks, links);
    // Captures the list by reference and reads field 3 at each call, so after the second Store it
    // gives the IDs that save wrote back. The check that line B still stands on object(3) depends
    // on this.
    auto object = [&](int block) { return BlockObject(blocks.at(block)); };

    // Insert: the pattern picked from book 1018 starts the monitor.
    Frame();
    pickers.answers = {{1018, QVariant::fromValue(patternID)}};
    frame->InsertLine();
    EXPECT_EQ(pickers.asked.last(), QStringLiteral("1018 key ID list 0 filter  commit"));
    const TObjectID a = LineOn(object(0));
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(LineStatus(a), flsNew);

    // Forward on a new line makes its document in the process's card.
    frame->RefreshLines();
    Stand(a);
    WithCard([&] { frame->NextLine(); });
    // The ID is kept because the same document is followed through the whole walk: in work (1),
    // closed (2), and in work again at the end.
    const TObjectID docA = LineField(a, QStringLiteral("id_doc"));
    ASSERT_FALSE(docA.isNull());
    EXPECT_EQ(LineStatus(a), flsInWork);
    EXPECT_EQ(Status(docA.toInt()), 1);

    // Forward: the document closes, the close procedure runs at once, the
    // export makes B's document.
    Stand(a);
    // One call passes three blocks: it closes A, runs the close block and the export block, and
    // stops at B, the next operation. That makes four lines. No card is opened, because the export
    // has already delivered B's document.
    frame->NextLine();
    EXPECT_EQ(Status(docA.toInt()), 2);
    EXPECT_EQ(closeRuns, 1);
    EXPECT_EQ(exportRuns, 1);
    const TObjectID lineClose = LineOn(object(1));
    const TObjectID lineExport = LineOn(object(2));
    const TObjectID b = LineOn(object(3));
    EXPECT_EQ(LineStatus(a), flsClosed);
    EXPECT_EQ(LineStatus(lineClose), flsClosed);
    EXPECT_EQ(LineStatus(lineExport), flsClosed);
    EXPECT_EQ(LineStatus(b), flsImported);
    // Each line points to its successor through the child column. This chain is how the step back
    // finds its way from B to A, and a line without a child is the last one.
    EXPECT_EQ(LineField(a, QStringLiteral("flow_monitor_line_child_id")), lineClose);
    EXPECT_EQ(LineField(lineExport, QStringLiteral("flow_monitor_line_child_id")), b);
    const TObjectID docB = LineField(b, QStringLiteral("id_doc"));
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from test_op_doc where info = 'из экспорта' and id = ") +
                       IDToStr(docB)),
              1);

    // A closed line with a child is not the last: no step back, and no second step forward.
    frame->RefreshLines();
    Stand(a);
    EXPECT_EQ(ErrorOf([&] { frame->LastLine(); }), QStringLiteral("Открытие не возможно. Операция не последняя."));
    // Forward on a line that already has a child does nothing and raises no error, unlike the step
    // back; the count of 4 shows that no second branch was started.
    frame->NextLine();
    EXPECT_EQ(LineCount(), 4);
    pickers.asked.clear();

    // The pattern is saved again while the monitor runs.
    Store(patternID, blocks, links);
    // The line refers to its pattern object by ID, so a save that created new objects would leave
    // the running monitor pointing at nothing.
    EXPECT_EQ(object(3), LineField(b, QStringLiteral("flow_object_id")));

    // The choice: cancelled, nothing of the step stays.
    frame->RefreshLines();
    Stand(b);
    // With no answer for book 1019 the pick counts as cancelled. B must then still be imported and
    // not closed, although closing B comes earlier in the step than the choice.
    pickers.answers.clear();
    EXPECT_EQ(ErrorOf([&] { frame->NextLine(); }), QStringLiteral("Операция отменена пользователем."));
    EXPECT_EQ(LineStatus(b), flsImported);
    EXPECT_EQ(LineCount(), 4);
    EXPECT_EQ(pickers.asked.last(),
              QStringLiteral("1019 key ID list 1 filter %1,%2").arg(IDToStr(patternID), IDToStr(object(4))));

    // Chosen: B closes, the choice line is closed at once, D waits for its document.
    pickers.answers = {{1019, QVariant::fromValue(object(6))}};
    frame->RefreshLines();
    Stand(b);
    frame->NextLine();
    // The choice has a line of its own between B and D, so the monitor now has six lines. The
    // branch not chosen gets none.
    const TObjectID lineChoice = LineOn(object(4));
    const TObjectID d = LineOn(object(6));
    EXPECT_EQ(LineStatus(b), flsClosed);
    EXPECT_EQ(LineStatus(lineChoice), flsClosed);
    EXPECT_EQ(LineStatus(d), flsNew);
    EXPECT_TRUE(LineOn(object(5)).isNull());
    EXPECT_EQ(Status(docB.toInt()), 2);

    // Back on D (not yet made): deleted, the choice removed, B re-opened.
    frame->RefreshLines();
    Stand(d);
    // The step back deletes a line and asks first; without this answer the question would have no
    // reply to work with.
    dialogs.answers = {mrYes};
    frame->LastLine();
    EXPECT_TRUE(LineOn(object(6)).isNull());
    EXPECT_TRUE(LineOn(object(4)).isNull());
    // B was imported before it was closed, but it comes back as in work. Its child column is empty
    // again, which makes it the last line and allows the next step back.
    EXPECT_EQ(LineStatus(b), flsInWork);
    EXPECT_TRUE(LineField(b, QStringLiteral("flow_monitor_line_child_id")).isNull());
    EXPECT_EQ(Status(docB.toInt()), 1);

    // Back on B in work: its document and line go, the export and close
    // lines step back through their procedures, A's document is re-opened.
    frame->RefreshLines();
    Stand(b);
    dialogs.answers = {mrYes};
    frame->LastLine();
    EXPECT_EQ(Count(QStringLiteral("id = ") + IDToStr(docB)), 0);
    EXPECT_EQ(LineCount(), 1);
    // One run for the export and one for the close line. Only A is left afterwards, since lines
    // without a document do not stop the step back.
    EXPECT_EQ(openRuns, 2);
    EXPECT_EQ(LineStatus(a), flsInWork);
    EXPECT_EQ(Status(docA.toInt()), 1);
    // The frame shows what is left.
    EXPECT_EQ(frame->Dataset()->RecordCount(), 1);
}

TEST_F(FlowPatternTest, MonitorRefusals)
{
    const TObjectID op = NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID exp = NewObject(QStringLiteral("Экспорт"), fotExport, QStringLiteral("PatternExport"));
    const TObjectID close = NewObject(QStringLiteral("Закрытие"), fotClose, QStringLiteral("PatternClose"));
    const TObjectID patternID = NewPattern(QStringLiteral("Процесс"));
    // A -> export -> close: the export leads to no business operation.
    QList<TSchemeBlock> blocks{{Bound(op), QString()}, {Bound(exp), QString()}, {Bound(close), QString()}};
    Store(patternID, blocks, {{0, 1}, {1, 2}});
    {
        TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, patternID));
        // Starts the monitor without a frame, so the frame created below finds the line on its
        // first refresh.
        pattern->StartMonitor(nullptr, TObjectID());
        session->Commit();
    }
    const TObjectID a = LineOn(BlockObject(blocks.at(0)));
    Frame();
    Stand(a);
    // Editing a line whose document is not made yet.
    EXPECT_EQ(ErrorOf([&] { frame->EditLine(); }), QStringLiteral("Редактирование невозможно. Документ не готов."));
    WithCard([&] { frame->NextLine(); });
    Stand(a);
    // The failure comes late in the step, after the document was closed and the export had made a
    // new one. All of that has to disappear with the rollback.
    EXPECT_EQ(ErrorOf([&] { frame->NextLine(); }),
              QStringLiteral("Неверный бизнес процесс. После процедуры экспорта нет операции."));
    // Rolled back: the line is in work, its document too, no other line.
    const TObjectID docA = LineField(a, QStringLiteral("id_doc"));
    EXPECT_EQ(LineStatus(a), flsInWork);
    EXPECT_EQ(Status(docA.toInt()), 1);
    EXPECT_EQ(LineCount(), 1);

    // A closed line is not deleted; the question's "No" deletes nothing.
    Direct(QStringLiteral("update flow_monitor_line set line_status = 2 where flow_monitor_line_id = ") + IDToStr(a));
    session->Commit();
    frame->RefreshLines();
    Stand(a);
    TProcOperationsPattern op6;
    op6.Session = session;
    op6.Kind = pkDelete;
    op6.AutoCommit = true;
    // The smallest list the operation can run on: it offers the dataset of the frame and no form,
    // no SQL dataset and no selection, so the current row of that dataset is what the operation
    // works on. The remaining methods do nothing.
    struct : IProcOperationsList
    {
        bool SQLMode() const override { return false; }
        TPDListDataset *ListDataset() const override { return dataset; }
        TDataSet *SqlDataset() const override { return nullptr; }
        TFormBaseCxGrid *ListForm() const override { return nullptr; }
        QStringList SelectedIDs() const override { return {}; }
        QList<int> SelectedRows() const override { return {}; }
        void SelectRows(const QList<int> &) override {}
        void ClearSelection() override {}
        bool IsFiltered() const override { return false; }
        void Refresh() override {}
        void BeforeLoadList() override {}
        TDataSet::TDataSetNotify SetAfterScroll(TDataSet::TDataSetNotify handler) override { return handler; }
        TPDListDataset *dataset = nullptr;
    } list;
    // Must be set before Run, which reaches the line through it. The frame owns the dataset, so
    // the frame has to stay alive as long as the list is used.
    list.dataset = frame->Dataset();
    op6.List = &list;
    // The user agrees to the deletion, so the error that follows comes from the closed line and
    // not from the answer.
    dialogs.answers = {mrYes};
    EXPECT_EQ(ErrorOf([&] { op6.Run(); }), QStringLiteral("Удаление не возможно. Документ закрыт."));
    // Viewing a closed line asks first; "No" refuses.
    dialogs.questions.clear();
    dialogs.answers = {mrNo};
    frame->EditLine();
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_TRUE(dialogs.questions.first().startsWith(QStringLiteral("Вопрос: Документ закрыт.")));
    // A line with a child refuses both the step back and the deletion.
    Direct(QStringLiteral("update flow_monitor_line set line_status = 1, flow_monitor_line_child_id = %1 where "
                          "flow_monitor_line_id = %1")
               .arg(IDToStr(a)));
    session->Commit();
    frame->RefreshLines();
    Stand(a);
    TProcOperationsPattern op5;
    op5.Session = session;
    op5.Kind = pkReopen;
    op5.AutoCommit = true;
    op5.List = &list;
    EXPECT_EQ(ErrorOf([&] { op5.Run(); }), QStringLiteral("Открытие не возможно. Операция не последняя."));
    // Again the answer is yes, so the refusal is due to the child and not to the user.
    dialogs.answers = {mrYes};
    EXPECT_EQ(ErrorOf([&] { frame->DeleteLine(); }), QStringLiteral("Удаление не возможно. Операция не последняя."));
    EXPECT_EQ(LineCount(), 1);
}

TEST_F(FlowPatternTest, FrameFiltersByRightsAndNodes)
{
    const TObjectID op = NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID patternID = NewPattern(QStringLiteral("Процесс"));
    // One block has node 6021 and the other has none. No link joins them, because the lines are
    // placed one by one and the monitor is never walked.
    QList<TSchemeBlock> blocks{{Bound(op, 6021), QString()}, {Bound(op), QString()}};
    Store(patternID, blocks, {});
    TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, patternID));
    // Puts a line on the named block directly, which StartMonitor called without a block would not
    // do for the second one.
    pattern->AddMonitorLine(nullptr, BlockObject(blocks.at(0)));
    pattern->AddMonitorLine(nullptr, BlockObject(blocks.at(1)));
    session->Commit();

    // The administrator sees both lines.
    Frame();
    EXPECT_EQ(frame->Dataset()->RecordCount(), 2);
    // A user without the node's right sees the line of no node only.
    LogInAs(QStringLiteral("IVAN"));
    frame->RefreshLines();
    ASSERT_EQ(frame->Dataset()->RecordCount(), 1);
    EXPECT_EQ(static_cast<TpdFlowMonitorLine *>(frame->CurrentObject())->FlowPatternObjectId(),
              BlockObject(blocks.at(1)));
    // A node that does not exist stops the refresh.
    Direct(QStringLiteral("update flow_pattern_object set tree_num = 99991 where flow_pattern_object_id = ") +
           IDToStr(BlockObject(blocks.at(0))));
    session->Commit();
    session->ClearCaches();
    EXPECT_EQ(ErrorOf([&] { frame->RefreshLines(); }), QStringLiteral("Узел дерева 99991 не найден."));
}

TEST_F(FlowPatternTest, ThreePageMonitorSplitsTheUsersLines)
{
    const TObjectID op = NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID patternID = NewPattern(QStringLiteral("Процесс"));
    QList<TSchemeBlock> blocks{{Bound(op), QString()}, {Bound(op), QString()}};
    Store(patternID, blocks, {{0, 1}});
    TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, patternID));
    // Both monitors stand on the same block, so LineOn could not tell the lines apart; the
    // returned IDs are used instead.
    const TObjectID first = pattern->StartMonitor(nullptr, TObjectID());
    const TObjectID other = pattern->StartMonitor(nullptr, TObjectID());
    // Gives the first line a stored document and the in-work status by hand, which avoids opening
    // a card. Document 501 is checked again after the step forward.
    Direct(QStringLiteral("update flow_monitor_line set line_status = 1, id_doc = %1 where flow_monitor_line_id = %2")
               .arg(StoredDoc(501).toInt())
               .arg(IDToStr(first)));
    // A line of another user shows on no page.
    Direct(QStringLiteral("update flow_monitor_line set owner = 'PETROV' where flow_monitor_line_id = ") +
           IDToStr(other));
    session->Commit();

    auto params = std::make_unique<TParamsEdit>();
    form.reset(TFormBaseDB::CreateWithParams(TFormFlowMonitor2::Class(), params.get(), QStringLiteral("DEF"), session));
    auto *monitor = static_cast<TFormFlowMonitor2 *>(form.get());
    monitor->setAttribute(Qt::WA_DeleteOnClose, false);
    monitor->show();
    // The pages load on demand: showing the form loads the first one, and the closed page is not
    // loaded until its tab is selected.
    EXPECT_TRUE(monitor->WorkRefreshed());
    EXPECT_FALSE(monitor->ClosedRefreshed());
    EXPECT_EQ(monitor->Frame(0)->Dataset()->RecordCount(), 1);
    EXPECT_EQ(monitor->Frame(0)->PageKind(), 0);
    EXPECT_EQ(monitor->Frame(2)->PageKind(), 2);
    monitor->Pages()->setCurrentIndex(1);
    EXPECT_TRUE(monitor->ClosedRefreshed());
    EXPECT_EQ(monitor->Frame(1)->Dataset()->RecordCount(), 0);
    monitor->Pages()->setCurrentIndex(2);
    EXPECT_EQ(monitor->Frame(2)->Dataset()->RecordCount(), 1);

    // Forward on the first page: the closed line moves to the second page,
    // and the new line of the next block appears when the lists load again.
    monitor->Pages()->setCurrentIndex(0);
    ASSERT_TRUE(monitor->Frame(0)->LocateID(first));
    // The second page receives the closed line and stands on it although its tab is not selected
    // and the test does not refresh it.
    monitor->Frame(0)->NextLine();
    EXPECT_EQ(LineStatus(first), flsClosed);
    EXPECT_EQ(monitor->Frame(1)->Dataset()->RecordCount(), 1);
    EXPECT_EQ(monitor->Frame(1)->CurrentID(), first);
    EXPECT_EQ(Status(501), 2);
    monitor->Frame(0)->RefreshLines();
    // The count is 1 before and after the step, but the row is another one: the first line has
    // left the page, and the line of the second block has taken its place.
    EXPECT_EQ(monitor->Frame(0)->Dataset()->RecordCount(), 1);
    EXPECT_NE(monitor->Frame(0)->CurrentID(), first);
}

TEST_F(FlowPatternTest, MonitorListRunsItsCommandsAndListsByObject)
{
    const TObjectID op = NewObject(QStringLiteral("Операция"), fotDocument);
    const TObjectID patternID = NewPattern(QStringLiteral("Процесс"));
    // A single block without links. Forward closes its line and creates no other, so the line
    // stays the last one and can be opened again by the step back.
    QList<TSchemeBlock> blocks{{Bound(op), QString()}};
    Store(patternID, blocks, {});

    auto params = std::make_unique<TParamsDBGrid>();
    params->AutoCommit = true;
    form.reset(TFormBaseDB::CreateWithParams(TFormFlowMonitor::Class(), params.get(), QStringLiteral("DEF"), session));
    auto *monitor = static_cast<TFormFlowMonitor *>(form.get());
    monitor->setAttribute(Qt::WA_DeleteOnClose, false);
    monitor->show();
    EXPECT_EQ(monitor->NextAction()->text(), QStringLiteral("Вперед"));
    EXPECT_EQ(monitor->NextAction()->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Plus));
    EXPECT_EQ(monitor->LastAction()->shortcut(), QKeySequence(Qt::KeypadModifier | Qt::Key_Minus));

    pickers.answers = {{1018, QVariant::fromValue(patternID)}};
    monitor->InsertExecute();
    const TObjectID line = LineOn(BlockObject(blocks.at(0)));
    ASSERT_FALSE(line.isNull());
    // The new line becomes current, which the commands below rely on, since they act on the
    // current row without locating it.
    EXPECT_EQ(monitor->ListController().CurrentID().toInt(), line.toInt());
    // Without a pick nothing starts.
    pickers.answers.clear();
    monitor->InsertExecute();
    EXPECT_EQ(LineCount(), 1);

    // The card opens on the first step, when the document is made. The second step closes the
    // document without a dialog, so it runs outside WithCard.
    WithCard([&] { monitor->NextExecute(); });
    EXPECT_EQ(LineStatus(line), flsInWork);
    monitor->NextExecute();
    EXPECT_EQ(LineStatus(line), flsClosed);
    monitor->LastExecute();
    EXPECT_EQ(LineStatus(line), flsInWork);

    // List 1: the lines of a process object in a status, but one.
    const struct
    {
        int status;
        bool excluded;
        // The single line is in work at this point. It is found by its status, lost when it is
        // itself the excluded line, and not found under the closed status. A null ID excludes
        // nothing.
        int rows;
    } cases[] = {{flsInWork, false, 1}, {flsInWork, true, 0}, {flsClosed, false, 0}};
    for (const auto &c : cases) {
        auto listParams = std::make_unique<TParamsDBGrid>();
        listParams->ListNumber = 1;
        listParams->FilterValue =
            QVariantList{QVariant::fromValue(op), QVariant::fromValue(c.excluded ? line : TObjectID()), c.status};
        // Held in a local pointer, so the monitor form opened above stays alive in the form member
        // while each list is checked.
        std::unique_ptr<TFormBaseDB> list(
            TFormBaseDB::CreateWithParams(TFormFlowMonitor::Class(), listParams.get(), QStringLiteral("DEF"), session));
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        static_cast<TFormFlowMonitor *>(list.get())->ListController().ListNumber = 1;
        list->show();
        EXPECT_EQ(static_cast<TFormFlowMonitor *>(list.get())->ListController().Dataset()->RecordCount(), c.rows);
    }
}

TEST_F(FlowPatternTest, ANewDatabaseHasTheFormsNodes)
{
    for (int num : {1015, 1016, 1017, 1018, 1019, 7706}) {
        // The test inserts no nodes, so they must come with the new database. The form name stored
        // in each node also has to belong to a registered class, or there would be no form to open
        // for it.
        TFormTreeNode *found = FormServices()->FindTreeNodeByNum(num);
        ASSERT_NE(found, nullptr) << num;
        EXPECT_TRUE(FindFormClass(found->Form())) << num;
    }
    EXPECT_EQ(FormServices()->FindTreeNodeByNum(7706)->Form(), QStringLiteral("TFormFlowPatternObject"));
}

// --- the pattern list and dialog ---

class FlowPatternDialogTest : public FlowPatternTest
{
protected:
    // The base comes first because NewObject needs the session it prepares. The hook is
    // process-wide, so its old value is kept for TearDown.
    void SetUp() override
    {
        FlowPatternTest::SetUp();
        previousExec = FlowChartEditorHooks().ExecDialog;
        doc = NewObject(QStringLiteral("Операция"), fotDocument);
        close = NewObject(QStringLiteral("Закрытие"), fotClose, QStringLiteral("PatternClose"));
    }

    void TearDown() override
    {
        // Draw installs a function that captures this test object. Left in place, it would be
        // called on a destroyed object by the next test that opens the editor.
        FlowChartEditorHooks().ExecDialog = previousExec;
        FlowPatternTest::TearDown();
    }

    // The editor draws blocks bound to the objects and links between them
    // (-1: a free end) and is confirmed.
    void Draw(const QList<TObjectID> &objects, const QList<QPair<int, int>> &links)
    {
        // The lists are captured by value, because the function runs when the editor opens, long
        // after Draw has returned and its arguments are gone.
        FlowChartEditorHooks().ExecDialog = [this, objects, links](QDialog *dialog) {
            auto *editor = dynamic_cast<TFChartEditor2 *>(dialog);
            if (!editor)
                return int(QDialog::Rejected);
            // Recorded on each opening, so an empty list also proves that the editor was not
            // opened at all.
            editorCaptions << editor->windowTitle();
            TFlowChart *chart = editor->Chart;
            // The drawing replaces the chart completely. Blocks drawn here have no field 3, so
            // storing them creates new pattern objects.
            chart->Clear();
            for (int i = 0; i < objects.size(); ++i) {
                // Blocks are 80 wide and start 120 apart: the first spans 10 to 90 and the second
                // begins at 130, so they do not overlap.
                TFlowBlock *block = chart->CreateBlock(QRect(10 + i * 120, 10, 80, 40), fcsRectangle);
                if (!objects.at(i).isNull())
                    block->SetCustomData(SetDataField(QString(), 1, IDToStr(objects.at(i))));
            }
            for (const auto &[from, to] : links) {
                TFlowLink *link = chart->CreateLink(from < 0 ? nullptr : chart->Block(from), 0,
                                                    to < 0 ? nullptr : chart->Block(to), 0);
                // An end without a block has no position to take over, so it is given a point of
                // its own: the first point for the source, the last for the destination.
                if (from < 0)
                    link->SetPoint(0, QPoint(0, 0));
                if (to < 0)
                    link->SetPoint(link->PointCount() - 1, QPoint(500, 500));
            }
            return int(QDialog::Accepted);
        };
    }

    TFormFlowPattern *OpenList(const TFormClass &formClass = TFormFlowPattern::Class())
    {
        // A member and not a local, so that the parameters live on after this call, while the form
        // is open.
        listParams = std::make_unique<TParamsDBGrid>();
        listParams->AutoCommit = true;
        listParams->TreeNode = FormServices()->FindTreeNodeByNum(TFormFlowPattern::GetTreeID());
        // Replaces the form of an earlier call, so a list pointer returned before is no longer
        // valid.
        form.reset(TFormBaseDB::CreateWithParams(formClass, listParams.get(), QStringLiteral("DEF"), session));
        auto *list = static_cast<TFormFlowPattern *>(form.get());
        list->setAttribute(Qt::WA_DeleteOnClose, false);
        list->show();
        return list;
    }

    // Runs a list command whose dialog act works on.
    void WithDialog(const std::function<void()> &command, const std::function<void(TFormFlowPatternDlg *)> &act)
    {
        RunWithModal<TFormFlowPatternDlg, bool>(act, [&] {
            command();
            return true;
        });
    }

    static QString PressOk(TFormFlowPatternDlg *dlg)
    {
        // The error is caught inside the callback and returned as text, so that it does not travel
        // out through the event loop of the modal dialog and the test can go on working with the
        // open dialog.
        try {
            dlg->btnOkClick();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    int Patterns() { return QueryInt(QStringLiteral("select count(*) from flow_pattern")); }

    std::function<int(QDialog *)> previousExec;
    std::unique_ptr<TParamsDBGrid> listParams;
    QStringList editorCaptions;
    TObjectID doc;
    TObjectID close;
};

TEST_F(FlowPatternDialogTest, PatternListInsertDrawsAndSavesTheScheme)
{
    TFormFlowPattern *list = OpenList();
    // Has to be installed before the command runs, since the editor opens while the pattern dialog
    // is still modal.
    Draw({doc, close}, {{0, 1}});
    QString error;
    WithDialog([&] { list->InsertExecute(); },
               [&](TFormFlowPatternDlg *dlg) {
                   EXPECT_EQ(dlg->GetEditMode(), emAdd);
                   dlg->Pattern()->SetName(QStringLiteral("Новый процесс"));
                   // A double click on the chart opens the editor.
                   QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                                     Qt::LeftButton, Qt::NoModifier);
                   // A scroll area receives its mouse events on the viewport, so the click is sent
                   // there. sendEvent returns after the event is handled, so the two drawn blocks
                   // can be checked on the next line.
                   QApplication::sendEvent(dlg->FlowChart()->viewport(), &click);
                   EXPECT_EQ(dlg->FlowChart()->BlockCount(), 2);
                   error = PressOk(dlg);
               });
    EXPECT_EQ(error, QString());
    EXPECT_EQ(editorCaptions, QStringList{QStringLiteral("Бизнес процесс")});
    ASSERT_EQ(Patterns(), 1);
    // Drops anything uncommitted and then the cached objects, so what is read next can come from
    // nothing but the committed rows.
    session->Rollback();
    session->ClearCaches();
    const TObjectID id = TObjectID::fromInt(QueryInt(QStringLiteral("select flow_pattern_id from flow_pattern")));
    TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, id));
    EXPECT_EQ(pattern->Name(), QStringLiteral("Новый процесс"));
    ASSERT_EQ(pattern->Objects()->GetCount(), 2);
    ASSERT_EQ(pattern->Lines()->GetCount(), 1);
    // The stored chart's blocks remember their pattern objects.
    TFlowChart stored;
    ASSERT_TRUE(stored.LoadFromBytes(pattern->Chart()));
    ASSERT_EQ(stored.BlockCount(), 2);
    // The link was drawn from block 0 to block 1, so its in object must be the one remembered by
    // block 0 and its out object the one remembered by block 1.
    EXPECT_EQ(StrToID(GetDataField(stored.Block(0)->CustomData(), 3)), pattern->Lines()->Item(0)->FlowObjectInId());
    EXPECT_EQ(StrToID(GetDataField(stored.Block(1)->CustomData(), 3)), pattern->Lines()->Item(0)->FlowObjectOutId());
    EXPECT_EQ(list->ListController().Dataset()->RecordCount(), 1);

    // Cancelled, the new pattern does not stay.
    WithDialog([&] { list->InsertExecute(); }, [](TFormFlowPatternDlg *dlg) { dlg->done(erCancelled); });
    EXPECT_EQ(Patterns(), 1);
}

TEST_F(FlowPatternDialogTest, PatternDialogRefusesWrongLinksAndKeepsTheDatabase)
{
    TFormFlowPattern *list = OpenList();
    const struct
    {
        const char *name;
        QList<TObjectID> objects;
        QList<QPair<int, int>> links;
    } cases[] = {
        {"free end", {TObjectID(), TObjectID()}, {{-1, 1}}},
        {"unbound block", {TObjectID(), TObjectID()}, {{0, 1}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QList<TObjectID> objects = c.objects;
        // The second block is bound in both cases and the first never is. In the first case the
        // unbound block has no link, which is allowed, so the free end alone is wrong; in the
        // second the link starts at the unbound block.
        objects[1] = doc;
        Draw(objects, c.links);
        QString error;
        WithDialog([&] { list->InsertExecute(); },
                   [&](TFormFlowPatternDlg *dlg) {
                       dlg->EditChart();
                       error = PressOk(dlg);
                       // The dialog stays open until the user gives up.
                       EXPECT_TRUE(dlg->isVisible());
                       // Ends the modal run; after a refused OK the dialog would otherwise stay
                       // open and the command would not return.
                       dlg->done(erCancelled);
                   });
        // Looks for the message inside the text and does not compare the whole, so wording around
        // it does not matter here.
        EXPECT_TRUE(error.contains(QStringLiteral("Схема содержит неправильные связи."))) << error.toStdString();
        EXPECT_EQ(Patterns(), 0);
        EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_pattern_object")), 0);
    }
}

TEST_F(FlowPatternDialogTest, PatternEditKeepsRunningMonitorsAndViewOnlyShows)
{
    const TObjectID patternID = NewPattern(QStringLiteral("Процесс"));
    QList<TSchemeBlock> blocks{{Bound(doc), QString()}, {Bound(close), QString()}};
    Store(patternID, blocks, {{0, 1}});
    {
        // The chart as the dialog stores it.
        TFlowChart chart;
        for (int i = 0; i < blocks.size(); ++i)
            chart.CreateBlock(QRect(10 + i * 120, 10, 80, 40), fcsRectangle)->SetCustomData(blocks.at(i).CustomData);
        // The drawing repeats the blocks and the link given to Store, and the custom data includes
        // field 3. Without it the save from the dialog could not recognise the objects and would
        // meet the monitor's refusal.
        chart.CreateLink(chart.Block(0), 0, chart.Block(1), 0);
        TFWPtr<TpdFlowPattern> pattern(TPDObject::CreateById<TpdFlowPattern>(session, patternID));
        pattern->SetChart(chart.SaveToBytes());
        pattern->Save();
        pattern->StartMonitor(nullptr, TObjectID());
        session->Commit();
    }
    const TObjectID line = LineOn(BlockObject(blocks.at(0)));
    TFormFlowPattern *list = OpenList();
    ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(patternID.toInt())));

    // Edit: a user group picked, the scheme opened and saved again.
    pickers.answers = {{6060, QStringLiteral("ACCOUNTANT")}};
    // Confirms the editor without touching the chart, so the blocks go back to the dialog with
    // their remembered objects.
    FlowChartEditorHooks().ExecDialog = [](QDialog *) { return int(QDialog::Accepted); };
    QString error;
    WithDialog([&] { list->EditExecute(); },
               [&](TFormFlowPatternDlg *dlg) {
                   EXPECT_EQ(dlg->GetEditMode(), emEdit);
                   EXPECT_EQ(dlg->FlowChart()->BlockCount(), 2);
                   dlg->PickUserGroup();
                   dlg->EditChart();
                   error = PressOk(dlg);
               });
    EXPECT_EQ(error, QString());
    EXPECT_EQ(pickers.asked.last(), QStringLiteral("6060 key Name list 0 filter  commit"));
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_pattern where user_group = 'ACCOUNTANT'")), 1);
    // The monitor's line still stands on its pattern object.
    EXPECT_EQ(LineField(line, QStringLiteral("flow_object_id")), BlockObject(blocks.at(0)));
    EXPECT_EQ(QueryInt(QStringLiteral("select count(*) from flow_pattern_object where flow_pattern_object_id = ") +
                       IDToStr(BlockObject(blocks.at(0)))),
              1);

    // View: the dialog in view mode, the editor does not open.
    editorCaptions.clear();
    // A trap: if view mode did open the editor, a caption would be recorded and the chart would
    // have one block in place of two.
    Draw({doc}, {});
    ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(patternID.toInt())));
    WithDialog([&] { list->ViewExecute(); },
               [&](TFormFlowPatternDlg *dlg) {
                   EXPECT_EQ(dlg->GetEditMode(), emView);
                   dlg->EditChart();
                   EXPECT_EQ(dlg->FlowChart()->BlockCount(), 2);
                   dlg->done(erCancelled);
               });
    EXPECT_TRUE(editorCaptions.isEmpty());

    // An unreadable stored chart opens empty.
    Direct(QStringLiteral("update flow_pattern set images = 'not a chart' where flow_pattern_id = ") +
           IDToStr(patternID));
    session->Commit();
    session->ClearCaches();
    // The list is opened again so that it loads the changed row; the old list still holds the
    // pattern with its readable chart.
    list = OpenList();
    ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(patternID.toInt())));
    WithDialog([&] { list->ViewExecute(); },
               [&](TFormFlowPatternDlg *dlg) {
                   EXPECT_EQ(dlg->FlowChart()->BlockCount(), 0);
                   dlg->done(erCancelled);
               });
}

TEST_F(FlowPatternDialogTest, PatternListRightsAndGroups)
{
    // Without the record right: the warning, no dialog.
    NewPattern(QStringLiteral("Процесс"));
    // The form registry outlives the test, so the class is registered only if an earlier run in
    // the same process has not done so.
    if (!FindFormClass(TFormPatternNoRight::Class().ClassName()))
        RegisterFormClass(TFormPatternNoRight::Class(), QStringLiteral("Бизнес процессы"));
    TFormFlowPattern *list = OpenList(TFormPatternNoRight::Class());
    // Makes sure a record is current, so the warning below is about the right and not about an
    // empty list.
    ASSERT_TRUE(list->ListController().CurrentObject());
    // Called without WithDialog on purpose: no dialog may open here.
    list->EditExecute();
    EXPECT_EQ(dialogs.messages,
              QStringList{QStringLiteral("Предупреждение: Нет прав на редактирование данной записи")});
    form.reset();

    // A user with additional rights sees the patterns of his groups and of none.
    Direct(QStringLiteral("delete from flow_pattern"));
    const char *const groups[] = {"ACCOUNTANT", "", nullptr, "OTHER"};
    int id = 900;
    for (const char *group : groups) {
        // The rows get the IDs 901 to 904 and differ in nothing but ID and group. The empty string
        // and null are separate cases, since the two are stored differently.
        Direct(QStringLiteral("insert into flow_pattern (flow_pattern_id, name, owner, user_group) values (%1, 'p', "
                              "'BUH', %2)")
                   .arg(++id)
                   .arg(group ? QStringLiteral("'%1'").arg(QString::fromLatin1(group)) : QStringLiteral("null")));
    }
    session->Commit();
    EXPECT_EQ(OpenList()->ListController().Dataset()->RecordCount(), 4);
    form.reset();
    LogInAs(QStringLiteral("BUH"));
    list = OpenList();
    EXPECT_TRUE(
        list->ListController().WhereCondition().contains(QStringLiteral("user_group = '' or user_group is null")));
    // Three of the four rows remain: ACCOUNTANT, the empty group and null. The row of OTHER is
    // hidden although its owner is BUH as well, so owning a pattern does not bring it into the
    // list.
    EXPECT_EQ(list->ListController().Dataset()->RecordCount(), 3);
}

#include "tst_flow_patterns.moc"
