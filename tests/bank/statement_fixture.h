#pragma once

// The statement journal's world on the offscreen platform: the task tree and
// the user as after the program's log-in, stand-ins of the export and entry
// procedures, stored statements of the journal's process, the journal as
// its node opens it and the statement cards run modally.

#include "bank_fixture.h"
#include "login_fixture.h"

#include "form_registry.h"
#include "forms/wire_spravka_frame.h"
#include "fw_services.h"
#include "grid/grid_view.h"
#include "import/bank_statement_import.h"
#include "list/form_base_cx_grid.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "login/shell_login.h"
#include "model/flow_registry.h"
#include "model/flow_ui.h"
#include "net/fw_service_client.h"
#include "script/shared_data.h"
#include "journal/flow_print.h"
#include "journal/flow_print_services.h"
#include "print/print_preview.h"
#include "script/korvel_bin.h"
#include "modal_run.h"
#include "process/proc_operations.h"
#include "soap_fake.h"
#include "statement_forms/bank_line_list.h"
#include "statement_forms/bank_statement_card.h"
#include "statement_forms/bank_statement_print.h"
#include "statement_forms/bank_statement_journal.h"
#include "sql/sql_object.h"
#include "statements/bank_statement.h"
#include "txt/fw_codepage.h"

#include <functional>
#include <optional>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QTimer>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Statement gives this process to the rows it stores, which makes them belong to the journal under
// test.
constexpr qint64 StatementProcess = -1205701;
constexpr qint64 StatementNodeID = -12057;

// What the stand-in procedures were run with, in order.
QStringList &Calls()
{
    // A function-local static lives as long as the test program, so entries would pass from one
    // test to the next if SetUp did not clear it.
    static QStringList calls;
    return calls;
}

// Notes the run as "In:", the info text and the document's identifier, joined by colons, and
// returns a null identifier: no document is created.
TObjectID ExportIn(TDMSession *, const QString &info, TPDObject *doc, TObjectID docID, TObjectID, TpdProcessOut *)
{
    Calls() << QStringLiteral("In:") + info + QLatin1Char(':') + IDToStr(docID);
    Q_UNUSED(doc);
    return TObjectID();
}

// Marks every line of the statement exported, as the real procedure does
// once it has made their money documents.
TObjectID ExportOut(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID, TObjectID,
                    TpdProcessOut *)
{
    Calls() << QStringLiteral("Out:") + info + QLatin1Char(':') + IDToStr(docID);
    Q_UNUSED(session);
    // The cast gives null for a null document or one of another class, and then only the call is
    // noted. The flag is set and saved only when the info text is "all"; with any other text the
    // statement stays unexported.
    auto *statement = dynamic_cast<TpdBankMoneyDoc *>(doc);
    if (statement && info == QLatin1String("all")) {
        statement->SetIsExported(1);
        statement->Save();
    }
    return TObjectID();
}

// Reports success without touching the by-reference flag, so the caller keeps the value it passed
// in.
bool CloseToWire(TpdFlowDoc *doc, bool &, TObjectID)
{
    Calls() << QStringLiteral("Wire:") + IDToStr(doc->GetID());
    return true;
}

// Answers the flow code without opening windows. Shows and hides of the wait window are counted
// separately, so a test can check that they balance; the manual choice of exports is always
// declined.
class CountingFlowUI : public IFlowUI
{
public:
    bool PickManualExports(TpdFlowDoc *, TObjectID, QList<TObjectID> &) override { return false; }
    void ShowCheckMessage(const QString &) override {}
    void ShowWaitWindow() override { ++shown; }
    void HideWaitWindow() override { ++hidden; }
    void OpenOwnOrgCard(TDMSession *, TObjectID) override {}
    int shown = 0;
    int hidden = 0;
};

