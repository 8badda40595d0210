// Copying and importing domain objects between two storages (an exchange
// database and the main one): key and identifier matching, the import
// decisions, sub-list replacement and the import log.
#include "dm_contract_tests.h"
#include "mem_storage_traits.h"

#include <QTemporaryDir>

namespace {
// A reference book keyed by a number: a fresh object's key (0) reads like the
// text of its identifier, so the import cannot match it by identifier.
class TpdTestNumBook : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdTestNumBook, TPDObject)
    Q_PROPERTY(int Num READ Num WRITE SetNum)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    int Num() const { return m_num; }
    void SetNum(int value) { SetIntegerValue(m_num, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QVariant GetKeyValue() const override { return m_num; }

protected:
    TpdTestNumBook() = default;

private:
    int m_num = 0;
    QString m_name;
};

// Gives every test two sessions on separate in-memory databases: `session` works on `mainDb`,
// `exchange` on `exchangeDb`. Records are prepared in either one, copied from an exchange object
// into a fresh object of the main session, and then checked through the objects or directly in the
// table rows.
class Copy : public StorageTest<MemStorage>
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        TMemObjectFactory::Instance()->RegisterClasses(TpdTestNumBook::Class(), TMemObject::Class());
        // `CurrentDatabase()` returns a reference, so the database can be swapped by assignment.
        // The exchange database has to be current while `Open` runs, and the main one is put back
        // right after, so later work does not land in the exchange tables.
        mainDb = TMemObjectFactory::CurrentDatabase();
        exchangeDb = std::make_shared<TMemDatabase>();
        TMemObjectFactory::CurrentDatabase() = exchangeDb;
        exchange = Open(QStringLiteral("exchange"));
        TMemObjectFactory::CurrentDatabase() = mainDb;
        // The exchange database hands out other identifiers than the main one.
        exchange->SetSequenceValue(QStringLiteral("OBJECTID"), TObjectID::fromInt(500000));
    }
    void TearDown() override
    {
        // Both handlers and the log path are set through free functions and outlive a single test.
        // Several handlers capture locals of the test body by reference, so one left installed
        // would reach dead variables in the next test.
        SetImportConflictHandler(nullptr);
        SetFindExistingHandler(nullptr);
        SetImportLog(QString());
        StorageTest<MemStorage>::TearDown();
    }

    // Saves in its own session with a fresh identifier block (another program).
    template<class T>
    T *SaveIn(TDMSession *s, T *object)
    {
        const TObjectID next = NextID, end = BlockEnd;
        // `NextID` and `BlockEnd` are shared by both sessions. Dropping the block makes the
        // exchange save fetch its own identifiers; otherwise it would use up numbers reserved for
        // the main database. The old block is restored after the commit, so the main session
        // continues where it stopped.
        if (s == exchange)
            ResetIDBlock();
        object->Save();
        s->Commit();
        if (s == exchange) {
            NextID = next;
            BlockEnd = end;
        }
        return object;
    }
    TpdTestOrg *Org(TDMSession *s, const QString &kod, const QString &name)
    {
        auto *org = TFWObject::Create<TpdTestOrg>(s);
        org->SetKod(kod);
        org->SetName(name);
        return SaveIn(s, org);
    }
    // Runs only the copy in import mode and hands back the target before any `Save`, so a test can
    // look at the object between the two steps. The target belongs to the main session whatever
    // session the source came from.
    TpdTestOrg *Import(TpdTestOrg *source, bool assignNew = false)
    {
        auto *target = TFWObject::Create<TpdTestOrg>(session);
        target->CopyFrom(source, true, assignNew);
        return target;
    }
    // Reads the rows straight from the main database, past the session and its objects. The names
    // come in table order, so a caller expecting several rows sorts them first.
    QStringList OrgNames()
    {
        QStringList names;
        for (const TMemRow &row : mainDb->tables.value(QStringLiteral("testorg")))
            names << row.values.value(QStringLiteral("Name")).toString();
        return names;
    }

    std::shared_ptr<TMemDatabase> mainDb;
    std::shared_ptr<TMemDatabase> exchangeDb;
    TDMSession *exchange = nullptr;
};
} // namespace

