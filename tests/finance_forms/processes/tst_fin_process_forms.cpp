// The finance business processes' list and card: the list shown for the
// engine's process node while the module is loaded, its "Проводки", the
// card's finance panel with its pickers and column-settings file, on an
// embedded database with scripted pickers and file dialogs.

#include "fin_forms_fixture.h"
#include "flow_pickers.h"

#include "articles/fin_article_forms.h"
#include "editors/qrb_base.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "modal_run.h"
#include "operations/fin_type_calc.h"
#include "process/flow_process_frames.h"
#include "processes/fin_process.h"
#include "processes/fin_process_forms.h"
#include "reference_pickers.h"
#include "scripted_dialogs.h"
#include "shell_session.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

// Answers the card's file dialogs from a field instead of opening a window, and records what was
// asked. An empty answer plays a dialog that the user cancelled.
class ScriptedFiles : public IProcessFileDialogs
{
public:
    QString OpenFile(QWidget *, const QString &folder, const QString &filter) override
    {
        // Folder and filter are joined by one space, so a test can compare the whole request as
        // one string, for example the reports folder followed by " *.column|*.column".
        asked << folder + QLatin1Char(' ') + filter;
        return answer;
    }
    QString SaveFile(QWidget *, const QString &, const QString &) override { return QString(); }
    // OpenFile does not use the answer up: it is given again on each call until the test changes
    // or clears it.
    QString answer;
    QStringList asked;
};

} // namespace

// The pickers, file dialogs and user dialogs are members installed by address in SetUp, so
// TearDown has to uninstall them before the fixture is destroyed, or the globals would point at
// dead objects.
class FinProcessFormsTest : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        // Read before the replacement below, because afterwards ReferenceFormServices() would
        // return this fixture's own pickers and there would be nothing to put back.
        previousBooks = &ReferenceFormServices();
        // Every book opens as a finance list form that the test answers for.
        books.node.form = TFormFinArticle::Class().ClassName();
        SetReferenceFormServices(&books);
        SetProcessFileDialogs(&files);
        SetUserDialogs(&dialogs);
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown, so what
        // was installed above is removed all the same.
        ASSERT_TRUE(dir.isValid());
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse around the base class: this fixture's services go first, while
        // the base fixture is still up, and the base teardown comes last.
        SetReferenceFormServices(previousBooks);
        SetProcessFileDialogs(nullptr);
        SetUserDialogs(nullptr);
        // One test points the reports folder into dir, which is deleted with the fixture, so the
        // setting must not outlive it.
        SetReportsFolder(QString());
        FinFormsTest::TearDown();
    }

    // Hands back the object itself, because the card takes it as its EditObject; NewType and
    // NewArticle return an ID and keep their object just for the call.
    TpdFinProcessIn *NewProcess(const QString &kod)
    {
        auto *process = New<TpdFinProcessIn>();
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->Save();
        return process;
    }

    TObjectID NewType(double kod, const QString &name)
    {
        auto type = MakeOwned(New<TpdFinTypeCalc>());
        type->SetKod(kod);
        type->SetName(name);
        // The short name is the first four characters of the name: "Реализация" gives "Реал",
        // which a test later reads back through the saved process.
        type->SetShortName(name.left(4));
        type->Save();
        return type->GetID();
    }

    TObjectID NewArticle(const QString &kod)
    {
        auto article = MakeOwned(New<TpdArticle>());
        article->SetKod(kod);
        // The name is built from the code, so "A-7" becomes "Статья A-7", the text expected in the
        // card's article editor.
        article->SetName(QStringLiteral("Статья ") + kod);
        article->Save();
        return article->GetID();
    }

    // The card on the process in edit mode; act runs inside it.
    int RunCard(TpdFinProcessIn *process, const std::function<void(TFormFlowProcessInDlgFin *)> &act)
    {
        TParamsEdit params;
        params.EditObject = process;
        params.EditMode = emEdit;
        params.Session = session;
        // act runs while the card is open modally. An Exception from it is recorded as a test
        // failure and the card is closed as cancelled; otherwise nothing would end the modal run.
        // In the normal case act has to close the card itself, through btnOkClick or done.
        auto guarded = [&](TFormFlowProcessInDlgFin *card) {
            try {
                act(card);
            } catch (const Exception &error) {
                ADD_FAILURE() << error.message().toStdString();
                card->done(erCancelled);
            }
        };
        return RunWithModal<TFormFlowProcessInDlgFin, int>(
            guarded, [&] { return ExecuteEditDialog(TFormFlowProcessInDlgFin::Class(), &params); });
    }

    // Finds an editor by its object name, at any depth inside the card. The result is null when no
    // editor of that name and type exists.
    static TqrbDBEdit *Editor(QWidget *card, const char *name)
    {
        return card->findChild<TqrbDBEdit *>(QString::fromLatin1(name));
    }

    // Triggers the action of the editor's first button, which is the way a user's click arrives.
    // The helper returns void because ASSERT_NE needs that, and a failed assertion leaves this
    // helper alone, not the calling test.
    static void ClickButton(QWidget *card, const char *name)
    {
        auto *edit = card->findChild<TqrbDBButtonEdit *>(QString::fromLatin1(name));
        ASSERT_NE(edit, nullptr) << name;
        edit->Buttons().first()->trigger();
    }

    // Answers are keyed by the number of the book, such as 12019 or 12015, and must be set before
    // the click that asks for them. Requests are kept in asked in the order they came.
    FlowPickers books;
    IReferenceFormServices *previousBooks = nullptr;
    ScriptedFiles files;
    ScriptedDialogs dialogs;
    QTemporaryDir dir;
};

