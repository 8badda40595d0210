// The registries of named procedures: single instances, registration,
// look-up in any letter case and the runners' contracts.

#include "model/flow_registry.h"

#include "fw_context.h"
#include "fw_errors.h"

#include <gtest/gtest.h>

namespace {

// Tests the registries that map a procedure name to a function, one registry class for each kind
// of procedure. Small fake procedures stand in for real ones; they record their arguments in
// shared variables or answer through results and reference arguments, so a test can tell that a
// runner found the right function and passed everything on. RegisterTestProcs puts them into the
// program-wide registries and has to run before a test uses their names. This helper runs a piece
// of code and returns the message of the framework exception it raises, or an empty text if none
// comes; exceptions of other types pass through.
QString RegistryMessage(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Exception &e) {
        return e.message();
    }
    return QString();
}

// Shared by the tests and not reset between them, so a test that reads the count sets it to 0
// first.
int calls = 0;
TObjectID seenTarget;
// Holds the address of the caller's context just for an identity check; it must not be used once
// that context is gone.
const TSessionContext *seenContext = nullptr;
QString seenInfo;

// Returns 77, a value that no caller passes in, so the result can come from nowhere but this
// function.
TObjectID FakeExportToDbf(TDMSession *, const QString &info, TPDObject *, TObjectID, TObjectID target, TpdProcessOut *)
{
    ++calls;
    seenInfo = info;
    seenTarget = target;
    return TObjectID::fromInt(77);
}

// Sets abort to true where OpenVz sets it to false. Both are registered under one name, so the
// flag tells which of them ran.
bool CloseVz(TpdFlowDoc *, bool &abort, TObjectID)
{
    abort = true;
    return true;
}

// Changes the flag before raising, so a test can see that the change reaches the caller in spite
// of the exception.
void OpenVz(TpdFlowDoc *, bool &abort, TObjectID)
{
    abort = false;
    throw Exception(QStringLiteral("открытие запрещено"));
}

// Writes both reference arguments; a runner that passed copies would leave the caller's document
// and flag as they were.
void CreateDoc(const TSessionContext &, TpdFlowDoc *&doc, bool &abort, TObjectID, TObjectID)
{
    doc = nullptr;
    abort = true;
}

// Keeps the address and not a copy, which lets the test prove that the very same context object
// arrived.
void ImportDoc(const TSessionContext &context, TObjectID docID, TObjectID)
{
    seenTarget = docID;
    seenContext = &context;
}

// Builds the message from info and the quiet flag, so one text shows that both came through:
// "сумма" with quiet gives "сумма тихо".
bool CheckDoc(TDMSession *, QString &messages, const QString &info, TObjectID, TpdFlowDoc *, TpdProcessOut *,
              bool quiet)
{
    messages = info + (quiet ? QStringLiteral(" тихо") : QString());
    return false;
}

// True for the value 5 alone, so the result itself shows that the parameter arrived.
bool ChangeDoc(TDMSession *, const QVariant &params, const QString &, TpdFlowDoc *, TpdProcessOut *)
{
    return params.toInt() == 5;
}

// Checks the first text and the last number, the two ends of the argument list it looks at; the
// other texts and IDs are ignored.
bool UpdateJob(const TSessionContext &, const QString &url, const QString &, const QString &, TObjectID, TObjectID,
               int onlyError)
{
    return url == QLatin1String("http://x") && onlyError == 1;
}

bool Wire(TPDObject *, TPDList *)
{
    return true;
}

// Registrations are for the whole program; the test registers its own names once.
void RegisterTestProcs()
{
    // The initialiser of a function-local static runs once, however many tests call this. That is
    // required, because registering a name a second time raises.
    static const bool done = [] {
        TFlowExportFactory::Instance()->RegisterProc(QStringLiteral("TestExportToDbf"), &FakeExportToDbf,
                                                     QStringLiteral("Экспорт в Dbf"), nullptr,
                                                     QStringLiteral("$Revision:1.12$"));
        // The close and the open procedure share their name on purpose; the registries are
        // separate, so neither registration is refused.
        TFlowCloseFactory::Instance()->RegisterProc(QStringLiteral("TestMoneyDoc2Vz"), &CloseVz);
        TFlowOpenFactory::Instance()->RegisterProc(QStringLiteral("TestMoneyDoc2Vz"), &OpenVz);
        TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("TestCreate"), &CreateDoc);
        TFlowImportFactory::Instance()->RegisterProc(QStringLiteral("TestImport"), &ImportDoc);
        TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("TestCheck"), &CheckDoc);
        TFlowUpdateDocFactory::Instance()->RegisterProc(QStringLiteral("TestChange"), &ChangeDoc);
        TFlowUpdateFactory::Instance()->RegisterProc(QStringLiteral("TestUpdate"), &UpdateJob);
        TFlowWireFactory::Instance()->RegisterProc(QStringLiteral("CloseToWireClass"), &Wire);
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

