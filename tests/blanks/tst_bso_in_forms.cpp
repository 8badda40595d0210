// The receipt dialogs of first-generation blanks, the document-type and
// reason lists and the invoice of a blank document, offscreen.

#include "bso_dialog_fixture.h"

#include "book_forms/bso_doc_type_forms.h"
#include "doc_forms/bso_in_forms.h"
#include "doc_forms/bso_invoice_form.h"
#include "form_head_db_grid.h"
#include "grid/grid_view.h"
#include "modal_run.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "script/shared_data.h"
#include "source_folder.h"
#include "shell_session.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>

namespace {

// Drives the receipt dialogs as a user would. An answer is put in pickers->answers just before the
// pick or button click that takes it, and the outcome is read from the dialog, its dataset and its
// document. FillHead completes the head, which InsertExecute demands before it adds a row;
// TypePack then fills that row.
class BsoInForms : public BsoDialogTest
{
protected:
    // The supplier, the target department and MOL picked as the user does.
    void FillHead(TFormInDetails *dialog)
    {
        // The organisation and department answers hold the name first and the identifier second;
        // the MOL answer below holds the identifier first.
        pickers->answers = {QVariantList{QStringLiteral("Поставщик"), IDToStr(supplier->GetID())}};
        dialog->edpNameIn->Pick();
        pickers->answers = {QVariantList{QStringLiteral("Склад"), IDToStr(store)}};
        // The department has to be picked before the MOL, because picking a department empties the
        // MOL.
        dialog->edpPdrTgtName->Pick();
        pickers->answers = {QVariantList{IDToStr(keeper), QString()}};
        dialog->edpMolTgtName->Pick();
    }

    // A pack typed in the grid: the type picked, the start and the count.
    static void TypePack(TFormInDetails *dialog, BsoPicks *pickers, TObjectID type, const QString &start, int count)
    {
        // Values go in through the dataset behind the grid, so the field handlers run as they do
        // for typed input.
        TDataSet *rows = dialog->ListController().Dataset();
        // A null type skips the type picker, which leaves the row with the type it inherited from
        // the pack before it.
        if (!type.isNull()) {
            pickers->answers = {QVariantList{IDToStr(type), QStringLiteral("MCO")}};
            dialog->BsoTypeCodeSimButtonClick();
        }
        // The row may already be in an editing state after its insertion or the type pick, so Edit
        // is called only when it is not.
        if (!rows->IsEditing())
            rows->Edit();
        // Only the start and the count are entered. The end number follows from them: 1230000000
        // with a count of 10 ends at 1230000009.
        rows->FieldByName(QStringLiteral("StartNum"))->SetAsString(start);
        rows->FieldByName(QStringLiteral("PCount"))->SetAsInteger(count);
        rows->Post();
    }

