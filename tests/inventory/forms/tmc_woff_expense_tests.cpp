// The written-off goods included into expenses offscreen: the lines the
// shipped condition offers (closed write-offs only, each line until it is
// included) and the command that includes the chosen lines, each line
// committed on its own.

#include "tmc_forms_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "journal/tmc_woff_expense_form.h"
#include "org/ref_org.h"

#include <QAction>
#include <QDate>
#include <QMenu>

namespace {

// Rows chosen in the grid, as the user picks them with Ctrl.
class TRowsChosen : public IListSelection
{
public:
    // The numbers are positions in the form's dataset, not line ids; RowOf turns an id into such a
    // position.
    explicit TRowsChosen(QList<int> rows) : m_rows(std::move(rows)) {}
    QList<int> SelectedRows() const override { return m_rows; }
    void ClearSelection() override { m_rows.clear(); }
    // The returned callable restores nothing, so the stub keeps the same positions even when a
    // refresh has moved other lines into them.
    std::function<void()> KeepSelection() override
    {
        return [] {};
    }

private:
    QList<int> m_rows;
};

// Seeds five lines of which only 11 and 12 may be offered. Each of the other three fails one part
// of the condition: 21 by its document's status, 31 by its process, 13 by its filled write_off.
class TmcWOffExpense : public TmcFormsTest
{
protected:
    void SetUp() override
    {
        TmcFormsTest::SetUp();
        NewGoodsAndHolders();
        session->Commit();
        // The lot must have the id 1, because Line writes 1 as the lot of each row it inserts, the
        // screws' rows included.
        Lot(1, nail, store, keeper, 5, 50, "2026-03-01");
        // A closed write-off of two lines, one in work, a closed receipt.
        Doc(10, -1301004, 2);
        Doc(20, -1301004, 1);
        Doc(30, -1301001, 2);
        Line(11, 10, nail, -2, 20);
        Line(12, 10, screw, -1, 7);
        Line(21, 20, nail, -1, 10);
        Line(31, 30, nail, 5, 50);
        // A line of the closed write-off included already.
        Line(13, 10, screw, -3, 21, QStringLiteral("'2026-02-28'"));
    }

    // The id doubles as the document's number, and the dates are the same for all documents, so
    // only the process and the status tell them apart.
    void Doc(int id, qint64 process, int status)
    {
        Direct(QStringLiteral("insert into tmc_doc (tmc_doc_id, num, dat, dat_reg, flow_process_in_id, "
                              "process_status_id, pdr_src_id, mol_src_id) values (%1, %1, '2026-03-05', "
                              "'2026-03-05', %2, %3, %4, %5)")
                   .arg(id)
                   .arg(process)
                   .arg(status)
                   .arg(IDToStr(store), IDToStr(keeper)));
    }

    void Line(int id, int doc, TObjectID tmc, double kol, double sum, const QString &writeOff = QStringLiteral("null"))
    {
        Direct(QStringLiteral("insert into tmc_doc_detail (tmc_doc_detail_id, tmc_doc_id, tmc_id, tmc_oborot_id, kol, "
                              "psum, psum_nde, write_off, owner) values (%1, %2, %3, 1, %4, %5, %5, %6, '%7')")
                   .arg(id)
                   .arg(doc)
                   .arg(IDToStr(tmc))
                   .arg(kol)
                   .arg(-sum)
                   .arg(writeOff, session->UserName));
    }