class StatementJournal : public BankTest
{
protected:
    void SetUp() override
    {
        // Runs first because the session, the own organisation and its bank, all used below, come
        // from the parent.
        BankTest::SetUp();
        // The forms see the task tree and the user as after the program's log-in.
        ASSERT_TRUE(registryDir.isValid());
        // Points the registry at a temporary folder before the log-in and the forms run, so the
        // settings they store end up there.
        rsSetRegistryFolder(registryDir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\ADMINISTRATOR");
        FormFolder = registryDir.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        // Both hooks append to errors instead of showing a window that nobody could close. They
        // capture this fixture, so TearDown must remove them.
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetFormMessageHook([this](const QString &text) { errors << text; });
        // Journal looks its node up through these services, so the tree has to be installed and
        // the log-in done before a journal is opened.
        SetFormServices(&tree);
        LogInAsTheStartupDoes(session, tree, QStringLiteral("ADMINISTRATOR"));
        Calls().clear();
        SetFlowUI(&flowUI);
        SetTrayHintHandler(
            [this](const QString &title, const QString &text, int) { hints << title + QStringLiteral(": ") + text; });
        // Stand-ins of the export and entry procedures in place of the modules'
        // own for this test; TearDown gives the real ones back.
        StandIn(TFlowExportFactory::Instance(), QStringLiteral("ExportBankToMoneyDoc2In"), &ExportIn);
        StandIn(TFlowExportFactory::Instance(), QStringLiteral("ExportBankToMoneyDoc2Out"), &ExportOut);
        // This one lives in the factory of closing procedures, with its own procedure type;
        // StandIn takes the type from the registry it is given.
        StandIn(TFlowCloseFactory::Instance(), QStringLiteral("CloseToWire"), &CloseToWire);
        // A second account in Belarusian roubles for the own organisation. It is added after the
        // parent's commit and therefore needs one of its own.
        accPrior = NewAccount(own, QStringLiteral("3012000055501"), BYN, ownBank);
        session->Commit();
    }

    void TearDown() override
    {
        // Undone in reverse order. If a name was replaced twice, O by A and then A by B, the last
        // step puts A back and the first step puts O back; the other way round A would remain.
        for (auto it = restores.rbegin(); it != restores.rend(); ++it)
            (*it)();
        restores.clear();
        TFormBankMoneyDoc::SetOpenFileHook(nullptr);
        // Destroys the forms while the services, the tree and the session they were opened with
        // are still there.
        journals.clear();
        SetTrayHintHandler(nullptr);
        SetFlowUI(nullptr);
        RunLoginCleanups();
        tree.Forget();
        SetFormServices(nullptr);
        SetFormMessageHook(nullptr);
        SetExceptionHandler(nullptr);
        FormFolder.clear();
        rsSetRegistryFolder(QString());
        // Comes last, since the steps above still work with what the parent set up.
        BankTest::TearDown();
    }

    // Puts proc under name in the registry, keeping what was there to give
    // back when the test ends.
    template<class R>
    void StandIn(R *registry, const QString &name, typename R::TProc proc)
    {
        const int index = registry->IndexOf(name);
        // Copies the item by value, because the registry's own entry is dropped two lines below.
        const std::optional<TFlowItem> kept =
            index < 0 ? std::nullopt : std::optional<TFlowItem>(*registry->Item(index));
        registry->Unregister(name);
        registry->RegisterProc(name, proc);
        // Captures by value, as the step runs in TearDown, long after this call has returned. The
        // stored procedure pointer is cast back to the registry's type, and the caption, class and
        // revision are restored with it.
        restores.push_back([registry, name, kept] {
            registry->Unregister(name);
            if (kept)
                registry->RegisterProc(name, reinterpret_cast<typename R::TProc>(kept->Proc), kept->Caption,
                                       kept->PDClass, kept->Revision);
        });
    }

    std::vector<std::function<void()>> restores;

    // A stored statement of the journal's process with one debit line.
    TObjectID Statement(TDateTime dat, TObjectID account, const QString &num, double debit,
                        const QString &log = QString())
    {
        auto statement = MakeOwned(New<TpdBankMoneyDoc>());
        statement->SetDat(dat);
        // A null account leaves the statement without one, which gives a test a statement whose
        // account is not known.
        if (!account.isNull())
            statement->SetBankAccId(account);
        statement->SetNumStr(num);
        statement->SetImpLog(log);
        statement->SetFlowProcessInID(TObjectID::fromInt(StatementProcess));
        statement->SetProcessStatusID(FlowStatus::InWork);
        auto *line = static_cast<TpdBankMoneyLine *>(statement->BankLines()->Append());
        // The line's number derives from the statement's: statement "7" gets line "7-1".
        line->SetNum(num + QStringLiteral("-1"));
        line->SetPsumObDt(debit);
        statement->Save();
        // Committed at once, so the statement is there for whichever form or query reads it next.
        session->Commit();
        return statement->GetID();
    }

    // The journal as its task-tree node opens it.
    TFormBankMoneyDoc *Journal()
    {
        // Makes rows that the test has changed but not committed visible to the journal's query.
        session->Commit();
        auto params = std::make_unique<TParamsCxGrid>();
        // The check below is an EXPECT because a fatal assertion cannot be used in a function that
        // returns a value.
        params->TreeNode = FormServices()->FindTreeNodeByNum(12057);
        EXPECT_NE(params->TreeNode, nullptr) << "the seeded node";
        auto *form = static_cast<TFormBankMoneyDoc *>(
            TFormBaseDB::CreateWithParams(TFormBankMoneyDoc::Class(), params.get(), QStringLiteral("DEF"), session));
        // The unique_ptr below owns the form; if closing deleted it as well, it would be freed
        // twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // The form was given a bare pointer to the parameters, so both are kept together until
        // TearDown. The pointer returned to the test is borrowed and valid until then.
        journals.push_back({std::move(params), std::unique_ptr<TFormBankMoneyDoc>(form)});
        form->show();
        return form;
    }

    // Reads the field from every row in the order the grid's data set has them. The cursor is left
    // past the last row, so a test that needs a current row must position it again.
    static QStringList Values(TFormBaseCxGrid *list, const QString &field)
    {
        QStringList values;
        TDataSet *data = list->ListController().GridDataSet();
        for (data->First(); !data->Eof(); data->Next())
            values << data->FieldByName(field)->AsString();
        return values;
    }

    // Works like Values but allows for a frame that has no data set yet and returns an empty list
    // for it.
    static QStringList FrameValues(TFrameBasecxGrid *frame, const QString &field)
    {
        QStringList values;
        TDataSet *data = frame->DataSet();
        if (!data)
            return values;
        for (data->First(); !data->Eof(); data->Next())
            values << data->FieldByName(field)->AsString();
        return values;
    }

    // The column text is put into the query as it stands, so an SQL expression over the table
    // works as well as a name.
    QVariant Column(const QString &column, TObjectID id)
    {
        return Scalar(QStringLiteral("select %1 from fin_money_bank_doc where fin_money_bank_doc_id = %2")
                          .arg(column, IDToStr(id)));
    }

    // Replaces a constant for the session. Rows with the code are deleted first whoever they
    // belong to, so an empty value simply removes the constant. The last three placeholders are
    // filled by one arg call, so a percent sign in the value is not taken for a placeholder.
    // Quotes are not escaped, hence code and value must not contain any.
    void Constant(const QString &code, const QString &value, TObjectID user = TObjectID())
    {
        Direct(QStringLiteral("delete from constants where kod = '") + code + QLatin1Char('\''));
        if (!value.isEmpty())
            // Indication 1: the user's own value.
            Direct(QStringLiteral("insert into constants (id, Kod, Indication, fvalue, is_encoded, user_id) values "
                                  "(%1, '%3', %2, '%4', 0, %5)")
                       .arg(++constantID)
                       .arg(user.isNull() ? 0 : 1)
                       .arg(code, value, user.isNull() ? QStringLiteral("null") : IDToStr(user)));
        // The reload comes after the commit, so the session works with the new value at once.
        session->Commit();
        LoadSessionConstants(session);
    }

    // The card of the document in the mode, driven by act; cancelled after
    // act unless act closed it.
    template<class C>
    void RunCard(TPDObject *doc, int mode, const std::function<void(C *)> &act, bool readOnly = false)
    {
        TParamsFlowEdit params;
        params.EditObject = doc;
        params.EditMode = mode;
        params.ReadOnly = readOnly;
        params.Session = session;
        RunWithModal<C, int>(
            [&](C *card) {
                // The action runs inside the card's modal loop; an error is caught here and
                // recorded as a failure, so the card can still be closed below.
                try {
                    act(card);
                } catch (const Exception &error) {
                    ADD_FAILURE() << error.message().toStdString();
                }
                // Still visible means that the action did not close the card. The scripted No
                // answers a question asked on the way out, and done ends the loop, which would
                // otherwise keep waiting.
                if (card->isVisible()) {
                    dialogs.answers = {mrNo};
                    card->done(erCancelled);
                }
            },
            [&] { return ExecuteEditDialog(C::Class(), &params); });
    }

    struct Kept
    {
        // Declared before the form so that it is destroyed after it: members go in reverse order,
        // and the form may use its parameters to the end.
        std::unique_ptr<TParamsCxGrid> params;
        std::unique_ptr<TFormBankMoneyDoc> form;
    };
    // TearDown empties this explicitly. Left to the destructor, the forms would outlive tree,
    // which is declared later and so destroyed earlier.
    std::vector<Kept> journals;
    CountingFlowUI flowUI;
    TShellTaskTree tree;
    QTemporaryDir registryDir;
    // Collects both the texts of unhandled exceptions and the messages of the forms, in the order
    // they came.
    QStringList errors;
    QStringList hints;
    QTemporaryDir dir;
    TObjectID accPrior;
    // Incremented before use, so the first constant a test inserts gets the identifier 901 and
    // repeated calls do not collide.
    int constantID = 900;
};

} // namespace