    // The dialog turns the field name into a column index, and the grid then gives that column's
    // visibility.
    static bool Shown(TFormInDetails *dialog, const QString &field)
    {
        return dialog->Grid()->Column(dialog->Column(field)).Visible;
    }
};

TEST_F(BsoInForms, StartNumbersAreTrimmedAndFilledWithZerosAtTheirEnd)
{
    // Blanks are trimmed before the length is measured, then zeros are added on the right up to
    // ten digits: "  77 " becomes 77 and takes eight zeros. Ten digits stay as they are, and
    // twelve are neither cut nor refused.
    const std::pair<const char *, const char *> cases[] = {
        {"123", "1230000000"},        {"12345", "1234500000"},          {"  77 ", "7700000000"},
        {"1234567890", "1234567890"}, {"123456789012", "123456789012"},
    };
    for (const auto &[typed, stored] : cases)
        EXPECT_EQ(PadBsoStartNumber(QString::fromLatin1(typed)), QString::fromLatin1(stored)) << typed;
}

TEST_F(BsoInForms, ANewReceiptOpensWithTheWorkingDateTheNextNumberAndTheNationalCurrency)
{
    int next = 0;
    {
        // The probe uses up one number itself, so the dialog opened afterwards is expected to show
        // the number after the probe's.
        auto probe = MakeOwned(New<TpdBSODocInOrg>());
        next = probe->TakeNextNumReg() + 1;
    }
    // Each form level appends its own revision text to the inherited one, so the order of the
    // parts matters.
    EXPECT_EQ(TFormInDetailsOrg::GetRevision(),
              TFormBaseGridDetails::GetRevision() + QStringLiteral("$Revision:1.1$$Revision:1.0$"));
    auto doc = MakeOwned(New<TpdBSODocInOrg>());
    Run<TFormInDetailsOrg>(doc.get(), emAdd, [&](TFormInDetailsOrg *dialog) {
        EXPECT_TRUE(dialog->windowTitle().contains(QStringLiteral("Поступление от организаций")));
        auto *edited = dialog->GetDocument();
        // The working date here is 15 March 2024, and it fills both the receipt date and the
        // registration date.
        EXPECT_EQ(edited->DatIn(), Day(15));
        EXPECT_EQ(edited->DatReg(), Day(15));
        // The number is checked in the document and in the edit, since either could be filled
        // without the other.
        EXPECT_EQ(edited->NumReg(), next);
        EXPECT_EQ(dialog->edNumReg->text(), QString::number(next));
        EXPECT_EQ(dialog->edDatReg->text(), QStringLiteral("15.03.2024"));
        EXPECT_EQ(edited->CurrencyID(), nde);
        EXPECT_EQ(dialog->edpCurrencyKod->text(), QStringLiteral("BYN"));
        EXPECT_EQ(dialog->edKurs->text(), QStringLiteral("1"));
        EXPECT_TRUE(dialog->btPrint->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->gbSrc->isVisibleTo(dialog));
        EXPECT_EQ(dialog->lbNameIn->text(), QStringLiteral("Поставщик"));
        // The national currency hides its own columns.
        for (const char *field : {"PSumNde", "PSumNdsNde", "PSumWithNdsNde", "PCostNde"})
            EXPECT_FALSE(Shown(dialog, QString::fromLatin1(field))) << field;
        // With the national currency chosen, the sum in the document's currency is the one left to
        // read.
        EXPECT_TRUE(Shown(dialog, QStringLiteral("PSumCur")));
        // The head stays open to changes because no pack has been entered yet.
        EXPECT_FALSE(dialog->HeadReadOnly());
    });

    // This receipt kind reverses several of the choices above: no receipt date, no incoming
    // number, no target group and no print button, and the national columns replace the currency
    // ones.
    auto posting = MakeOwned(New<TpdBSODocInComOrg>());
    Run<TFormInDetailsComOrg>(posting.get(), emAdd, [&](TFormInDetailsComOrg *dialog) {
        EXPECT_TRUE(dialog->GetDocument()->DatIn().isEmpty()) << "only the internal date";
        EXPECT_FALSE(dialog->EdNumIn->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->gbTgt->isVisibleTo(dialog));
        EXPECT_FALSE(dialog->btPrint->isVisibleTo(dialog));
        EXPECT_EQ(dialog->lbNameIn->text(), QStringLiteral("Организация"));
        // The total with tax is hidden here even in the national currency; of the sums checked,
        // only PSumNde stays.
        for (const char *field : {"PCostCur", "PSumCur", "Nds", "PSumNdsCur", "PSumWithNdsNde"})
            EXPECT_FALSE(Shown(dialog, QString::fromLatin1(field))) << field;
        EXPECT_TRUE(Shown(dialog, QStringLiteral("PSumNde")));
        // The national cost is typed by hand for this kind, so the column has to be visible,
        // writable and focusable at once; missing any of these would leave no way to enter it.
        const TGridColumn cost = dialog->Grid()->Column(dialog->Column(QStringLiteral("PCostNde")));
        EXPECT_TRUE(cost.Visible);
        EXPECT_FALSE(cost.ReadOnly);
        EXPECT_TRUE(cost.Focusable);
        EXPECT_TRUE(dialog->GetDocument()->PdrTgtID().isNull()) << "kind 6 takes no MOL";
    });
}

TEST_F(BsoInForms, HeadRulesAndPackEntry)
{
    auto doc = MakeOwned(New<TpdBSODocInOrg>());
    Run<TFormInDetailsOrg>(doc.get(), emAdd, [&](TFormInDetailsOrg *dialog) {
        TDataSet *rows = dialog->ListController().Dataset();
        // The recorder is emptied before each action, so the exact comparison that follows sees
        // the messages of that action alone.
        dialogs.messages.clear();
        dialog->InsertExecute();
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не заполнена шапка документа!")});
        // The refusal comes before a row is added, so no half-made pack is left behind.
        EXPECT_TRUE(rows->IsEmpty());

        dialog->edNumReg->setText(QStringLiteral("12a"));
        dialogs.messages.clear();
        // Validation returns false as well as showing the message, which lets a caller stop on it.
        EXPECT_FALSE(dialog->edNumRegValidate());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Номер должен состоять только из цифр.")});
        dialog->edNumReg->clear();
        // An empty number is valid and is written to the document as 0. It stays 0 for the rest of
        // this dialog, and packs can still be added.
        EXPECT_TRUE(dialog->edNumRegValidate());
        EXPECT_EQ(dialog->GetDocument()->NumReg(), 0);

        FillHead(dialog);
        auto *edited = dialog->GetDocument();
        EXPECT_EQ(edited->OrgID(), supplier->GetID());
        EXPECT_EQ(edited->PdrTgtID(), store);
        EXPECT_EQ(edited->MolTgtID(), keeper);
        // A new department empties the MOL.
        pickers->answers = {QVariantList{QStringLiteral("Склад"), IDToStr(store)}};
        // The same department is picked again, so it is the pick itself that empties the MOL, not
        // a changed identifier.
        dialog->edpPdrTgtName->Pick();
        EXPECT_TRUE(edited->MolTgtID().isNull());
        EXPECT_TRUE(dialog->edpMolTgtName->text().isEmpty());
        pickers->answers = {QVariantList{IDToStr(keeper), QString()}};
        // The MOL is restored because the next insertion needs a complete head.
        dialog->edpMolTgtName->Pick();

        dialog->InsertExecute();
        ASSERT_EQ(rows->RecordCount(), 1);
        // One row is enough to lock the head, even before its fields are filled.
        EXPECT_TRUE(dialog->HeadReadOnly());
        // The start is trimmed to 123 and padded to 1230000000; ten blanks from there end at
        // 1230000009, since the end number is inclusive.
        TypePack(dialog, pickers.get(), type->GetID(), QStringLiteral(" 123 "), 10);
        // The pack is read from the document's own list, which shows that the posted row reached
        // the object and not just the grid.
        auto *first = static_cast<TpdBSOObj *>(edited->VisibleObjects()->Item(0));
        EXPECT_EQ(BsoNumberText(first->StartNum()), QStringLiteral("1230000000"));
        EXPECT_EQ(BsoNumberText(first->EndNum()), QStringLiteral("1230000009"));
        // Neither the code nor the currency was typed: both are filled in for the pack by the
        // dialog.
        EXPECT_EQ(first->KodAvia(), QStringLiteral("555"));
        EXPECT_EQ(first->CurrencyID(), nde);

        // Locked, the pickers do nothing.
        pickers->asked.clear();
        dialog->edpNameIn->Pick();
        // An empty list of questions shows that the locked picker stops before it asks for a
        // choice, rather than discarding one afterwards.
        EXPECT_TRUE(pickers->asked.isEmpty());

        dialog->InsertExecute();
        ASSERT_EQ(rows->RecordCount(), 2);
        auto *second = static_cast<TpdBSOObj *>(edited->VisibleObjects()->Item(1));
        EXPECT_EQ(second->BSOTypeID(), type->GetID()) << "the second pack inherits the type";
        EXPECT_EQ(second->KodAvia(), QStringLiteral("555"));
        // After the first deletion the remaining pack becomes the current row, so the second call
        // removes that one.
        rows->Delete();
        rows->Delete();
        EXPECT_TRUE(rows->IsEmpty());
        EXPECT_FALSE(dialog->HeadReadOnly()) << "the last pack gone, the head is free again";
    });
}

TEST_F(BsoInForms, SavingRefusesInOrderThenStampsAndStoresThePacks)
{
    // This stored pack covers 1230000005 to 1230000020 and shares the numbers ending in 5 to 9
    // with the pack entered below as 1230000000 to 1230000009.
    Receive(1230000005, 1230000020, 16, Day(1), store, keeper);
    session->Commit();
    auto doc = MakeOwned(New<TpdBSODocInOrg>());
    const int result = Run<TFormInDetailsOrg>(doc.get(), emAdd, [&](TFormInDetailsOrg *dialog) {
        auto *edited = dialog->GetDocument();
        dialogs.messages.clear();
        // The checks run one at a time and stop at the first failure, so each attempt yields
        // exactly one message. Each cause is removed before the next attempt to bring the
        // following check into view.
        EXPECT_FALSE(dialog->ApplyChanges());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Не заполнена шапка документа!")});

        FillHead(dialog);
        dialog->InsertExecute();
        // The start pads to 1240000000, and five blanks end at 1240000004, clear of the stored
        // pack.
        TypePack(dialog, pickers.get(), type->GetID(), QStringLiteral("124"), 5);
        dialog->InsertExecute();
        // The null type keeps the one inherited from the first pack, so the colliding numbers fall
        // under the same code, 555.
        TypePack(dialog, pickers.get(), TObjectID(), QStringLiteral("123"), 10);

        // A closing date of the 20th lies after the registration date of the 15th. The overlap is
        // present as well, but the date check comes first and hides it.
        SetDateClose(Day(20));
        dialogs.messages.clear();
        EXPECT_FALSE(dialog->ApplyChanges());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral(
                                        "Ошибка: Дата регистрации в документе меньше даты закрытия операций в базе!")});
        // Moving the closing date back to the 1st lets the save get as far as the overlap check.
        SetDateClose(Day(1));

        dialogs.messages.clear();
        EXPECT_FALSE(dialog->ApplyChanges());
        EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Номера бланков в пачке  \"555   "
                                                               "1230000000-1230000009\" пересекаются с "
                                                               "существующими в базе.")});
        TDataSet *rows = dialog->ListController().Dataset();
        // The colliding pack was entered last. Only its start changes; the count of 10 stays,
        // giving 1250000000 to 1250000009.
        rows->Last();
        rows->Edit();
        rows->FieldByName(QStringLiteral("StartNum"))->SetAsString(QStringLiteral("125"));
        rows->Post();
        dialogs.messages.clear();
        // The button is used instead of ApplyChanges so that the dialog also closes and returns
        // erSaved, which is checked after Run.
        dialog->OkButton()->click();
        EXPECT_TRUE(dialogs.messages.isEmpty()) << dialogs.messages.join('\n').toStdString();
        EXPECT_FALSE(edited->GetID().isNull());
    });
    EXPECT_EQ(result, int(erSaved));
    session->Commit();
    // The packs are loaded again by their creating document, so the checks below read what was
    // stored and not the dialog's objects.
    auto stored = MakeOwned(TPDList::CreateByFilter<TpdBSOObjList>(
        session, QStringLiteral("doc_create_id = ") + IDToStr(doc->GetID()), &TpdBSOObj::Class()));
    // Sorting fixes the order for the comparison, as the query itself asks for none.
    stored->Sort(QStringLiteral("StartNum"));
    QStringList ranges;
    for (int i = 0; i < stored->GetCount(); ++i) {
        TpdBSOObj *pack = stored->Item(i);
        ranges << BsoNumberText(pack->StartNum()) + QLatin1Char('-') + BsoNumberText(pack->EndNum());
        EXPECT_EQ(pack->OrgID(), ownOrg->GetID()) << "a receipt from an organisation stores the own one";
        // Department, MOL and receipt date were set only in the head; the save copies them onto
        // each pack.
        EXPECT_EQ(pack->PdrID(), store);
        EXPECT_EQ(pack->MolID(), keeper);
        EXPECT_EQ(pack->DatIn(), Day(15));
    }
    EXPECT_EQ(ranges, (QStringList{"1240000000-1240000004", "1250000000-1250000009"}));
}