    // The ids are sorted, so the comparisons do not depend on the order of rows in the grid. A
    // dataset without a list counts as empty.
    static QList<int> Shown(TFormTmcDocDetail *form)
    {
        QList<int> ids;
        TPDList *rows = form->ListController().Dataset()->PDList();
        for (int i = 0; rows && i < rows->GetCount(); ++i)
            ids << int(rows->GetItem(i)->GetID().toDouble());
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    // The date comes back as ISO text. A null column gives an empty string, which is how the tests
    // recognise a line not yet included.
    QString WriteOffOf(int line)
    {
        // Read by another connection: what is committed.
        return Scalar(QStringLiteral("select cast(cast(write_off as date) as varchar(10)) from tmc_doc_detail where "
                                     "tmc_doc_detail_id = %1")
                          .arg(line))
            .toString();
    }

    // The position holds only until the next refresh, since included lines leave the list and the
    // rest move up. An id that is not offered gives -1.
    static int RowOf(TFormTmcDocDetail *form, int id)
    {
        TPDList *rows = form->ListController().Dataset()->PDList();
        for (int i = 0; rows && i < rows->GetCount(); ++i)
            if (int(rows->GetItem(i)->GetID().toDouble()) == id)
                return i;
        return -1;
    }
};

} // namespace

TEST_F(TmcWOffExpense, OpensFromItsNodeWithTheLinesOfClosedWriteOffs)
{
    ASSERT_NE(FindFormClass(QStringLiteral("TFormTmcDocDetail")), nullptr);
    ASSERT_NE(FormServices()->FindTreeNodeByNum(13011), nullptr) << "a node in the new database's tree";
    TFormTmcDocDetail *form = Journal<TFormTmcDocDetail>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Включить в расходы списанные ТМЦ"));
    EXPECT_EQ(Shown(form), (QList<int>{11, 12})) << "not the write-off in work, the receipt or the included line";
    const QStringList captions = VisibleCaptions(form->Grid());
    for (const char *caption :
         {"Наименование", "Ед.", "Кол", "Сумма", "Списано", "№ док", "Оплачено", "Покупатель", "Оплатил"})
        EXPECT_TRUE(captions.contains(QString::fromUtf8(caption))) << caption;
    EXPECT_TRUE(form->MainMenu()->actions().contains(form->WriteOffAction()));
    EXPECT_EQ(form->WriteOffAction()->text(), QStringLiteral("Дата списания"));
    ASSERT_TRUE(form->ListController().LocateID(QStringLiteral("12")));
    // Line stored -7 for this row; the column shows it with the sign turned back.
    EXPECT_DOUBLE_EQ(form->ListController().GridDataSet()->FieldByName(QStringLiteral("PSumMinus"))->AsFloat(), 7);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// Beside its own values a line shows the payment and the organisation of
// the line it was issued from, and when its lot was paid.
TEST_F(TmcWOffExpense, ALineShowsItsSourcesPaymentAndItsLotsPayment)
{
    auto org = MakeOwned(TFWObject::Create<TpdOrg>(session));
    org->SetName(QStringLiteral("Покупатель 1"));
    org->Save();
    // The organisation is committed before the raw update below writes its id into document 30.
    session->Commit();
    Direct(QStringLiteral("update tmc_doc set org_id = %1 where tmc_doc_id = 30").arg(IDToStr(org->GetID())));
    Direct(QStringLiteral("update tmc_doc_detail set opl = '2026-03-15' where tmc_doc_detail_id = 31"));
    Direct(QStringLiteral("update tmc_doc_detail set tmc_doc_detail_id_id = 31 where tmc_doc_detail_id = 11"));
    Direct(QStringLiteral("update tmc_oborot set pay_dat = '2026-03-20' where tmc_oborot_id = 1"));
    // The journal is opened after all the updates, so its first load already reads them and no
    // refresh is needed.
    TFormTmcDocDetail *form = Journal<TFormTmcDocDetail>();
    TDataSet *rows = form->ListController().GridDataSet();
    // Reads the current row, so the wanted line must be located before each use.
    const auto day = [rows](const char *field) {
        return rows->FieldByName(QString::fromLatin1(field))->AsDateTime().date().toString(Qt::ISODate);
    };
    ASSERT_TRUE(form->ListController().LocateID(QStringLiteral("11")));
    EXPECT_EQ(day("SourcePaid"), QStringLiteral("2026-03-15"));
    EXPECT_EQ(rows->FieldByName(QStringLiteral("SourceBuyer"))->AsString(), org->Name());
    // The lot's date differs from the source line's, 20 against 15 March, so a mix-up of the two
    // columns would show.
    EXPECT_EQ(day("Oborot.PayDat"), QStringLiteral("2026-03-20"));
    ASSERT_TRUE(form->ListController().LocateID(QStringLiteral("12")));
    EXPECT_TRUE(rows->FieldByName(QStringLiteral("SourceBuyer"))->AsString().isEmpty()) << "no source line";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TmcWOffExpense, TheCommandIncludesEveryChosenLineOrTheCurrentOne)
{
    TFormTmcDocDetail *form = Journal<TFormTmcDocDetail>();
    // Without a date nothing is included.
    errors.clear();
    form->WriteOffAction()->trigger();
    EXPECT_FALSE(errors.isEmpty());
    EXPECT_EQ(WriteOffOf(11), QString());
    errors.clear();

    form->PeriodDate()->SetDate(TDateTime::fromDate(QDate(2026, 3, 31)));
    // No selection has been set yet, so the command falls back to the current line.
    ASSERT_TRUE(form->ListController().LocateID(QStringLiteral("12")));
    form->WriteOffAction()->trigger();
    EXPECT_EQ(WriteOffOf(12), QStringLiteral("2026-03-31")) << "the current line, committed";
    EXPECT_EQ(WriteOffOf(11), QString());
    EXPECT_EQ(Shown(form), QList<int>{11}) << "refreshed: the included line has left";

    // Two more lines of a second closed write-off, chosen together.
    Doc(40, -1301004, 2);
    Line(41, 40, nail, -1, 10);
    Line(42, 40, screw, -1, 7);
    // The new rows were inserted past the form, which sees them only after a refresh.
    form->RefreshExecute(true);
    ASSERT_EQ(Shown(form), (QList<int>{11, 41, 42}));
    form->PeriodDate()->SetDate(TDateTime::fromDate(QDate(2026, 4, 30)));
    // Positions are looked up after the refresh, when they match the rows shown.
    TRowsChosen chosen({RowOf(form, 41), RowOf(form, 11)});
    form->ListController().SetMultiSelect(true);
    form->ListController().SetSelection(&chosen);
    // The current line is deliberately one that was not chosen: if the command took it as well, 42
    // would get a date too.
    ASSERT_TRUE(form->ListController().LocateID(QStringLiteral("42")));
    form->WriteOffAction()->trigger();
    // The stub is a local object and its positions are stale once the included lines have left, so
    // the controller must let go of it here.
    form->ListController().SetSelection(nullptr);
    EXPECT_EQ(WriteOffOf(11), QStringLiteral("2026-04-30"));
    EXPECT_EQ(WriteOffOf(41), QStringLiteral("2026-04-30"));
    EXPECT_EQ(WriteOffOf(42), QString()) << "the current line was not chosen";
    EXPECT_EQ(Shown(form), QList<int>{42});
    EXPECT_EQ(int(form->ListController().CurrentObject()->GetID().toDouble()), 42) << "back on the line";
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}
