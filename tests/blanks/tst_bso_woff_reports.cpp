// The reports of written-off blanks: the month act (a leap February
// included), the period act by persons and by agents with its total in
// words, and the month summary per holder; their checks, variables and
// shipped templates over a small history of write-offs.

#include "bso_report_fixture.h"

#include "form_registry.h"
#include "org/ref_org_filter.h"
#include "report_forms/bso_woff_reports.h"
#include "reports/bso_summary_rows.h"
#include "staff/ref_staff_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QTreeWidget>

namespace {

class BsoWOffReports : public BsoReportForms
{
protected:
    // The history and its write-offs: 600-604 received by Иванов on
    // 1 February and written off on the 29th, 100-104 written off from him on
    // 10 March, 300-309 from the supplier on 12 March.
    void MakeWriteOffs()
    {
        MakeHistory();
        Receive(600, 699, 100, Day(1, 2), store, keeper);
        WriteOff<TpdBSODocOutWOffPdr>(Day(29, 2), 600, 699, QStringLiteral("600-604"), keeper);
        WriteOff<TpdBSODocOutWOffPdr>(Day(10), 100, 159, QStringLiteral("100-104"), keeper);
        WriteOff<TpdBSODocOutWOffOrg>(Day(12), 300, 349, QStringLiteral("300-309"), TObjectID());
        session->Commit();
    }

    template<class D>
    void WriteOff(TDateTime date, double start, double end, const QString &range, TObjectID mol)
    {
        auto pack = FreePack(start, end);
        ASSERT_NE(pack, nullptr) << start;
        auto *doc = NewDoc<D>(date);
        doc->SetMolSrcID(mol);
        doc->Save();
        pack->SplitByRange(doc, range, ownOrg->GetID());
    }

    // The free stored pack starting at start (the rest after earlier splits).
    TFWPtr<TpdBSOObj> FreePack(double start, double end)
    {
        for (double s = start; s <= end; ++s) {
            if (auto pack = Stored(s, end))
                return pack;
        }
        return nullptr;
    }

    // "value start-end" of the rows, by person name or by group value.
    static QStringList Parts(TFormBaseReport *form, bool grouped)
    {
        QStringList rows;
        auto *packs = static_cast<TpdBSOObjList *>(form->ReportList.get());
        for (int i = 0; packs && i < packs->GetCount(); ++i)
            rows << QStringLiteral("%1 %2-%3")
                        .arg(grouped ? packs->Item(i)->GroupValue() : packs->Item(i)->MolName())
                        .arg(packs->Item(i)->StartNum())
                        .arg(packs->Item(i)->EndNum());
        return rows;
    }