TEST_F(BsoInForms, TheInvoiceNamesSenderAndReceiverByKindAndListsTheDocumentsPacks)
{
    TpdBSODocIn *receipt = Receive(1000, 1019, 20, Day(2), store, keeper);
    // A fixed number makes the expected invoice text known; the other documents are compared with
    // whatever number they were given.
    receipt->SetNumReg(17);
    receipt->Save();
    auto pack = Stored(1000, 1019);
    auto *issue = NewDoc<TpdBSODocOutPdr>(Day(3));
    // Five of the twenty blanks go to the issue and the rest forms a separate part, so the invoice
    // has something it must leave out.
    pack->SplitByCount(issue, 5, ownOrg->GetID());
    auto *toOrg = NewDoc<TpdBSODocOutOrg>(Day(4));
    toOrg->SetOrgID(supplier->GetID());
    toOrg->Save();
    // This kind has neither a sender nor a receiver on the invoice, which covers the case of
    // unanswered variables.
    auto *balance = NewDoc<TpdBSODocInLievePdr>(Day(5));
    session->Commit();

    auto form = std::make_unique<TFormRepInvoice>();
    form->SetSessions(session);
    EXPECT_TRUE(form->CheckSettings());
    EXPECT_EQ(form->GetVisiblePages(), TFormBaseReport::PageTemplateBit);
    // Points the one form at another document, rebuilds its list and collects the four head
    // variables. A dash stands for a variable the form declined to answer, which keeps that apart
    // from an empty value.
    const auto values = [&](TpdBSODoc *doc) {
        form->ReportKey = doc->GetID().toInt();
        // The list is rebuilt after the key changes; otherwise the counts checked below would
        // belong to the previous document.
        form->BuildReportList();
        QStringList texts;
        for (const char *name : {"Org1", "Org2", "Num1", "Dat1"}) {
            QVariant value;
            if (!form->GetTemplateVariable(QString::fromLatin1(name), value))
                texts << QStringLiteral("-");
            else
                texts << value.toString();
        }
        return texts;
    };
    const QString own = ownOrg->Name();
    const QString other = supplier->Name();
    // On a receipt the supplier is the sender and the own organisation the receiver. An internal
    // movement names the own organisation twice, and an issue to an organisation swaps the two
    // sides of a receipt.
    EXPECT_EQ(values(receipt), (QStringList{other, own, "17", "02.03.2024"}));
    EXPECT_EQ(form->ReportList->GetCount(), 1);
    EXPECT_EQ(values(issue), (QStringList{own, own, QString::number(issue->NumReg()), "03.03.2024"}));
    ASSERT_EQ(form->ReportList->GetCount(), 1) << "only the issued part, not the rest";
    EXPECT_EQ(static_cast<TpdBSOObjList *>(form->ReportList.get())->Item(0)->PCount(), 5);
    EXPECT_EQ(values(toOrg), (QStringList{own, other, QString::number(toOrg->NumReg()), "04.03.2024"}));
    EXPECT_EQ(values(balance), (QStringList{"-", "-", QString::number(balance->NumReg()), "05.03.2024"}));
}

