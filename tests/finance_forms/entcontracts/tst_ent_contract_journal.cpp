// The service contracts' journal offscreen: its node in a new database, its
// columns, the contracts valid in the working period (list 1) and the
// possible parents of an organisation's contracts (list 2).

#include "fin_forms_fixture.h"

#include "entcontracts/fin_ent_contract.h"
#include "entcontracts/fin_ent_contract_forms.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "form_services.h"
#include "shell_session.h"
#include "model/flow_process.h"

namespace {

// Each test saves contracts through the session, then opens the form from the tree node or by list
// number and reads back what its grid holds. The database starts without contracts of its own, so
// the expected lists are complete.
class EntContractJournalTest : public FinFormsTest
{
protected:
    void TearDown() override
    {
        // The working period is cleared here too, so a test that leaves early cannot hand its
        // period on to the next one.
        SetDateWPeriod(TDateTime(), TDateTime());
        FinFormsTest::TearDown();
    }

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    // Saves a contract that has no process, status or number. By default it also has no
    // organisation and no parent, since both ids are null.
    TObjectID Contract(const QString &name, TDateTime beg, TDateTime end, TObjectID org = TObjectID(),
                       TObjectID parent = TObjectID())
    {
        TFWPtr<TpdFinEntContract> contract = MakeOwned(New<TpdFinEntContract>());
        contract->SetName(name);
        contract->SetDatBeg(beg);
        contract->SetDatEnd(end);
        contract->SetOrgId(org);
        contract->SetParentContractId(parent);
        contract->Save();
        session->Commit();
        return contract->GetID();
    }

    // Walks the dataset to its end, which moves the grid's current row. The names come back
    // sorted, so expected lists must be written in sorted order and say nothing about the order of
    // the rows.
    static QStringList Names(TFormFinEntContract *journal)
    {
        TDataSet *data = journal->ListController().GridDataSet();
        QStringList names;
        for (data->First(); !data->Eof(); data->Next())
            names << data->FieldByName(QStringLiteral("Name"))->AsString();
        names.sort();
        return names;
    }
};

} // namespace

TEST_F(EntContractJournalTest, NodeOpensTheJournalWithItsColumns)
{
    TFormTreeNode *node = FormServices()->FindTreeNodeByNum(18004);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(FindTreeFormClass(node), &TFormFinEntContract::Class());
    // Exactly one row: the node hangs directly under the finance folder and is not there twice.
    EXPECT_EQ(Rows(QStringLiteral("tree"), QStringLiteral("num = 18004 and parent_id = %1").arg(FinanceFolderID)), 1);
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormFinEntContract")), QStringLiteral("Договора"));

    TFormFinEntContract *journal = Journal<TFormFinEntContract>();
    EXPECT_EQ(journal->windowTitle(), QStringLiteral("Договора"));
    QStringList captions;
    // The order of these fields pairs them with the captions expected below; where the columns
    // stand in the grid is not checked.
    for (const char *field : {"Num", "DatReg", "Org.Name", "Name", "DatBeg", "DatEnd", "Address"}) {
        const int column = journal->Grid()->FindColumn(QString::fromLatin1(field));
        // A negative index means the field has no column, so the test stops before using it.
        ASSERT_GE(column, 0) << field;
        captions << journal->Grid()->Column(column).Caption;
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("№"), QStringLiteral("Дата"), QStringLiteral("Организация"),
                                     QStringLiteral("Наименование"), QStringLiteral("С"), QStringLiteral("По"),
                                     QStringLiteral("Адрес")}));
}

TEST_F(EntContractJournalTest, NodeListsTheContractsOfItsProcessNumberedByItsSequence)
{
    TFWPtr<TpdProcessIn> process(TpdProcessIn::CreateByKod(session, QStringLiteral("FIN_ENT_CONTRACT")));
    ASSERT_FALSE(process->GetID().isNull());
    EXPECT_EQ(process->PDSClass(), QStringLiteral("TpdFinEntContract"));
    EXPECT_EQ(process->TreeNum(), 18004);
    EXPECT_EQ(process->SequenceName(), QStringLiteral("FIN_ENT_CONTRACT"));

    TFWPtr<TpdFinEntContract> contract = MakeOwned(New<TpdFinEntContract>());
    // The process is set before the number is asked for, because the number comes from the
    // process's sequence; the first one in a new database is 1.
    contract->SetFlowProcessInID(process->GetID());
    contract->SetProcessStatusID(FlowStatus::InWork);
    contract->SetName(QStringLiteral("По процессу"));
    contract->SetNum(contract->GetNextNumber());
    contract->SetDatBeg(Day(2026, 1, 1));
    contract->SetDatEnd(Day(2026, 12, 31));
    contract->Save();
    EXPECT_DOUBLE_EQ(contract->Num(), 1);
    session->Commit();
    // The dates equal those of the first contract, so the period cannot be what keeps this one out
    // of the journal.
    Contract(QStringLiteral("Без процесса"), Day(2026, 1, 1), Day(2026, 12, 31));
    EXPECT_EQ(Names(Journal<TFormFinEntContract>()), QStringList{QStringLiteral("По процессу")});
}

TEST_F(EntContractJournalTest, ListsOfValidContractsAndOfParentsOfAnOrganisation)
{
    TFWPtr<TpdOrg> org = MakeOwned(NewOrg(QStringLiteral("Заказчик")));
    // The id is kept because the next contract hangs under this one.
    const TObjectID main = Contract(QStringLiteral("Основной"), Day(2026, 1, 1), Day(2026, 12, 31), org->GetID());
    Contract(QStringLiteral("Приложение"), Day(2026, 2, 1), Day(2026, 12, 31), org->GetID(), main);
    Contract(QStringLiteral("Прошлогодний"), Day(2025, 1, 1), Day(2025, 12, 31), org->GetID());
    Contract(QStringLiteral("Без заказчика"), Day(2026, 1, 1), Day(2026, 6, 30));

    // March 2026 lies inside three of the contracts, the shortest running from January to June.
    // The fourth ended on 31.12.2025 and drops out.
    SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
    EXPECT_EQ(Names(Open<TFormFinEntContract>(1)),
              (QStringList{QStringLiteral("Без заказчика"), QStringLiteral("Основной"), QStringLiteral("Приложение")}));
    // The filter value is the organisation's id. The annex is left out because it has a parent,
    // and the contract without a customer because it has no organisation; last year's contract
    // stays, so this list does not follow the working period.
    EXPECT_EQ(Names(Open<TFormFinEntContract>(2, QVariant(qlonglong(org->GetID().toInt())))),
              (QStringList{QStringLiteral("Основной"), QStringLiteral("Прошлогодний")}));
    SetDateWPeriod(TDateTime(), TDateTime());
    EXPECT_EQ(Names(Open<TFormFinEntContract>(1)).size(), 4) << "no period: every contract";
}