// The engine's node of the processes shows the finance list while the
// module is loaded, and the engine's own list again without it; the engine's
// other process node keeps its list.
TEST_F(FinProcessFormsTest, TheProcessNodeOpensTheFinanceListWithTheModule)
{
    TFormTreeNode *node = tree.FindTreeNodeByNum(6032);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormProcessInFin::Class());
    EXPECT_EQ(FindTreeFormClass(tree.FindTreeNodeByNum(1021)), &TFormProcessIn::Class());
    // A null class removes the node's own setting, so the lookup falls back to the engine's list.
    // The next call sets the finance class again, leaving the node as the test found it.
    SetTreeNodeFormClass(6032, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormProcessIn::Class());
    SetTreeNodeFormClass(6032, &TFormProcessInFin::Class());
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormProcessInFin")), &TFormProcessInFin::Class());
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormProcessInFin")), QStringLiteral("Бизнес операции"));
}

TEST_F(FinProcessFormsTest, ListShowsFinanceProcessesAndOpensTheirEntries)
{
    const TObjectID id = NewProcess(QStringLiteral("FIN1"))->GetID();
    auto *list = Open<TFormProcessInFin>();
    EXPECT_EQ(list->windowTitle(), QStringLiteral("Бизнес операции"));
    TGridView *grid = list->Grid();
    EXPECT_EQ(grid->Band(0).Caption, QStringLiteral("Бизнес процессы"));
    EXPECT_TRUE(grid->Band(0).Visible);
    for (const QString &hidden : {QStringLiteral("Настройка"), QStringLiteral("Задача"), QStringLiteral("Описание")}) {
        // The index is asserted before use, so a band that was renamed or dropped fails with its
        // name instead of being looked up by a negative index.
        const int band = grid->FindBand(hidden);
        ASSERT_GE(band, 0) << hidden.toStdString();
        EXPECT_FALSE(grid->Band(band).Visible) << hidden.toStdString();
    }
    EXPECT_EQ(&list->GetDialogClass(), &TFormFlowProcessInDlgFin::Class());
    // The row must be located first: both CurrentObject and the entries action below work on the
    // current row.
    ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(id.toInt())));
    EXPECT_NE(dynamic_cast<TpdFinProcessIn *>(list->ListController().CurrentObject()), nullptr);

    QAction *entries = list->EntriesAction();
    EXPECT_EQ(entries->text(), QStringLiteral("Проводки"));
    EXPECT_EQ(entries->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F3));
    entries->trigger();
    ASSERT_EQ(books.asked.size(), 1);
    // Just the start of the request is compared here; the filter value after it is checked on its
    // own below, as the ID of the located process.
    EXPECT_TRUE(books.asked.first().startsWith(QStringLiteral("12019 key id list 0 filter ")))
        << books.asked.first().toStdString();
    EXPECT_EQ(IDFromValue(books.filters.first()), id);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

