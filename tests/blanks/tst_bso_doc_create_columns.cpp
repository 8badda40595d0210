// The creating document's columns of the movement sheet and the order
// register: the process name, the registration date and number read through
// the packs' published creating document.

#include "bso_report_fixture.h"

#include "dataset/pd_list_dataset.h"
#include "docs/bso_doc.h"
#include "grid/grid_view.h"
#include "report_forms/bso_movement_reports.h"

namespace {

// Checks that two blank reports show the date and number of the document that created a pack. The
// first test builds a history, runs the movement sheet for March 2024 and compares the dataset's
// rows with the same values taken directly from the packs. The second opens the order register
// without loading data and looks only at its columns and their captions.
class BsoDocCreateColumns : public BsoReportForms
{};

TEST_F(BsoDocCreateColumns, MovementSheetShowsTheCreatingDocument)
{
    MakeHistory();
    auto move = Open<TFormBsoRepMove>();
    for (const char *field : {"DocCreate.FlowProcessName", "DocCreate.DatReg", "DocCreate.NumReg"})
        EXPECT_GE(BsoGridColumn(move->Grid(), QString::fromLatin1(field)), 0) << field;
    // The period has to be in place before CheckSettings and RefreshData, which work with the
    // dates typed here.
    TypeDate(move->DateBegin, QStringLiteral("01.03.2024"));
    TypeDate(move->DateEnd, QStringLiteral("31.03.2024"));
    ASSERT_TRUE(move->CheckSettings());
    move->RefreshData();
    TPDListDataset *rows = move->Dataset();
    ASSERT_TRUE(rows->Active());
    QStringList shown;
    for (rows->First(); !rows->Eof(); rows->Next())
        shown << QStringLiteral("%1 %2").arg(
            rows->FieldByName(QStringLiteral("DocCreate.NumReg"))->AsVariant().toString(),
            rows->FieldByName(QStringLiteral("DocCreate.DatReg"))
                ->AsVariant()
                .toDate()
                .toString(QStringLiteral("dd.MM")));
    QStringList expected;
    auto *packs = static_cast<TpdBSOObjList *>(move->ReportList.get());
    // The lists are compared as a whole, so rows must match the packs in number and in order, not
    // just in content.
    for (int i = 0; i < packs->GetCount(); ++i) {
        TpdBSODoc *doc = packs->Item(i)->DocCreate();
        ASSERT_NE(doc, nullptr);
        expected << QStringLiteral("%1 %2").arg(doc->NumReg()).arg(doc->DatReg().date().toString("dd.MM"));
    }
    EXPECT_EQ(shown, expected);
    // Two empty lists would also be equal; requiring document 1 of 1 March proves that rows were
    // loaded.
    EXPECT_TRUE(shown.contains(QStringLiteral("1 01.03"))) << ReportText(shown.join(','));
}

TEST_F(BsoDocCreateColumns, OrderRegisterShowsTheDocumentsDateAndNumber)
{
    auto order = Open<TFormBsoRepOrder>();
    for (const auto &[field, caption] :
         {std::pair{"DocCreate.DatReg", "Дата документа"}, std::pair{"DocCreate.NumReg", "Номер документа"}}) {
        const int column = BsoGridColumn(order->Grid(), QString::fromLatin1(field));
        // A negative index means the column was not found, so the test stops before asking for its
        // header.
        ASSERT_GE(column, 0) << field;
        EXPECT_EQ(order->Grid()->Model()->headerData(column, Qt::Horizontal).toString(), QString::fromUtf8(caption));
    }
}

} // namespace
