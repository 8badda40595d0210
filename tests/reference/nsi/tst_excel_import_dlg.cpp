// The template dialog as a person uses it from the template list: the class
// and the properties picked from the administration books, the grid column
// of the template's kind, new lines bound to the template, and what OK and
// Cancel leave in the database.

#include "list_form_fixture.h"
#include "nsi_form_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "modal_run.h"
#include "nsi/ref_excel_import.h"
#include "nsi/ref_excel_import_form.h"

#include <QAction>
#include <QFocusEvent>
#include <QPushButton>
#include <QTimer>

namespace {

class ExcelImportDlg : public ListFormTest
{
protected:
    void SetUp() override
    {
        ListFormTest::SetUp();
        // Both administration books answer through the pickers; the form
        // behind them only has to be a list form.
        pickers.book.form = QStringLiteral("TFormImportExcel");
        SetReferenceFormServices(&pickers);
    }
    void TearDown() override
    {
        CloseForms();
        SetReferenceFormServices(nullptr);
        ListFormTest::TearDown();
    }

    // A stored template with one line.
    TObjectID StoredTemplate(bool dbf)
    {
        TFWPtr<TpdExcelImport> import(New<TpdExcelImport>());
        import->SetName(QStringLiteral("Банк"));
        import->SetPdName(QStringLiteral("TpdPost"));
        import->SetIsDbf(dbf ? 1 : 0);
        import->SetIgnoreFirst(2);
        import->Save();
        TFWPtr<TpdExcelImportLine> line(New<TpdExcelImportLine>());
        line->SetExcelImportId(import->GetID());
        line->SetPropName(QStringLiteral("Name"));
        line->SetNumColumn(1);
        line->SetNameColumn(QStringLiteral("NAME"));
        line->Save();
        session->Commit();
        return import->GetID();
    }

    // The list opened as the task tree opens it (auto-commit or not).
    TFormImportExcel *OpenTemplates(bool autoCommit = true)
    {
        auto *params = new TParamsCxGridMDI;
        params->AutoCommit = autoCommit;
        TFormBaseDB *form =
            TFormBaseDB::CreateWithParams(TFormImportExcel::Class(), params, QStringLiteral("DEF"), session);
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        forms << form;
        form->show();
        return static_cast<TFormImportExcel *>(form);
    }

    // Runs a list action that opens the dialog; act runs once the dialog is
    // the shown modal window (waited for, whatever the action does first). A
    // dialog left open is hidden after five seconds, so the test ends.
    static void WithDialog(const std::function<void()> &open, const std::function<void(TFormExcelImportDlg *)> &act)
    {
        bool acted = false;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TFormExcelImportDlg *>(QApplication::activeModalWidget());
            if (acted || !dialog || !dialog->isVisible())
                return;
            acted = true;
            poll.stop();
            act(dialog);
        });
        QTimer safety;
        safety.setInterval(5000);
        QObject::connect(&safety, &QTimer::timeout, [] {
            if (QWidget *window = QApplication::activeModalWidget())
                window->hide();
        });
        poll.start();
        safety.start();
        open();
        poll.stop();
        safety.stop();
        EXPECT_TRUE(acted) << "the dialog never showed";
    }

    static bool Shown(TFormExcelImportDlg *d, int column) { return d->Grid()->Column(column).Visible; }

    // Leaves the DBF box, as tabbing away from it does.
    static void LeaveDbfBox(TFormExcelImportDlg *d)
    {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(d->cbIsDbf, &out);
    }

    static void SetLine(TFormExcelImportDlg *d, const QString &field, const QVariant &value)
    {
        TPDListDataset *lines = d->ListController().Dataset();
        if (!lines->IsEditing())
            lines->Edit();
        lines->FieldByName(field)->SetAsVariant(value);
    }

    FakePickers pickers;
};

