// What the shell's browsers of registered items read of the engine once its
// module has started: the procedure registries, the data forms and the
// processes that use procedures and dialogs.

#include "flow_fixture.h"

#include "form_base_db.h"
#include "form_registry.h"
#include "main_window/shell_registry_items.h"

namespace {

// Has the signature of a check procedure and passes whatever it is given; the test needs it only
// as something to register.
bool ExportBrowsed(TDMSession *, QString &, const QString &, TObjectID, TpdFlowDoc *, TpdProcessOut *, bool)
{
    return true;
}

class TFormBrowsedDocDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormBrowsedDocDlg, TFormBaseDB)

public:
    explicit TFormBrowsedDocDlg(QWidget *owner = nullptr) : TFormBaseDB(owner)
    {
        setWindowTitle(QStringLiteral("Платеж"));
    }
};

// Keeps the order of the list, so a comparison with a QStringList checks order and count too. The
// list stays with the caller.
QStringList Names(TpdKorvelObjectList *list)
{
    QStringList names;
    for (int i = 0; i < list->GetCount(); ++i)
        names << list->Item(i)->Name();
    return names;
}

} // namespace

// First lists what is registered, then stores a process that uses both items and asks again with
// the filter that leaves out used ones.
TEST_F(FlowTest, BrowsersReadTheEnginesRegistriesAndProcesses)
{
    ASSERT_TRUE(KorvelFlowRegistry());
    // The factories are shared by the whole test program, so the static makes the registration
    // happen once even if the test is repeated.
    static const bool registered = [] {
        TFlowCheckFactory::Instance()->RegisterProc(QStringLiteral("CheckBrowsed"), ExportBrowsed,
                                                    QStringLiteral("Проверка платежа"), &TpdProcessIn::Class(),
                                                    QStringLiteral("$Revision:2.1$"));
        RegisterDocDialogForm(TFormBrowsedDocDlg::Class(), QString());
        RegisterDataForm(QStringLiteral("TFormBrowsedDocDlg"), QStringLiteral("TpdProcessIn"));
        return true;
    }();
    Q_UNUSED(registered);

    auto procs = MakeOwned(TpdKorvelObjectList::CreateProcedures(session, fekCheck, false, &TpdProcessIn::Class()));
    ASSERT_EQ(Names(procs.get()), QStringList{QStringLiteral("CheckBrowsed")});
    EXPECT_EQ(procs->Item(0)->Info(), QStringLiteral("Проверка платежа"));
    // The registered text was "$Revision:2.1$"; the browser shows only the number inside it.
    EXPECT_EQ(procs->Item(0)->Version(), QStringLiteral("2.1"));
    // The table comes from the class the procedure was registered for, here TpdProcessIn.
    EXPECT_EQ(procs->Item(0)->Table(), QStringLiteral("flow_process_in"));

    // A document's dialog is a data form of its class.
    auto dialogs = MakeOwned(TpdKorvelObjectList::CreateDialogs(session, &TpdProcessIn::Class(), false));
    ASSERT_EQ(Names(dialogs.get()), QStringList{QStringLiteral("TFormBrowsedDocDlg")});
    EXPECT_EQ(dialogs->Item(0)->PDClass(), QStringLiteral("TpdProcessIn"));

    // A process naming the dialog and the check procedure uses both.
    TpdProcessIn *process =
        NewProcess(QStringLiteral("BR1"), 0, QStringLiteral("TpdProcessIn"), QStringLiteral("TFormBrowsedDocDlg"));
    // The name is deliberately in lower case, unlike the registered "CheckBrowsed": the use must
    // be recognised regardless of case.
    AddEntry(process, fekCheck, QStringLiteral("checkbrowsed"));
    process->Save();
    session->Commit();
    // With true as the last argument the dialog now drops out, since the process above names it.
    dialogs.reset(TpdKorvelObjectList::CreateDialogs(session, nullptr, true));
    EXPECT_FALSE(Names(dialogs.get()).contains(QStringLiteral("TFormBrowsedDocDlg")));
    procs.reset(TpdKorvelObjectList::CreateProcedures(session, -1, true, nullptr));
    EXPECT_FALSE(Names(procs.get()).contains(QStringLiteral("CheckBrowsed")));
    // The same call without the filter still finds the procedure, which proves that it was missing
    // above because it is used and not because of the kind -1 or the null class.
    procs.reset(TpdKorvelObjectList::CreateProcedures(session, -1, false, nullptr));
    EXPECT_TRUE(Names(procs.get()).contains(QStringLiteral("CheckBrowsed")));
}

#include "tst_browser_registry.moc"
