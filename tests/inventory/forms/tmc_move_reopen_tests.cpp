// Re-opening a move takes back the receipt its close made at the target,
// unless the target already issued the received goods on.

#include "tmc_dialogs_fixture.h"

class TmcMoveReopen : public TmcDialogs
{
protected:
    // A move of kol nails from one holder's lot to another holder, its lines
    // picked in the move dialog; in work, its lines posted.
    TObjectID Move(TObjectID fromPdr, TObjectID fromMol, TObjectID toPdr, TObjectID toMol, double kol)
    {
        const TObjectID lot = LotOf(fromMol, nail);
        EXPECT_FALSE(lot.isNull());
        TFWPtr<TpdTmcDocOut> move = Made<TpdTmcDocOut>(TmcMoveProcessKod);
        Run<TFormTmcDocMoveDlg>(move.get(), emAdd, [&](TFormTmcDocMoveDlg *card) {
            TpdTmcDoc *copy = card->TmcDoc();
            copy->SetMolSrcId(fromMol);
            copy->SetPdrSrcId(fromPdr);
            copy->SetMolTgtId(toMol);
            copy->SetPdrTgtId(toPdr);
            pickers->answers = {QVariantList{Chosen(lot, nail, kol, 5)}};
            card->ListController().Behaviour().InsertRecord(false);
            card->MarkModified();
        });
        return move->GetID();
    }

    TFWPtr<TpdTmcDocOut> Load(TObjectID id)
    {
        session->ClearCaches();
        return TFWPtr<TpdTmcDocOut>(TPDObject::CreateById<TpdTmcDocOut>(session, id));
    }

    void Close(TObjectID id)
    {
        ASSERT_TRUE(Load(id)->Close()) << errors.join('\n').toStdString();
        session->Commit();
    }

    // The receiving documents made from the move, each with its status.
    QString Receipts(TObjectID move)
    {
        return Scalar(
                   QStringLiteral("select list(tmc_doc_id || ':' || process_status_id) from tmc_doc where doc_id = ") +
                   IDToStr(move))
            .toString();
    }

    int ReceiptCount(TObjectID move)
    {
        return Scalar(QStringLiteral("select count(*) from tmc_doc where doc_id = ") + IDToStr(move)).toInt();
    }

    // The holder's lots, each with its quantity and its parent lot.
    QString LotsOf(TObjectID holder)
    {
        return Scalar(QStringLiteral("select list(tmc_oborot_id || ':' || kol || ':' || coalesce(parent_id, 0)) from "
                                     "tmc_oborot where mol_id = ") +
                      IDToStr(holder))
            .toString();
    }
};

TEST_F(TmcMoveReopen, ClosingAgainAfterReopeningLeavesOneReceipt)
{
    Receipt();
    const TObjectID id = Move(store, keeper, shop, worker, 4);
    // The target's own sequence has given the move's number to a receipt
    // typed there: the move's receipt carries that number as well.
    const double number = Load(id)->Num();
    TFWPtr<TpdProcessIn> target(TpdProcessIn::CreateByKod(session, QString::fromLatin1(TmcInMoveProcessKod)));
    ASSERT_FALSE(target->SequenceName().isEmpty());
    session->SetSequenceValue(target->SequenceName(), TObjectID::fromInt(qint64(number)));
    session->Commit();
    Close(id);
    ASSERT_EQ(ReceiptCount(id), 1);
    ASSERT_DOUBLE_EQ(Stock(worker, nail), 4);

    TFWPtr<TpdTmcDocOut> move = Load(id);
    move->Open();
    session->Commit();
    EXPECT_EQ(Load(id)->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(ReceiptCount(id), 0) << "the receipt is taken back";
    EXPECT_EQ(LotsOf(worker), QString()) << "its lot is unposted";
    EXPECT_DOUBLE_EQ(Stock(keeper, nail), 6) << "the move's own lines stay posted at the source";
    EXPECT_EQ(Made(TmcInMoveProcessKod)->Num(), number + 1)
        << "the receipt's number was the move's: the target's sequence keeps its own";

    Close(id);
    EXPECT_EQ(ReceiptCount(id), 1) << "a second close makes one receipt, not a second one";
    EXPECT_DOUBLE_EQ(Stock(worker, nail), 4) << "the target's stock does not double";
    EXPECT_DOUBLE_EQ(Stock(keeper, nail), 6);

    // Round after round the target holds what the move moved.
    Load(id)->Open();
    session->Commit();
    Close(id);
    EXPECT_EQ(ReceiptCount(id), 1);
    EXPECT_DOUBLE_EQ(Stock(worker, nail), 4);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(TmcMoveReopen, AReceiptWhoseGoodsTheTargetUsedRefusesTheReopening)
{
    Receipt();
    const TObjectID id = Move(store, keeper, shop, worker, 4);
    Close(id);
    // The worker hands two of the received nails back: the receipt's lot is
    // used at the target.
    Move(shop, worker, store, keeper, 2);
    const QString lots = LotsOf(worker);
    const QString receipts = Receipts(id);
    ASSERT_EQ(ReceiptCount(id), 1);
    ASSERT_DOUBLE_EQ(Stock(worker, nail), 2);

    TFWPtr<TpdTmcDocOut> move = Load(id);
    const QString refusal = RefusalOf([&] { move->Open(); });
    EXPECT_EQ(refusal, QStringLiteral("По линии Товар Гвоздь") +
                           QStringLiteral(" прихода от перемещения существуют обороты у получателя. Возобновить работу "
                                          "с документом невозможно"))
        << refusal.toStdString();
    // Even a caller that commits afterwards finds everything as it was.
    session->Commit();
    EXPECT_NE(Load(id)->ProcessStatusID(), FlowStatus::InWork) << "the move stays closed";
    EXPECT_EQ(Receipts(id), receipts) << "its receipt stays, closed";
    EXPECT_EQ(LotsOf(worker), lots);
    EXPECT_DOUBLE_EQ(Stock(worker, nail), 2);
}

TEST_F(TmcMoveReopen, AReceiptPostedToTheEntriesRefusesTheReopening)
{
    Receipt();
    const TObjectID id = Move(store, keeper, shop, worker, 4);
    Close(id);
    const TObjectID receiptID =
        IDFromValue(Scalar(QStringLiteral("select tmc_doc_id from tmc_doc where doc_id = ") + IDToStr(id)));
    TFWPtr<TpdTmcDoc> receipt(TPDObject::CreateById<TpdTmcDoc>(session, receiptID));
    receipt->SetProcessStatusID(FlowStatus::Posted);
    receipt->Save();
    session->Commit();
    const QString lots = LotsOf(worker);

    TFWPtr<TpdTmcDocOut> move = Load(id);
    const QString refusal = RefusalOf([&] { move->Open(); });
    EXPECT_EQ(refusal, QStringLiteral("Приход от перемещения проведен. Возобновить работу с документом невозможно"))
        << refusal.toStdString();
    session->Commit();
    EXPECT_NE(Load(id)->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(Receipts(id), IDToStr(receiptID) + QStringLiteral(":6"));
    EXPECT_EQ(LotsOf(worker), lots);
    EXPECT_DOUBLE_EQ(Stock(worker, nail), 4);
}