TEST(FlowRegistry, EachKindHasOneInstanceOfItsOwnClass)
{
    TFlowCloseFactory *close = TFlowCloseFactory::Instance();
    EXPECT_EQ(close, TFlowCloseFactory::Instance());
    // Request 0 hands out the existing instance, so it has to be the pointer Instance gave.
    EXPECT_EQ(close, TFlowCloseFactory::AccessInstance(0));
    EXPECT_EQ(QString::fromLatin1(close->ClassName()), QStringLiteral("TFlowCloseFactory"));
    // Both sides are cast to the common base so that the pointers can be compared. Separate
    // instances are what keep equal names in different registries apart.
    EXPECT_NE(static_cast<TFlowProcFactory *>(close), static_cast<TFlowProcFactory *>(TFlowOpenFactory::Instance()));
    EXPECT_NE(TFlowProcFactory::Instance(), static_cast<TFlowProcFactory *>(close));
}

TEST(FlowRegistry, AccessInstanceForgetsOnRequestTwoAndRefusesOthers)
{
    // The base registry holds nothing, so forgetting it loses nothing.
    TFlowProcFactory::Instance();
    // The four requests build on each other: 0 reports the instance made above, 2 drops it and
    // returns null, 0 then reports null without making a new one, and 1 creates one again. A
    // derived registry should not be dropped here, because RegisterTestProcs fills it just once
    // per program.
    EXPECT_NE(TFlowProcFactory::AccessInstance(0), nullptr);
    EXPECT_EQ(TFlowProcFactory::AccessInstance(2), nullptr);
    EXPECT_EQ(TFlowProcFactory::AccessInstance(0), nullptr);
    EXPECT_NE(TFlowProcFactory::AccessInstance(1), nullptr);
    // Numbers outside 0 to 2 raise, on either side of the range, and the message carries the
    // number as given.
    EXPECT_EQ(RegistryMessage([] { TFlowProcFactory::AccessInstance(3); }),
              QStringLiteral("Illegal request 3 in AccessInstance"));
    EXPECT_EQ(RegistryMessage([] { TFlowWireFactory::AccessInstance(-1); }),
              QStringLiteral("Illegal request -1 in AccessInstance"));
}

TEST(FlowRegistry, CreateRefusesWithTheClassName)
{
    // The message names the class on which Create was called, so the derived registry and the base
    // give different texts.
    EXPECT_EQ(RegistryMessage([] { TFlowCheckFactory::Create(); }),
              QStringLiteral("Access class TFlowCheckFactory through Instance only"));
    EXPECT_EQ(RegistryMessage([] { TFlowProcFactory::Create(); }),
              QStringLiteral("Access class TFlowProcFactory through Instance only"));
}

TEST(FlowRegistry, RegisteredItemKeepsCaptionAndRevision)
{
    RegisterTestProcs();
    TFlowExportFactory *exports = TFlowExportFactory::Instance();
    // Looked up in lower case. The ASSERT after it matters because the index is used directly, and
    // a name not found would give a negative one.
    const int index = exports->IndexOf(QStringLiteral("testexporttodbf"));
    ASSERT_GE(index, 0);
    // Names keeps the spelling used at registration, although the look-up ignores case. The same
    // index serves Names and Item.
    EXPECT_EQ(exports->Names().at(index), QStringLiteral("TestExportToDbf"));
    EXPECT_EQ(exports->Item(index)->Caption, QStringLiteral("Экспорт в Dbf"));
    EXPECT_EQ(exports->Item(index)->Revision, QStringLiteral("$Revision:1.12$"));
}