TEST_F(Copy, PlainCopyTakesIdentifierAndData)
{
    auto *source = Org(exchange, QStringLiteral("01"), QStringLiteral("Альфа"));
    auto *target = TFWObject::Create<TpdTestOrg>(session);
    target->CopyFrom(source, false, false);
    EXPECT_EQ(target->GetID(), source->GetID());
    EXPECT_EQ(target->Name(), QStringLiteral("Альфа"));
    // The copy lives in the main session, yet its owner is the name under which the source's
    // session was opened.
    EXPECT_EQ(target->GetOwner(), QStringLiteral("exchange"));
    EXPECT_FALSE(target->Importing());
    EXPECT_EQ(mainDb->RowCount(QStringLiteral("testorg")), 0) << "a plain copy writes nothing";
}

// Each decision starts from the same position: one stored and one incoming record sharing the key
// "01" under different identifiers. The conflict handler must be asked exactly once and be given
// the stored record first, the incoming one second.
TEST_F(Copy, DecisionOnAStoredRecordMatchedByKey)
{
    struct Case
    {
        int decision;
        QStringList rowsAfterSave;
        bool keepsStoredID;
    };
    // The expected rows are in sorted order. Overwriting changes the one row in place and keeps
    // its identifier, while a new record leaves two rows, "incoming" and "stored", and the target
    // gets an identifier different from the stored one.
    const Case cases[] = {
        {idSkip, {"stored"}, true},
        {idOverwrite, {"incoming"}, true},
        {idNewRecord, {"incoming", "stored"}, false},
    };
    for (const Case &c : cases) {
        // Removes the rows of the previous decision; otherwise the key "01" would already be
        // present several times and the row lists would grow from case to case.
        mainDb->tables.clear();
        auto *stored = Org(session, QStringLiteral("01"), QStringLiteral("stored"));
        auto *source = Org(exchange, QStringLiteral("01"), QStringLiteral("incoming"));
        int calls = 0;
        SetImportConflictHandler([&](TPDObject *mine, TPDObject *theirs, bool &) {
            ++calls;
            EXPECT_EQ(mine->GetID(), stored->GetID());
            EXPECT_EQ(theirs, source);
            return c.decision;
        });
        auto *target = Import(source);
        target->Save();
        session->Commit();
        EXPECT_EQ(calls, 1);
        QStringList rows = OrgNames();
        rows.sort();
        EXPECT_EQ(rows, c.rowsAfterSave) << c.decision;
        EXPECT_EQ(target->GetID() == stored->GetID(), c.keepsStoredID) << c.decision;
        // Loading by the stored identifier shows what became of the original record: only
        // overwriting may change its name, since a new record is written beside it.
        EXPECT_EQ(TPDObject::CreateById<TpdTestOrg>(session, stored->GetID())->Name(),
                  c.decision == idOverwrite ? QStringLiteral("incoming") : QStringLiteral("stored"));
        // The decision is kept on the object that serves the whole class, so it is set back to
        // asking before the next case expects its own handler call.
        session->GetDMObjectForClass(&TpdTestOrg::Class())->ImportDecision = idAsk;
    }
}

TEST_F(Copy, WithoutAHandlerAStoredRecordIsSkipped)
{
    Org(session, QStringLiteral("01"), QStringLiteral("stored"));
    auto *target = Import(Org(exchange, QStringLiteral("01"), QStringLiteral("incoming")));
    // The target takes over the stored data instead of the incoming data and is not marked as
    // modified, so skipping leaves nothing to write.
    EXPECT_EQ(target->Name(), QStringLiteral("stored"));
    EXPECT_FALSE(target->GetModified());
}

// Three imports meet a stored record but only two questions are expected. The first organisation
// sets `applyToAll`, the second is overwritten without asking, and the document asks again because
// the answer holds for its own class only.
TEST_F(Copy, ApplyToAllIsRememberedPerClass)
{
    for (const char *kod : {"01", "02"})
        Org(session, QString::fromLatin1(kod), QStringLiteral("stored"));
    auto *doc = TFWObject::Create<TpdTestDoc>(session);
    doc->SetNum(QStringLiteral("D1"));
    SaveIn(session, doc);

    QStringList asked;
    SetImportConflictHandler([&](TPDObject *mine, TPDObject *, bool &applyToAll) {
        asked << mine->ClassName();
        applyToAll = true;
        return int(idOverwrite);
    });
    Import(Org(exchange, QStringLiteral("01"), QStringLiteral("new 1")));
    auto *second = Import(Org(exchange, QStringLiteral("02"), QStringLiteral("new 2")));
    EXPECT_EQ(second->Name(), QStringLiteral("new 2"));
    auto *incomingDoc = TFWObject::Create<TpdTestDoc>(exchange);
    incomingDoc->SetNum(QStringLiteral("D1"));
    SaveIn(exchange, incomingDoc);
    TFWObject::Create<TpdTestDoc>(session)->CopyFrom(incomingDoc, true, false);
    EXPECT_EQ(asked, QStringList({"TpdTestOrg", "TpdTestDoc"}));
}