TEST_F(BsoInForms, TheShippedInvoiceTemplatePrintsTheDocument)
{
    TpdBSODocIn *receipt = Receive(1000, 1019, 20, Day(2), store, keeper);
    receipt->SetNumReg(17);
    receipt->Save();
    session->Commit();
    // Both settings are shared by the whole process. They are saved here and put back by the scope
    // guard, which also runs if the test leaves early; later tests would otherwise look for
    // reports in a deleted folder.
    const bool packed = PackedMode;
    const QString folder = ReportsFolder;
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = folder;
    });
    // From disk: the shipped template and the queries the names are read by.
    QTemporaryDir reports;
    CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
    QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/TFormRepInvoice.frf"),
                reports.filePath(QStringLiteral("TFormRepInvoice.frf")));
    PackedMode = false;
    ReportsFolder = reports.path();
    QString text;
    // The second function opens the preview and blocks until it closes; the first acts on the open
    // form meanwhile.
    RunWithModal<TFormRepInvoice, bool>(
        [&](TFormRepInvoice *form) {
            // With no page the text stays empty, so the checks below fail instead of reading a
            // page that does not exist.
            if (form->Preview()->Report().PageCount() > 0)
                text = form->Preview()->Report().PageText(0);
            // Closing the form is what lets the modal call return.
            form->close();
        },
        [&] {
            ShowReportForDocument(TFormRepInvoice::Class(), session, 1, receipt->GetID().toInt(), nullptr);
            return true;
        });
    EXPECT_TRUE(text.contains(QStringLiteral("Приходно-расходная накладная № 17 от 02.03.2024"))) << text.toStdString();
    // Start, end and count come out as separate lines of the page text. The surrounding line
    // breaks keep 1000 or 20 from matching inside a longer number.
    EXPECT_TRUE(text.contains(QStringLiteral("\n1000\n1019\n20\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Отправитель: ") + supplier->Name())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Получатель: ") + ownOrg->Name())) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Всего бланков: 20"))) << text.toStdString();
}