TEST(FlowRegistry, RunnersFindByNameInAnyCaseAndPassTheContract)
{
    RegisterTestProcs();
    calls = 0;
    // The two IDs differ, 1 and 9, so a runner that mixed them up would leave 1 in seenTarget.
    const TObjectID made = TFlowExportFactory::Instance()->RunExportProc(
        QStringLiteral("TESTEXPORTTODBF"), nullptr, QStringLiteral("условие"), nullptr, TObjectID::fromInt(1),
        TObjectID::fromInt(9), nullptr);
    EXPECT_EQ(made, TObjectID::fromInt(77));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seenInfo, QStringLiteral("условие"));
    EXPECT_EQ(seenTarget, TObjectID::fromInt(9));

    // Starts as false because CloseVz sets true; with the opposite start the check would prove
    // nothing.
    bool abort = false;
    TFlowCloseFactory::Instance()->RunCloseProc(QStringLiteral("testmoneydoc2vz"), nullptr, abort, TObjectID());
    EXPECT_TRUE(abort);

    // A made-up pointer that is merely not null, so that the null written by CreateDoc can be
    // seen. It points at a bool and must not be dereferenced.
    TpdFlowDoc *doc = reinterpret_cast<TpdFlowDoc *>(&abort);
    abort = false;
    const TSessionContext context;
    TFlowCreateFactory::Instance()->RunCreateProc(QStringLiteral("TestCreate"), context, doc, abort, TObjectID(),
                                                  TObjectID());
    EXPECT_EQ(doc, nullptr);
    EXPECT_TRUE(abort);

    TFlowImportFactory::Instance()->RunImportProc(QStringLiteral("TestImport"), context, TObjectID::fromInt(5),
                                                  TObjectID());
    EXPECT_EQ(seenTarget, TObjectID::fromInt(5));
    EXPECT_EQ(seenContext, &context);

    QString messages;
    // Two results come back at once: false as the return value and the text through the reference
    // argument.
    EXPECT_FALSE(TFlowCheckFactory::Instance()->RunCheckProc(
        QStringLiteral("TestCheck"), nullptr, messages, QStringLiteral("сумма"), TObjectID(), nullptr, nullptr, true));
    EXPECT_EQ(messages, QStringLiteral("сумма тихо"));
    // The plain 5 becomes a QVariant on the way, and ChangeDoc reads it back as a number.
    EXPECT_TRUE(TFlowUpdateDocFactory::Instance()->RunUpdateDocProc(QStringLiteral("TestChange"), nullptr, 5, QString(),
                                                                    nullptr, nullptr));
    EXPECT_TRUE(TFlowUpdateFactory::Instance()->RunUpdateProc(QStringLiteral("TestUpdate"), context,
                                                              QStringLiteral("http://x"), QString(), QString(),
                                                              TObjectID(), TObjectID(), 1));
    // This registry is checked by look-up alone; the procedure itself is not run.
    EXPECT_NE(TFlowWireFactory::Instance()->FindProc(QStringLiteral("closetowireclass")), nullptr);
}

TEST(FlowRegistry, SameNameInTwoRegistriesNamesTwoProcedures)
{
    RegisterTestProcs();
    // Starts as true, the opposite of what OpenVz writes, so the false seen after the exception
    // must come from the procedure.
    bool abort = true;
    // The open procedure raises: the exception reaches the caller as it is,
    // after the procedure changed its var argument.
    EXPECT_EQ(RegistryMessage([&] {
                  TFlowOpenFactory::Instance()->RunOpenProc(QStringLiteral("TestMoneyDoc2Vz"), nullptr, abort,
                                                            TObjectID());
              }),
              QStringLiteral("открытие запрещено"));
    EXPECT_FALSE(abort);
    // Put back to false before the close procedure of the same name runs, so that the true below
    // is its work.
    abort = false;
    TFlowCloseFactory::Instance()->RunCloseProc(QStringLiteral("TestMoneyDoc2Vz"), nullptr, abort, TObjectID());
    EXPECT_TRUE(abort);
}

TEST(FlowRegistry, UnknownNameRaisesWithoutCallingAnything)
{
    RegisterTestProcs();
    // Reset because an earlier test may have run the export; the 0 below then means that the
    // failed look-up called nothing.
    calls = 0;
    EXPECT_EQ(RegistryMessage([] {
                  TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("Нет такой"), nullptr, QString(),
                                                                nullptr, TObjectID(), TObjectID(), nullptr);
              }),
              QStringLiteral("Процедура Нет такой не найдена. Проверьте настройку операции."));
    EXPECT_EQ(calls, 0);
    // A name of another registry is not found in this one.
    bool abort = false;
    // The name exists, but among the exports. CloseVz would have set the flag, so the false
    // afterwards shows that no close procedure ran.
    EXPECT_FALSE(RegistryMessage([&] {
                     TFlowCloseFactory::Instance()->RunCloseProc(QStringLiteral("TestExportToDbf"), nullptr, abort,
                                                                 TObjectID());
                 }).isEmpty());
    EXPECT_FALSE(abort);
}

TEST(FlowRegistry, SecondRegistrationOfANameIsRefused)
{
    RegisterTestProcs();
    TFlowExportFactory *exports = TFlowExportFactory::Instance();
    // The size is compared instead of a fixed number, since other registrations in the program may
    // share this registry.
    const int before = exports->Names().size();
    // The name differs from the registered one in letter case alone and still counts as taken. The
    // message has to give the name as passed and the registry's class, and the list must not grow.
    const QString message =
        RegistryMessage([&] { exports->RegisterProc(QStringLiteral("testexporttodbf"), &FakeExportToDbf); });
    EXPECT_TRUE(message.contains(QStringLiteral("testexporttodbf")));
    EXPECT_TRUE(message.contains(QStringLiteral("TFlowExportFactory")));
    EXPECT_EQ(exports->Names().size(), before);
}
