// The document dialogs' head and line details offscreen: names typed into
// the holders' and the organisation's fields, the document's analytics
// giving new lines their article, the lines' analytics column, the lines'
// payment entered on a closed receipt, and a line's price read back.

#include "tmc_dialogs_fixture.h"

#include "articles/fin_article.h"
#include "orgs/fin_analytics.h"
#include "staff/ref_people.h"

namespace {

// Works the head and line fields of the receipt and move dialogs the way a user would, with
// prepared answers for the pickers and questions, then checks the document's copy in the dialog or
// what was saved.
class TmcDialogHead : public TmcDialogs
{
protected:
    // An analytics whose article is "Материалы".
    std::pair<TObjectID, TObjectID> NewAnalytics()
    {
        // The article is saved first, because the analytics stores its identifier. The pair
        // returned is analytics, then article; both have the same type, so the compiler won't
        // notice a swap.
        auto article = MakeOwned(TFWObject::Create<TpdArticle>(session));
        article->SetName(QStringLiteral("Материалы"));
        article->SetShortName(QStringLiteral("Мат"));
        article->Save();
        auto analytics = MakeOwned(TFWObject::Create<TpdFinAnalytics>(session));
        analytics->SetName(QStringLiteral("Цех 1"));
        analytics->SetFinArticleID(article->GetID());
        analytics->Save();
        session->Commit();
        return {analytics->GetID(), article->GetID()};
    }

    // A person called name working in the department.
    TObjectID NamedMol(const QString &name, TObjectID pdr)
    {
        // Each call makes a new person, so two calls with one name give two namesakes who differ
        // only by department.
        auto person = MakeOwned(TFWObject::Create<TpdPeople>(session));
        person->SetName(name);
        person->Save();
        auto mol = MakeOwned(TFWObject::Create<TpdMol>(session));
        mol->SetPeopleID(person->GetID());
        mol->SetPdrID(pdr);
        mol->Save();
        session->Commit();
        return mol->GetID();
    }

    // The lookup runs when the field is left. Offscreen no focus moves, so the exit handler is
    // called directly after the text is set.
    static void Type(TqrbDBButtonEdit *edit, const QString &text)
    {
        edit->setText(text);
        edit->OnExit()(edit);
    }

    // A negative result means that the dialog has no such column.
    static int ColumnOf(TFormTmcDocInDlg *card, const char *field)
    {
        return card->Grid()->FindColumn(QString::fromLatin1(field));
    }
};

} // namespace

TEST_F(TmcDialogHead, TypedNamesAreLookedUpOnTheirSide)
{
    // The namesake in the store is there to be the wrong answer: a lookup by name alone could pick
    // him.
    NamedMol(QStringLiteral("Петров"), store);
    const TObjectID shopPetrov = NamedMol(QStringLiteral("Петров"), shop);
    TFWPtr<TpdTmcDocOut> move = Made<TpdTmcDocOut>(TmcMoveProcessKod);
    Run<TFormTmcDocMoveDlg>(move.get(), emAdd, [&](TFormTmcDocMoveDlg *card) {
        TpdTmcDoc *copy = card->TmcDoc();
        copy->SetMolSrcId(keeper);
        copy->SetPdrSrcId(store);
        // The department is typed before the holder, since it decides which of the two namesakes
        // the next lookup finds.
        Type(card->PdrTgtEdit(), QStringLiteral("Цех"));
        EXPECT_EQ(copy->PdrTgtId(), shop) << "the department typed on the target side";
        EXPECT_EQ(copy->PdrSrcId(), store) << "the other side stays";
        EXPECT_EQ(card->PdrTgtEdit()->text(), QStringLiteral("Цех"));
        Type(card->MolTgtEdit(), QStringLiteral("Петров"));
        EXPECT_EQ(copy->MolTgtId(), shopPetrov) << "the namesake of the target's department";
        EXPECT_EQ(card->MolTgtEdit()->text(), QStringLiteral("Петров"));
        EXPECT_EQ(copy->MolSrcId(), keeper);
        card->MarkModified();
    });
    TFWPtr<TpdTmcDoc> receipt = Made(TmcInOrgProcessKod);
    Run<TFormTmcDocInDlg>(receipt.get(), emAdd, [&](TFormTmcDocInDlg *card) {
        Type(card->OrgEdit(), QStringLiteral("Поставщик"));
        EXPECT_EQ(card->TmcDoc()->OrgId(), supplier);
        // Remembered so that the unknown name can be shown to leave the department as it was.
        const TObjectID before = card->TmcDoc()->PdrTgtId();
        // Answers No to whatever the failed lookup may ask, up to three questions.
        dialogs.answers = {mrNo, mrNo, mrNo};
        Type(card->PdrTgtEdit(), QStringLiteral("Нет такого"));
        EXPECT_EQ(card->TmcDoc()->PdrTgtId(), before) << "an unknown name changes nothing";
        // Holder and department are set directly so that the receipt can be saved when the dialog
        // is accepted.
        card->TmcDoc()->SetMolTgtId(keeper);
        card->TmcDoc()->SetPdrTgtId(store);
        card->MarkModified();
        // Whatever the unknown name reported is dropped, as it was provoked on purpose.
        errors.clear();
    });
    // Loaded anew by identifier, so the check sees what the dialog saved.
    TFWPtr<TpdTmcDoc> saved(TPDObject::CreateById<TpdTmcDoc>(session, receipt->GetID()));
    EXPECT_EQ(saved->OrgId(), supplier) << "the typed organisation is saved";
}