    static QString Variable(TFormBaseReport *form, const QString &name)
    {
        QVariant value;
        if (!form->GetTemplateVariable(name, value))
            return QStringLiteral("<none>");
        return value.toString();
    }
};

TEST_F(BsoWOffReports, FormsAndNodes)
{
    for (const auto &[form, node] :
         {std::pair{&TFormBsoRepWOff::Class(), 51089}, std::pair{&TFormBsoRepWOff2::Class(), 10010},
          std::pair{&TFormBsoRepOutResult::Class(), 10009}}) {
        EXPECT_NE(FindFormClass(form->ClassName()), nullptr);
        EXPECT_EQ(form->GetTreeID(), node);
        TFormTreeNode *found = FormServices()->FindTreeNodeByNum(node);
        ASSERT_NE(found, nullptr) << node;
        EXPECT_EQ(found->Form(), form->ClassName());
    }
}

// The act date gives the month; the whole month (29 days in a leap
// February) is the period; rows by person.
TEST_F(BsoWOffReports, MonthActTakesTheWholeMonth)
{
    MakeWriteOffs();
    auto act = Open<TFormBsoRepWOff>();
    dialogs.questions.clear();
    EXPECT_FALSE(act->CheckSettings());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Ошибка: Неверная дата!")});
    TypeDate(act->aDate, QStringLiteral("15.02.2024"));
    act->aDateExit();
    EXPECT_EQ(act->edMonth->currentText(), QStringLiteral("Февраль"));
    EXPECT_EQ(act->edYear->value(), 2024);
    ASSERT_TRUE(act->CheckSettings());
    EXPECT_EQ(act->CheckedFrom, Day(1, 2));
    EXPECT_EQ(act->CheckedTo, Day(29, 2));
    act->RefreshData();
    EXPECT_EQ(Parts(act.get(), false), QStringList{"Иванов 600-604"});
    EXPECT_EQ(Variable(act.get(), "Period"), QStringLiteral("Февраль  2024 г."));
    EXPECT_EQ(Variable(act.get(), "AllCount"), QStringLiteral("5"));

    act->edMonth->setCurrentIndex(2);
    ASSERT_TRUE(act->CheckSettings());
    EXPECT_EQ(act->CheckedTo, Day(31));
    act->RefreshData();
    EXPECT_EQ(Variable(act.get(), "AllCount"), QStringLiteral("15")) << "persons and agents alike";

    act->edMonth->setCurrentIndex(-1);
    dialogs.questions.clear();
    EXPECT_FALSE(act->CheckSettings());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Ошибка: Неверная дата!")});
}

// By persons or by agents: the other group is hidden and emptied, the rows
// grouped and sorted by the holder's name, the total in words.
TEST_F(BsoWOffReports, PeriodActGroupsByPersonOrAgent)
{
    MakeWriteOffs();
    auto act = Open<TFormBsoRepWOff2>();
    EXPECT_TRUE(act->OrgGroup->isHidden());
    EXPECT_FALSE(act->MolGroup->isHidden());
    TypeDate(act->DateBegin, QStringLiteral("01.02.2024"));
    TypeDate(act->DateEnd, QStringLiteral("31.03.2024"));
    ASSERT_TRUE(act->CheckSettings());
    EXPECT_EQ(act->ReportKind, BsoKindWOffMols);
    act->RefreshData();
    QStringList parts = Parts(act.get(), true);
    parts.sort();
    EXPECT_EQ(parts, (QStringList{"Иванов 100-104", "Иванов 600-604"}));
    EXPECT_EQ(Variable(act.get(), "GroupName"), QStringLiteral("МОЛом"));
    EXPECT_EQ(Variable(act.get(), "PDListNum"), QStringLiteral("1"));
    EXPECT_EQ(Variable(act.get(), "AllCount"), QStringLiteral("10"));
    EXPECT_EQ(Variable(act.get(), "Period"), QStringLiteral("01.02.2024 по 31.03.2024"));
    const QString sum = Variable(act.get(), "AllSum");
    EXPECT_TRUE(sum.startsWith(QStringLiteral("10.00(")) && sum.contains(QStringLiteral("Десять"))) << ReportText(sum);

    act->Mols->Append(keeper, QStringLiteral("Иванов"));
    act->rgPdrOrg->Click(1);
    EXPECT_TRUE(act->Mols->IsEmpty()) << "the hidden group is emptied";
    EXPECT_FALSE(act->OrgGroup->isHidden());
    ASSERT_TRUE(act->CheckSettings());
    EXPECT_EQ(act->ReportKind, BsoKindWOffOrgs);
    act->RefreshData();
    EXPECT_EQ(Parts(act.get(), true), QStringList{"СВОЯ 300-309"});
    EXPECT_EQ(Variable(act.get(), "GroupName"), QStringLiteral("Агентом"));
    EXPECT_EQ(Variable(act.get(), "PDListNum"), QStringLiteral("2"));

    TypeDate(act->DateBegin, QStringLiteral("01.04.2024"));
    TypeDate(act->DateEnd, QStringLiteral("30.04.2024"));
    ASSERT_TRUE(act->CheckSettings());
    act->RefreshData();
    EXPECT_EQ(Variable(act.get(), "AllSum"), QStringLiteral("0"));
    EXPECT_EQ(Variable(act.get(), "AllCount"), QStringLiteral("0"));

    TypeDate(act->DateBegin, QStringLiteral("01.05.2024"));
    dialogs.questions.clear();
    EXPECT_FALSE(act->CheckSettings());
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Ошибка: Начальная дата больше конечной!")});
}

// The summary needs a month and says nothing without one; its boxes enable
// their frames and an unticked box empties its frame.
TEST_F(BsoWOffReports, SummaryOfAMonth)
{
    MakeWriteOffs();
    auto summary = Open<TFormBsoRepOutResult>();
    EXPECT_EQ(summary->edYear->value(), 2004);
    dialogs.questions.clear();
    dialogs.messages.clear();
    EXPECT_FALSE(summary->CheckSettings());
    EXPECT_TRUE(dialogs.questions.isEmpty() && dialogs.messages.isEmpty());

    EXPECT_FALSE(summary->FrameMolFilter1->isEnabled());
    summary->cbMOL->click();
    EXPECT_TRUE(summary->FrameMolFilter1->isEnabled());
    summary->FrameMolFilter1->GetList()->Append()->Load(other);
    summary->DataStale = false;
    summary->cbMOL->click();
    EXPECT_TRUE(summary->DataStale);
    EXPECT_EQ(summary->FrameMolFilter1->GetList()->GetCount(), 0);

    summary->edMonth->setCurrentIndex(2);
    summary->edYear->setValue(2024);
    ASSERT_TRUE(summary->CheckSettings());
    summary->RefreshData();
    EXPECT_EQ(Variable(summary.get(), "PeriodStart"), QStringLiteral("01.03.2024"));
    EXPECT_EQ(Variable(summary.get(), "PeriodEnd"), QStringLiteral("31.03.2024"));
    // The rows are the summary list's own (tested with it); here only that
    // the month's list is built.
    EXPECT_NE(dynamic_cast<TpdBsoObjOutResultList *>(summary->ReportList.get()), nullptr);
}

TEST_F(BsoWOffReports, TemplatesPrint)
{
    MakeWriteOffs();
    ShippedReports();
    auto act = Open<TFormBsoRepWOff>();
    TypeDate(act->aDate, QStringLiteral("10.03.2024"));
    act->aDateExit();
    QString page = Printed(act.get());
    for (const char *text :
         {"Акт на списание использованных БСО", "за Март  2024 г.", "Иванов", "Всего списано бланков: 15 шт."})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << ReportText(page);

    auto act2 = Open<TFormBsoRepWOff2>();
    TypeDate(act2->DateBegin, QStringLiteral("01.02.2024"));
    TypeDate(act2->DateEnd, QStringLiteral("31.03.2024"));
    page = Printed(act2.get());
    for (const char *text :
         {"за период с 01.02.2024 по 31.03.2024", "Списано МОЛом: Иванов", "Итого: 10 шт.", "на сумму 10.00("})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << ReportText(page);

    auto summary = Open<TFormBsoRepOutResult>();
    summary->edMonth->setCurrentIndex(2);
    summary->edYear->setValue(2024);
    page = Printed(summary.get());
    for (const char *text : {"Итоговая ведомость списанных бланков за период", "с 01.03.2024 по 31.03.2024", "TKT4h"})
        EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << ReportText(page);
}

// The period act looks the books up itself and names a missing one.
TEST_F(BsoWOffReports, PeriodActNamesAMissingBook)
{
    auto act = Open<TFormBsoRepWOff2>();
    for (const auto &[node, chosen, message] :
         {std::tuple{6003, act->Mols, "Ошибка: Не могу найти справочник МОЛов - 6003"},
          std::tuple{6025, act->Types, "Ошибка: Не могу найти справочник типов БСО - 6025"}}) {
        pickers->missing = {node};
        dialogs.questions.clear();
        EXPECT_FALSE(chosen->Add());
        EXPECT_EQ(dialogs.questions, QStringList{QString::fromUtf8(message)});
        EXPECT_TRUE(chosen->IsEmpty());
    }
    pickers->missing.clear();
    pickers->answers = {Pick(QStringLiteral("Иванов"), keeper)};
    ASSERT_TRUE(act->Mols->Add());
    EXPECT_EQ(act->Mols->Names(), QStringList{"Иванов"});
}

} // namespace