TEST_F(FinProcessFormsTest, CardPagesAndTheOrganisationButtonThatDoesNothing)
{
    TpdFinProcessIn *process = NewProcess(QStringLiteral("FIN2"));
    session->Commit();
    RunCard(process, [&](TFormFlowProcessInDlgFin *card) {
        QStringList captions;
        for (int i = 0; i < card->Pages()->count(); ++i)
            captions << card->Pages()->tabText(i);
        // value() gives an empty string for a missing index, so a card with fewer pages fails the
        // comparison instead of reading past the list.
        EXPECT_EQ(captions.value(1), QStringLiteral("Процедуры закрытия"));
        EXPECT_EQ(captions.value(2), QStringLiteral("Процедуры экспорта"));
        EXPECT_EQ(captions.value(3), QStringLiteral("Процедуры проверки"));
        QStringList labels;
        // The texts are compared as an ordered list, so a label added to the panel or created in
        // another place also changes the result.
        for (QLabel *label : card->FinancePanel()->findChildren<QLabel *>())
            labels << label->text();
        EXPECT_EQ(labels, (QStringList{QStringLiteral("Тип финансового расчета"), QStringLiteral("Фин. статья"),
                                       QStringLiteral("Настройка колонок")}));

        TFrameFlowProcOut *out = card->FrameExport();
        out->InsertExecute(false);
        // An answer is ready for the organisation book, so an empty asked list proves that the
        // button never opened it, and not that a picker was opened and cancelled.
        books.answers[1013] = QStringLiteral("ORG1");
        out->ColumnButton(QStringLiteral("OrgKod"));
        EXPECT_TRUE(books.asked.isEmpty()) << books.asked.join('|').toStdString();
        ASSERT_NE(out->CurrentEntry(), nullptr);
        EXPECT_EQ(out->CurrentEntry()->OrgKod(), QString());
        // Queued before done, so that a question put while the card closes over the inserted row
        // already has its answer.
        dialogs.answers << mrNo;
        card->done(erCancelled);
    });
}

