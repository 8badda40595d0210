// The payment-document journals: captions and cleaned revisions, the export
// menu, the register's picker list of the requests of one account, the
// working period of the order journal and the parent key of new orders.

#include "bank_fixture.h"

#include "form_base_db.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "grid/grid_view.h"
#include "payment_forms/bank_pd_journals.h"
#include "reestr/bank_reestr.h"
#include "reestr/bank_reestr_journal.h"

#include <QMenu>

namespace {

class BankPdJournals : public BankTest
{
protected:
    void TearDown() override
    {
        // The forms work on the fixture's session, so they are destroyed before the base class
        // tears down. Left to the destructor, they would go only afterwards, and after their
        // parameters.
        forms.clear();
        BankTest::TearDown();
    }

    template<class F>
    F *Open(int listNumber = 0, const QVariant &filter = QVariant())
    {
        // The commit puts the rows saved by the test in place before the form reads them.
        session->Commit();
        auto params = std::make_unique<TParamsCxGrid>();
        params->ListNumber = listNumber;
        params->FilterValue = filter;
        auto *form =
            static_cast<F *>(TFormBaseDB::CreateWithParams(F::Class(), params.get(), QStringLiteral("DEF"), session));
        // The vector owns the form. If closing also deleted it, the pointer would be freed twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        // The list number is given to the controller as well as to the parameters, and before the
        // form is shown.
        form->ListController().ListNumber = listNumber;
        forms.emplace_back(form);
        // The form was handed a bare pointer to the parameters, so they are kept for as long as
        // the form lives.
        paramsKept.push_back(std::move(params));
        form->show();
        return form;
    }

    // Without a register the request counts as free. The row is saved but not committed; Open
    // commits before it shows a form.
    TObjectID Request(TObjectID status, TObjectID account, TObjectID reestr = TObjectID())
    {
        auto request = MakeOwned(New<TpdBankPdDocPT>());
        request->SetProcessStatusID(status);
        request->SetCurrencyId(BYN);
        request->SetBankTgtId(account);
        request->SetSumma(10);
        request->SetBankReestrID(reestr);
        request->Save();
        return request->GetID();
    }

    // Gives the ids in the order of the loaded list, or none if no list is loaded. Within these
    // tests the name hides the fixture's row-counting Rows.
    QList<TObjectID> Rows(TFormBaseCxGrid *form)
    {
        QList<TObjectID> ids;
        TPDList *list = form->ListController().LoadedList();
        for (int i = 0; list && i < list->GetCount(); ++i)
            ids << list->GetItem(i)->GetID();
        return ids;
    }

    std::vector<std::unique_ptr<QWidget>> forms;
    std::vector<std::unique_ptr<TParamsCxGrid>> paramsKept;
};

} // namespace

TEST_F(BankPdJournals, CaptionsRevisionsAndTheExportMenu)
{
    for (const QString &revision :
         {TFormBankPdDoc::GetRevision(), TFormBankDocPP::GetRevision(), TFormBankPdDocPT::GetRevision()}) {
        EXPECT_FALSE(revision.contains(QLatin1Char('$')));
        EXPECT_FALSE(revision.contains(QStringLiteral("revision:"), Qt::CaseInsensitive));
    }
    EXPECT_TRUE(TFormBankPdDocPT::GetRevision().endsWith(QStringLiteral("1.31.21.1")));
    // Only the dollar signs and the keyword, in either case, are cut out; the 0 in front stays, so
    // the result is "01.2".
    EXPECT_EQ(CleanRevision(QStringLiteral("0$REVISION:1.2$")), QStringLiteral("01.2"));
    auto *journal = Open<TFormBankDocPP>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Платежные поручения"));
    EXPECT_EQ(TFormBankPdDocPT::GetTreeID(), 46004);
    QStringList items;
    for (QAction *action : journal->ExportMenu()->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"БПС-банк", "Приорбанк", "Приорбанк по типам"}));
    QStringList types;
    for (QAction *action : journal->findChild<QMenu *>(QStringLiteral("N18"))->actions())
        types << action->text();
    EXPECT_EQ(types,
              (QStringList{"Тип 9 (BYR)", "Тип 18 (РБ)", "Тип 48 (МТ101)", "Тип 49 (МТ101 в Россию)", "Тип 62"}));
    // An entry action may be missing from the journal or be there but hidden; both pass.
    for (const char *name : {"btMakeEntries", "btDeleteEntries", "btShowEntries"})
        if (auto *item = journal->findChild<QAction *>(QString::fromLatin1(name)))
            EXPECT_FALSE(item->isVisible()) << name;
}