TEST_F(Copy, UnmatchedRecordIsInsertedWithItsSourceIdentifier)
{
    auto *source = Org(exchange, QStringLiteral("07"), QStringLiteral("new"));
    auto *target = Import(source);
    EXPECT_EQ(target->GetID(), source->GetID());
    // The row already exists before `Save` is called, because the import inserts an unmatched
    // record itself. The later `Save` must therefore work on that row; a second insert would show
    // up as two names.
    EXPECT_TRUE(mainDb->HasRow(QStringLiteral("testorg"), source->GetID())) << "inserted at once";
    EXPECT_EQ(target->Name(), QStringLiteral("new"));
    target->Save();
    EXPECT_EQ(OrgNames(), QStringList{"new"});

    // With assignNew it becomes a new record with an identifier of this storage.
    auto *other = Org(exchange, QStringLiteral("08"), QStringLiteral("other"));
    auto *fresh = Import(other, true);
    // With `assignNew` the source identifier is not taken over. The object stays without one until
    // `Save` provides it.
    EXPECT_FALSE(fresh->HasID());
    fresh->Save();
    EXPECT_NE(fresh->GetID(), other->GetID());
}

// The keys differ (5 stored, 0 incoming), so key matching finds nothing, but the identifiers are
// equal. Inserting under the source identifier would hit an unrelated record, so the import has to
// throw.
TEST_F(Copy, IdentifierClashWithAnotherRecordStopsTheImport)
{
    auto *mine = TFWObject::Create<TpdTestNumBook>(session);
    mine->SetNum(5);
    mine->SetName(QStringLiteral("stored"));
    SaveIn(session, mine);
    auto *theirs = TFWObject::Create<TpdTestNumBook>(exchange);
    theirs->SetName(QStringLiteral("incoming"));
    ResetIDBlock();
    theirs->SetID(mine->GetID()); // the exchange database gave the same identifier
    theirs->GetDMObject()->WriteObject(theirs, true);

    auto *target = TFWObject::Create<TpdTestNumBook>(session);
    try {
        target->CopyFrom(theirs, true, false);
        FAIL() << "the stored record was overwritten";
    } catch (const Exception &e) {
        EXPECT_TRUE(e.message().contains(IDToStr(mine->GetID()))) << qPrintable(e.message());
    }
    // A failed import must also leave the importing state, or the object would go on behaving as
    // if the copy were still running.
    EXPECT_FALSE(target->Importing());
    session->Rollback();
    EXPECT_EQ(TPDObject::CreateById<TpdTestNumBook>(session, mine->GetID())->Name(), QStringLiteral("stored"));
}

// The key "X9" matches nothing, so the handler's answer alone links the two records. No conflict
// handler is set, hence the stored name stays. The source then receives the key "01", both in
// memory and in its exchange row, which lets a later import match it by key.
TEST_F(Copy, FindExistingHandlerChoosesTheRecordAndTeachesTheSourceItsKey)
{
    auto *alpha = Org(session, QStringLiteral("01"), QStringLiteral("Альфа"));
    auto *source = Org(exchange, QStringLiteral("X9"), QStringLiteral("Альфа ООО"));
    SetFindExistingHandler([&](TPDObject *, TPDObject *incoming) {
        EXPECT_EQ(incoming, source);
        return alpha->GetID();
    });
    auto *target = Import(source);
    EXPECT_EQ(target->GetID(), alpha->GetID());
    EXPECT_EQ(target->Name(), QStringLiteral("Альфа"));
    EXPECT_EQ(source->Kod(), QStringLiteral("01"));
    EXPECT_EQ(exchangeDb->Row(QStringLiteral("testorg"), source->GetID()).values.value(QStringLiteral("Kod")),
              QVariant(QStringLiteral("01")));

    // A class without a task-tree node is not offered to the handler.
    auto *line = TFWObject::Create<TpdTestLine>(exchange);
    line->SetName(QStringLiteral("l"));
    SaveIn(exchange, line);
    auto *copied = TFWObject::Create<TpdTestLine>(session);
    // The handler is still installed and expects `source` as the incoming object, so offering it
    // this line would fail the test.
    copied->CopyFrom(line, true, false);
    EXPECT_EQ(copied->GetID(), line->GetID());
}