TEST_F(FinProcessFormsTest, CardPicksTypeAndArticleAndSavesThem)
{
    const TObjectID type = NewType(12, QStringLiteral("Реализация"));
    const TObjectID article = NewArticle(QStringLiteral("A-7"));
    TpdFinProcessIn *process = NewProcess(QStringLiteral("FIN3"));
    session->Commit();
    RunCard(process, [&](TFormFlowProcessInDlgFin *card) {
        books.answers[12019] = type.toDouble();
        ClickButton(card, "edpTypeCalc");
        books.answers[12015] = article.toDouble();
        ClickButton(card, "edpArticle");
        EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
        // section keeps the first three words of each request: the book number and the key field.
        // The type was clicked first, so it is entry 0 and the article entry 1.
        EXPECT_EQ(books.asked.value(0).section(QLatin1Char(' '), 0, 2), QStringLiteral("12019 key ID"));
        EXPECT_EQ(books.asked.value(1).section(QLatin1Char(' '), 0, 2), QStringLiteral("12015 key ID"));
        EXPECT_EQ(card->FinProcess()->TypeCalcId(), type);
        EXPECT_EQ(card->FinProcess()->ArticleID(), article);
        // The process holds IDs while the editors show names, so both sides are checked: a picker
        // could set the one and leave the other stale.
        EXPECT_EQ(Editor(card, "edpTypeCalc")->text(), QStringLiteral("Реализация"));
        EXPECT_EQ(Editor(card, "edpArticle")->text(), QStringLiteral("Статья A-7"));
        card->btnOkClick();
    });
    session->Commit();
    // Loaded into a new object, since the one the card edited would show the picked values even if
    // nothing had been written.
    auto saved = MakeOwned(New<TpdFinProcessIn>());
    saved->Load(process->GetID());
    EXPECT_EQ(saved->TypeCalcId(), type);
    EXPECT_EQ(saved->ArticleID(), article);
    EXPECT_EQ(saved->TypeCalcShortName(), QStringLiteral("Реал"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}

// The column settings are a file of the reports folder, kept by its name
// there; a cancelled dialog keeps the file the process had, and a file
// elsewhere is refused.
TEST_F(FinProcessFormsTest, ColumnSettingsFileAndItsCancelledDialog)
{
    const QString reports = dir.filePath(QStringLiteral("reports"));
    // Creates the reports folder and its subfolder in one call. The .column files themselves are
    // never created, so the card judges the choice by its path alone.
    QDir().mkpath(reports + QStringLiteral("/cols"));
    SetReportsFolder(reports);
    TpdFinProcessIn *process = NewProcess(QStringLiteral("FIN4"));
    session->Commit();
    RunCard(process, [&](TFormFlowProcessInDlgFin *card) {
        files.answer = reports + QStringLiteral("/pay.column");
        ClickButton(card, "edpFormSettings");
        EXPECT_EQ(files.asked, QStringList{reports + QStringLiteral(" *.column|*.column")});
        EXPECT_EQ(card->FinProcess()->FormSettings(), QStringLiteral("pay.column"));
        EXPECT_EQ(Editor(card, "edpFormSettings")->text(), QStringLiteral("pay.column"));

        files.answer.clear();
        ClickButton(card, "edpFormSettings");
        EXPECT_EQ(card->FinProcess()->FormSettings(), QStringLiteral("pay.column"));

        // A file in a subfolder keeps its path relative to the reports folder:
        // reports/cols/sub.column is stored as cols/sub.column.
        files.answer = reports + QStringLiteral("/cols/sub.column");
        card->PickColumnSettings();
        EXPECT_EQ(card->FinProcess()->FormSettings(), QStringLiteral("cols/sub.column"));

        // This path lies in the parent of the reports folder, hence outside it.
        files.answer = dir.filePath(QStringLiteral("elsewhere.column"));
        QString refusal;
        try {
            // Called directly and not through the button, so the exception reaches this catch
            // without crossing Qt's signal delivery, which does not support exceptions. It is
            // caught here because RunCard's own handler would fail the test.
            card->PickColumnSettings();
        } catch (const Exception &e) {
            refusal = e.message();
        }
        EXPECT_EQ(refusal, QStringLiteral("Файл настройки колонок должен находиться в папке отчетов ") + reports);
        EXPECT_EQ(card->FinProcess()->FormSettings(), QStringLiteral("cols/sub.column"));
        card->btnOkClick();
    });
    session->Commit();
    auto saved = MakeOwned(New<TpdFinProcessIn>());
    saved->Load(process->GetID());
    EXPECT_EQ(saved->FormSettings(), QStringLiteral("cols/sub.column"));
}

// Editing a row of the list opens the finance card on the finance process,
// and what OK saves reaches the database.
TEST_F(FinProcessFormsTest, TheListEditsItsProcessInTheFinanceCard)
{
    const TObjectID article = NewArticle(QStringLiteral("A-9"));
    const TObjectID id = NewProcess(QStringLiteral("FIN5"))->GetID();
    auto *list = Open<TFormProcessInFin>();
    ASSERT_TRUE(list->ListController().LocateID(QVariant::fromValue(id.toInt())));
    RunWithModal<TFormFlowProcessInDlgFin, int>(
        [&](TFormFlowProcessInDlgFin *card) {
            // The card was opened by the list and not by RunCard, so this shows that the list
            // handed it a finance process.
            EXPECT_NE(card->FinProcess(), nullptr);
            books.answers[12015] = article.toDouble();
            ClickButton(card, "edpArticle");
            card->btnOkClick();
        },
        [&] {
            // Runs for as long as the card is open; the lambda above edits and closes it
            // meanwhile. The 0 returned just satisfies the int result type.
            list->EditExecute();
            return 0;
        });
    session->Commit();
    auto saved = MakeOwned(New<TpdFinProcessIn>());
    saved->Load(id);
    EXPECT_EQ(saved->ArticleID(), article);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('|').toStdString();
}