TEST_F(BankPdJournals, TheRegistersPickerListsTheFreeRequestsOfTheAccount)
{
    // The one request that meets all three conditions. Each of the others breaks exactly one: the
    // status, the account or the register.
    const TObjectID free = Request(FlowStatus::Closed, accOwnByn);
    Request(FlowStatus::InWork, accOwnByn);
    Request(FlowStatus::Closed, accOwnUsd);
    Direct(QStringLiteral("insert into bank_reestr (bank_reestr_id, num) values (9, 1)"));
    Request(FlowStatus::Closed, accOwnByn, TObjectID::fromInt(9));
    session->Commit();
    // The account as typed in another case, and a quote that stays text.
    auto *picker = Open<TFormBankPdDocPT>(1, QVariantList{QStringLiteral("by20 bpsb 3012 0000 1234/933"), "1"});
    EXPECT_EQ(Rows(picker), QList<TObjectID>{free});
    // The text is compared as a value and matches no account. Were it pasted into the condition,
    // the quote would end the literal and the rest would let rows through.
    auto *none = Open<TFormBankPdDocPT>(1, QVariantList{QStringLiteral("x' or '1'='1"), "1"});
    EXPECT_TRUE(Rows(none).isEmpty());
}

TEST_F(BankPdJournals, TheRegisterJournalListsTheRegistersOfItsNode)
{
    const TObjectID process = TObjectID::fromInt(
        Scalar(QStringLiteral("select id from flow_process_in where kod = 'BANK_REESTR'")).toLongLong());
    auto reestr = MakeOwned(New<TpdBankReestr>());
    reestr->SetFlowProcessInID(process);
    reestr->SetProcessStatusID(FlowStatus::InWork);
    // The process is set before the number is asked for, so the register is numbered 1 from that
    // process's sequence.
    reestr->SetNum(reestr->GetNextNumber());
    reestr->SetDat(Day(2026, 3, 12));
    reestr->SetSummaPT(350.5);
    reestr->SetKolPT(2);
    reestr->Save();
    EXPECT_DOUBLE_EQ(reestr->Num(), 1) << "the register's own sequence";
    EXPECT_FALSE(TFormBankReestr::GetRevision().contains(QLatin1Char('$')));
    auto *journal = Open<TFormBankReestr>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Реестр платёжных требований"));
    EXPECT_EQ(Rows(journal), QList<TObjectID>{reestr->GetID()});
    TGridView *grid = journal->Grid();
    const TGridColumn sum = grid->Column(grid->FindColumn(QStringLiteral("SummaPT")));
    EXPECT_EQ(sum.Caption, QStringLiteral("Сумма П/Т"));
    // The sum shows up to two decimals and drops zeros at the end; the quantity below always shows
    // at least two.
    EXPECT_EQ(sum.Format, QStringLiteral(",0.##"));
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("KolPT"))).Format, QStringLiteral(",0.00#####"));
}

TEST_F(BankPdJournals, OrdersShowTheWorkingPeriodUnlessALikeFindSearchesAllDates)
{
    const auto order = [&](TDateTime dat, double article) {
        auto doc = NationalOrder();
        doc->SetDat(dat);
        doc->SetPerevodZaShet(article);
        doc->Save();
        return doc->GetID();
    };
    // The two orders differ in date and in article, so both the rows listed and the parent key
    // tell which one was taken.
    const TObjectID inside = order(Day(2026, 3, 12), 2);
    const TObjectID outside = order(Day(2025, 1, 5), 1);
    // The period is set before the journal is opened, since the first load already applies it.
    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    auto *journal = Open<TFormBankDocPP>();
    EXPECT_EQ(Rows(journal), QList<TObjectID>{inside});
    // The parent key of a new order: the current row's article and charges.
    EXPECT_EQ(journal->GetParentKey().toList().value(1).toDouble(), 2);

    QVariantMap values;
    // LikeFindCondition returns the condition and fills values with its parameters, so both must
    // be handed on together.
    const QString like = TListController::LikeFindCondition({QStringLiteral("num")}, QStringLiteral("17"), values);
    journal->ListController().SetLikeFilter(like, values);
    journal->RefreshExecute(true);
    // With the find active the order of January 2025 appears too, although the period is still
    // March 2026. The ids are sorted on both sides because the order of rows is not under test.
    QList<TObjectID> found = Rows(journal);
    std::sort(found.begin(), found.end());
    QList<TObjectID> both{inside, outside};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(found, both);
}