TEST_F(TmcDialogHead, NewLinesTakeTheArticleOfTheDocumentsAnalytics)
{
    const auto [analytics, article] = NewAnalytics();
    // Puts 10 nails into the keeper's stock, which gives the move below a lot to pick.
    Receipt();
    const TObjectID lot = LotOf(keeper, nail);
    TFWPtr<TpdTmcDoc> receipt = Made(TmcInOrgProcessKod);
    Run<TFormTmcDocInDlg>(receipt.get(), emAdd, [&](TFormTmcDocInDlg *card) {
        ASSERT_NE(card->findChild<QWidget *>(QStringLiteral("edFinAnalytics")), nullptr)
            << "the accounting group names the analytics";
        TpdTmcDoc *copy = card->TmcDoc();
        copy->SetMolTgtId(keeper);
        copy->SetPdrTgtId(store);
        // Set before the line is inserted, because a new line takes its article from the document
        // at that moment.
        copy->SetFinAnalyticsID(analytics);
        EXPECT_EQ(copy->FinAnalytics()->Name(), QStringLiteral("Цех 1"));
        card->findChild<QAction *>(QStringLiteral("aInsert1"))->trigger();
        TpdTmcDocDetail *line = card->CurrentLine();
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->FinArticleId(), article) << "the analytics' article, not the analytics";
        // The line is given an item and a quantity and posted, so the dialog can be accepted with
        // it.
        line->SetTmcId(screw);
        line->SetKol(1);
        Lines(card)->Post();
        card->MarkModified();
    });
    TFWPtr<TpdTmcDocOut> move = Made<TpdTmcDocOut>(TmcMoveProcessKod);
    Run<TFormTmcDocMoveDlg>(move.get(), emAdd, [&](TFormTmcDocMoveDlg *card) {
        TpdTmcDoc *copy = card->TmcDoc();
        copy->SetMolSrcId(keeper);
        copy->SetPdrSrcId(store);
        copy->SetMolTgtId(worker);
        copy->SetPdrTgtId(shop);
        copy->SetFinAnalyticsID(analytics);
        // One chosen lot, with a quantity of 1 at a price of 5, wrapped in an outer list as the
        // card file returns chosen lots.
        pickers->answers = {QVariantList{Chosen(lot, nail, 1, 5)}};
        card->ListController().Behaviour().InsertRecord(false);
        ASSERT_NE(card->CurrentLine(), nullptr);
        EXPECT_EQ(card->CurrentLine()->FinArticleId(), article) << "a picked lot's line too";
        card->MarkModified();
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TmcDialogHead, TheLinesAnalyticsColumnPicksOnlyWhenItIsATabStop)
{
    const auto [analytics, article] = NewAnalytics();
    Q_UNUSED(analytics);
    const TObjectID id = Receipt();
    TFWPtr<TpdTmcDoc> doc(TPDObject::CreateById<TpdTmcDoc>(session, id));
    // The receipt comes back closed. It is reopened, committed and loaded again, so the dialog
    // edits it in its open state.
    doc->Open();
    session->Commit();
    doc.reset(TPDObject::CreateById<TpdTmcDoc>(session, id));
    Run<TFormTmcDocInDlg>(doc.get(), emEdit, [&](TFormTmcDocInDlg *card) {
        const int column = ColumnOf(card, "FinArticle.ShortName");
        ASSERT_GE(column, 0);
        EXPECT_EQ(card->Grid()->Column(column).Caption, QStringLiteral("Аналитика"));
        EXPECT_FALSE(card->Grid()->Column(column).Visible) << "hidden until a user shows it";
        // This is a copy of the column's settings; a change takes effect only when UpdateColumn
        // hands it back to the grid.
        TGridColumn value = card->Grid()->Column(column);
        value.Focusable = false;
        card->Grid()->UpdateColumn(column, value);
        // Making the receipt already asked the item picker once, so the record is cleared to count
        // only the clicks below.
        pickers->asked.clear();
        pickers->answers = {IDValue(article)};
        // The prepared answer must still be there after this click, as the second click is the one
        // that uses it.
        emit card->Grid()->columnButtonClicked(column, 0);
        EXPECT_TRUE(pickers->asked.isEmpty()) << "not a tab stop: no picker";
        value.Focusable = true;
        card->Grid()->UpdateColumn(column, value);
        emit card->Grid()->columnButtonClicked(column, 0);
        ASSERT_EQ(pickers->asked.size(), 1);
        EXPECT_EQ(card->CurrentLine()->FinArticleId(), article) << errors.join('\n').toStdString();
        EXPECT_EQ(card->CurrentLine()->FinArticle()->ShortName(), QStringLiteral("Мат"));
        Lines(card)->Post();
        card->MarkModified();
    });
    // Read from the table after the dialog was accepted, which shows that the article reached the
    // stored line.
    EXPECT_EQ(Scalar(QStringLiteral("select fin_article_id from tmc_doc_detail where tmc_doc_id = %1").arg(IDToStr(id)))
                  .toString(),
              IDToStr(article));
}

TEST_F(TmcDialogHead, TheLinesPaymentIsEnteredOnAClosedReceipt)
{
    const TObjectID id = Receipt();
    TFWPtr<TpdTmcDoc> doc(TPDObject::CreateById<TpdTmcDoc>(session, id));
    // The rest of the test depends on the receipt being closed, so this is asserted before the
    // dialog opens.
    ASSERT_EQ(doc->ProcessStatusID(), FlowStatus::Closed);
    // Opened read-only, as a closed document is shown to those who may not change it.
    Run<TFormTmcDocInDlg>(
        doc.get(), emEdit,
        [&](TFormTmcDocInDlg *card) {
            const int paid = ColumnOf(card, "Opl");
            ASSERT_GE(paid, 0);
            EXPECT_EQ(card->Grid()->Column(paid).Caption, QStringLiteral("Оплачено"));
            // The dialog names the controls that stay editable when it is read-only; the grid's
            // columns must follow the same answer.
            EXPECT_TRUE(card->KeepControlEditable(QStringLiteral("Opl")));
            EXPECT_FALSE(card->KeepControlEditable(QStringLiteral("Kol")));
            EXPECT_FALSE(card->Grid()->Column(paid).ReadOnly) << "the payment stays editable";
            EXPECT_TRUE(card->Grid()->Column(ColumnOf(card, "Kol")).ReadOnly) << "the quantity does not";
            ASSERT_NE(card->CurrentLine(), nullptr);
            // The line goes through edit and post even in the read-only dialog, which is the path
            // a payment date entered in the grid takes.
            Lines(card)->Edit();
            card->CurrentLine()->SetOpl(TDateTime::fromDate(QDate(2026, 3, 20)));
            Lines(card)->Post();
            card->MarkModified();
        },
        true);
    // The inner cast drops the time of day and the outer one makes text of the date, so only the
    // day is compared.
    EXPECT_EQ(Scalar(QStringLiteral("select cast(cast(opl as date) as varchar(10)) from tmc_doc_detail where "
                                    "tmc_doc_id = %1")
                         .arg(IDToStr(id)))
                  .toString(),
              QStringLiteral("2026-03-20"));
    TFWPtr<TpdTmcDoc> move = Made(TmcMoveProcessKod);
    Run<TFormTmcDocInDlg>(move.get(), emAdd, [&](TFormTmcDocInDlg *card) {
        EXPECT_LT(ColumnOf(card, "Opl"), 0) << "only the receipt from an organisation pays its lines";
        // Closes the dialog as cancelled, so it is not accepted afterwards with a document that
        // was never filled in.
        card->done(erCancelled);
    });
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TmcDialogHead, ALinesPriceIsReadBackWithItsSum)
{
    const TObjectID id = Receipt();
    // Without this the document and its lines could come from the session's caches, and the price
    // would not be read back at all.
    session->ClearCaches();
    TFWPtr<TpdTmcDoc> doc(TPDObject::CreateById<TpdTmcDoc>(session, id));
    doc->ReloadLines();
    ASSERT_EQ(doc->GetLines()->GetCount(), 1);
    auto *line = static_cast<TpdTmcDocDetail *>(doc->GetLines()->GetItem(0));
    EXPECT_DOUBLE_EQ(line->Psum(), 50);
    // The sum of 50 over the quantity of 10 gives 5, the price entered in the dialog.
    EXPECT_DOUBLE_EQ(line->PCost(), 5) << "the price of 10 for 50";
    // The same document's lines are read once more as outgoing lines; that class must arrive at
    // the same price.
    TFWPtr<TpdTmcDocDetailList> issued(
        TpdTmcDocDetailList::CreateByDoc(session, id, true, TpdTmcDocOutDetail::Class()));
    ASSERT_EQ(issued->GetCount(), 1);
    EXPECT_DOUBLE_EQ(issued->GetItem(0)->PCost(), 5);
}