namespace {
// The number is always "D1", which makes documents built in the two sessions match by key. The
// document is returned unsaved, and its lines are written when the caller saves it.
TpdTestDoc *DocWithLines(TDMSession *s, const QStringList &names)
{
    auto *doc = TFWObject::Create<TpdTestDoc>(s);
    doc->SetNum(QStringLiteral("D1"));
    for (const QString &name : names)
        static_cast<TpdTestLine *>(doc->Lines()->Append())->SetName(name);
    return doc;
}

QStringList LineNames(TMemDatabase &db)
{
    QStringList names;
    for (const TMemRow &row : db.tables.value(QStringLiteral("testline")))
        names << row.values.value(QStringLiteral("Name")).toString();
    names.sort();
    return names;
}
} // namespace

// Both documents have the same key and identifier but different lines. After overwriting, "old 1"
// and "old 2" must be gone rather than joined by "new 1".
TEST_F(Copy, ImportedDocumentReplacesItsStoredLines)
{
    auto *stored = SaveIn(session, DocWithLines(session, {"old 1", "old 2"}));
    ResetIDBlock();
    auto *incoming = DocWithLines(exchange, {"new 1"});
    incoming->SetID(stored->GetID()); // the same document in the exchange database
    SaveIn(exchange, incoming);
    exchange->GetDMObject(incoming)->WriteObject(incoming, true);
    exchange->Commit();

    SetImportConflictHandler([](TPDObject *, TPDObject *, bool &) { return int(idOverwrite); });
    auto *target = TFWObject::Create<TpdTestDoc>(session);
    target->CopyFrom(incoming, true, false);
    target->Save();
    session->Commit();
    EXPECT_EQ(LineNames(*mainDb), QStringList{"new 1"});

    // Importing the same document again keeps its lines.
    auto *again = TFWObject::Create<TpdTestDoc>(session);
    // This time the stored line is the one the first import wrote. It must be neither removed as
    // outdated nor added twice.
    again->CopyFrom(incoming, true, false);
    again->Save();
    session->Commit();
    EXPECT_EQ(LineNames(*mainDb), QStringList{"new 1"});
}

TEST_F(Copy, SubListMarkedSkipCopyKeepsItsItems)
{
    auto *stored = SaveIn(session, DocWithLines(session, {"old"}));
    auto *incoming = DocWithLines(exchange, {"new"});
    SaveIn(exchange, incoming);
    // The mark is set on the source's list. The document itself is still matched and overwritten,
    // but the stored line "old" stays and "new" is not brought over.
    incoming->Lines()->SkipCopy = true;
    SetImportConflictHandler([](TPDObject *, TPDObject *, bool &) { return int(idOverwrite); });
    auto *target = TFWObject::Create<TpdTestDoc>(session);
    target->CopyFrom(incoming, true, false);
    EXPECT_EQ(target->GetID(), stored->GetID());
    target->Save();
    EXPECT_EQ(LineNames(*mainDb), QStringList{"old"});
}

TEST_F(Copy, ImportLogRecordsKeyMatching)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("import.log"));
    SetImportLog(log);
    Org(session, QStringLiteral("01"), QStringLiteral("stored"));
    Import(Org(exchange, QStringLiteral("01"), QStringLiteral("a")));
    Import(Org(exchange, QStringLiteral("02"), QStringLiteral("b")));
    // The file is read while logging is still switched on, so each entry has to be on disk by
    // then. Two imports give three entries: one key search for "01", and for "02" a search
    // followed by the note that nothing was loaded.
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
              QStringList({"TpdTestOrg_LoadByKodValue_01", "TpdTestOrg_LoadByKodValue_02", "TpdTestOrg_not Loaded"}));
}

#include "tst_copy.moc"