// A new template starts at row 1; its class comes from the class browser by
// name, a line's property from the class's description filtered by class and
// dialog; a new line takes the template's identifier; leaving the DBF box
// switches the grid between the column number and the field name; OK stores
// the template with its line, committed.
TEST_F(ExcelImportDlg, AddedTemplateTakesItsClassPropertyAndLines)
{
    TFormImportExcel *list = OpenTemplates();
    WithDialog([&] { list->InsertExecute(); },
               [&](TFormExcelImportDlg *d) {
                   EXPECT_TRUE(d->windowTitle().contains(QStringLiteral("Загрузка Excel файла")));
                   EXPECT_EQ(d->edIgnoreFirst->text(), QStringLiteral("1"));
                   EXPECT_TRUE(Shown(d, d->NumColumnIndex));
                   EXPECT_FALSE(Shown(d, d->NameColumnIndex));
                   const TObjectID added = d->Template()->GetID();
                   EXPECT_FALSE(added.isNull()) << "the new template is stored before its dialog";

                   pickers.answer = QVariantList{QStringLiteral("TpdPost")};
                   d->edPdName->Buttons().first()->trigger();
                   EXPECT_EQ(pickers.books, QList<int>{6101});
                   EXPECT_EQ(pickers.asked, QStringList{QStringLiteral("Name list 0 filter  commit no")});
                   EXPECT_EQ(d->edPdName->text(), QStringLiteral("TpdPost"));

                   d->InsertExecute();
                   auto *line = dynamic_cast<TpdExcelImportLine *>(d->ListController().Dataset()->GetCurrentObject());
                   ASSERT_NE(line, nullptr);
                   EXPECT_EQ(line->ExcelImportId(), added);

                   pickers.answer = QStringLiteral("Name");
                   emit d->Grid()->columnButtonClicked(d->PropNameIndex,
                                                       d->ListController().Dataset()->GetListPosition());
                   EXPECT_EQ(pickers.books, (QList<int>{6101, 6113}));
                   EXPECT_EQ(pickers.asked.value(1),
                             QStringLiteral("Name list 1 filter TpdPost,TFormExcelImportDlg commit no"));
                   EXPECT_EQ(line->PropName(), QStringLiteral("Name"));
                   SetLine(d, QStringLiteral("NumColumn"), 2);
                   SetLine(d, QStringLiteral("MainProp"), 1);
                   d->ListController().Dataset()->Post();

                   d->cbIsDbf->click();
                   EXPECT_TRUE(Shown(d, d->NumColumnIndex)) << "only leaving the box switches";
                   LeaveDbfBox(d);
                   EXPECT_FALSE(Shown(d, d->NumColumnIndex));
                   EXPECT_TRUE(Shown(d, d->NameColumnIndex));
                   d->cbIsDbf->click();
                   LeaveDbfBox(d);
                   EXPECT_TRUE(Shown(d, d->NumColumnIndex));
                   EXPECT_FALSE(Shown(d, d->NameColumnIndex));

                   d->DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsVariant(QStringLiteral("Должности"));
                   d->OkButton()->click();
                   EXPECT_FALSE(d->isVisible());
               });
    session->Rollback(); // what OK stored is committed
    EXPECT_EQ(Scalar(QStringLiteral("select name || '|' || pd_name || '|' || ignore_first || '|' || is_dbf from "
                                    "excel_import"))
                  .toString(),
              QStringLiteral("Должности|TpdPost|1|0"));
    // The line belongs to the stored template.
    EXPECT_EQ(Scalar(QStringLiteral("select l.prop_name || '|' || l.num_column || '|' || l.main_prop from "
                                    "excel_import_line l join excel_import t on t.excel_import_id = "
                                    "l.excel_import_id"))
                  .toString(),
              QStringLiteral("Name|2|1"));
    EXPECT_EQ(Column(list, QStringLiteral("Name")), QStringList{QStringLiteral("Должности")});
    EXPECT_TRUE(dialogs.questions.isEmpty()) << dialogs.questions.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// Cancelling a new template, lines and all, leaves nothing behind: the
// auto-commit list runs the addition in a transaction of its own, the other
// list deletes the template and its lines in its open transaction.
TEST_F(ExcelImportDlg, CancelledAdditionLeavesNothing)
{
    for (const bool autoCommit : {true, false}) {
        SCOPED_TRACE(autoCommit ? "auto-commit list" : "list without auto-commit");
        dialogs.questions.clear();
        TFormImportExcel *list = OpenTemplates(autoCommit);
        WithDialog([&] { list->InsertExecute(); },
                   [&](TFormExcelImportDlg *d) {
                       d->DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsVariant(QStringLiteral("Черновик"));
                       d->InsertExecute();
                       SetLine(d, QStringLiteral("PropName"), QStringLiteral("Name"));
                       d->ListController().Dataset()->Post();
                       dialogs.answers = {mrNo}; // "save the changes?"
                       d->CancelButton()->click();
                       EXPECT_FALSE(d->isVisible());
                   });
        session->Commit();
        EXPECT_EQ(Rows(QStringLiteral("excel_import")), 0);
        EXPECT_EQ(Rows(QStringLiteral("excel_import_line")), 0);
        EXPECT_EQ(dialogs.questions.size(), 1);
        EXPECT_TRUE(Column(list, QStringLiteral("Name")).isEmpty());
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
}

// A DBF template opens showing field names; a changed line alone is a
// change OK keeps, a deleted line one that Cancel takes back; viewing picks
// nothing.
TEST_F(ExcelImportDlg, EditedLinesAreKeptOnOkAndTakenBackOnCancel)
{
    const TObjectID id = StoredTemplate(true);
    TFormImportExcel *list = OpenTemplates();
    ASSERT_TRUE(list->ListController().LocateID(IDToStr(id).toInt()));
    WithDialog([&] { list->EditExecute(); },
               [&](TFormExcelImportDlg *d) {
                   EXPECT_FALSE(Shown(d, d->NumColumnIndex));
                   EXPECT_TRUE(Shown(d, d->NameColumnIndex));
                   EXPECT_EQ(d->edIgnoreFirst->text(), QStringLiteral("2")) << "a stored template keeps its row";
                   ASSERT_EQ(d->ListController().Dataset()->RecordCount(), 1);
                   SetLine(d, QStringLiteral("NameColumn"), QStringLiteral("FIO"));
                   d->ListController().Dataset()->Post();
                   EXPECT_TRUE(d->windowTitle().startsWith(QLatin1Char('*')));
                   d->OkButton()->click();
                   EXPECT_FALSE(d->isVisible());
               });
    session->Rollback();
    EXPECT_EQ(Scalar(QStringLiteral("select name_column from excel_import_line")).toString(), QStringLiteral("FIO"));

    WithDialog([&] { list->EditExecute(); },
               [&](TFormExcelImportDlg *d) {
                   dialogs.answers = {mrYes}; // "delete the line?"
                   d->DeleteExecute();
                   EXPECT_EQ(d->ListController().Dataset()->RecordCount(), 0);
                   dialogs.answers = {mrNo};
                   d->CancelButton()->click();
                   EXPECT_FALSE(d->isVisible());
               });
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("excel_import_line")), 1);

    WithDialog([&] { list->ViewExecute(); },
               [&](TFormExcelImportDlg *d) {
                   pickers.answer = QStringLiteral("TpdCity");
                   d->PickClassExecute();
                   d->PickPropertyExecute();
                   EXPECT_TRUE(pickers.books.isEmpty());
                   d->CancelButton()->click();
                   EXPECT_FALSE(d->isVisible());
               });
    EXPECT_EQ(Scalar(QStringLiteral("select pd_name from excel_import")).toString(), QStringLiteral("TpdPost"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