TEST_F(BsoInForms, DocumentTypesAndReasonsLists)
{
    // Unlike the dialogs' raw revision text, the list form's text has its dollar signs and keyword
    // removed.
    const QString revision = TFormBsoDocType::GetRevision();
    EXPECT_FALSE(revision.contains(QLatin1Char('$')));
    EXPECT_FALSE(revision.contains(QStringLiteral("revision:"), Qt::CaseInsensitive));
    EXPECT_TRUE(revision.endsWith(QStringLiteral("1.1")));

    auto *types = OpenList<TFormBsoDocType>();
    EXPECT_EQ(types->windowTitle(), QStringLiteral("Типы документов БСО"));
    TGridView *grid = types->Grid();
    // Columns and bands are looked up by name, so the check does not depend on their order in the
    // grid.
    const TGridColumn sequence = grid->Column(grid->FindColumn(QStringLiteral("SequencesName")));
    EXPECT_EQ(sequence.Caption, QStringLiteral("Нумератор"));
    EXPECT_FALSE(grid->Band(grid->FindBand(QStringLiteral("Описание"))).Visible);

    for (const char *name : {"Порча", "Утеря"}) {
        auto reason = MakeOwned(New<TpdReasonWOff>());
        reason->SetName(QString::fromUtf8(name));
        reason->Save();
    }
    // The condition 1 = 0 can match no row, yet both reasons are expected: this list does not
    // apply a condition passed from outside.
    auto *reasons = OpenList<TFormBsoReasonWOff>(0, QVariant(), QStringLiteral("1 = 0"));
    EXPECT_EQ(Column(reasons, QStringLiteral("Name")), (QStringList{"Порча", "Утеря"}));
}

} // namespace
