/*
 * A receipt is built by NewDoc, which saves the bare document, then AddPack, ApplyToPacks and a
 * second save. Stored and Parts read the packs back from the database, so a test compares what was
 * written and not the objects it built. The documents stay in docs, whose size also supplies the
 * next registration number. The type and the two organisations made in SetUp are shared by these
 * helpers.
 */
#pragma once

// Packs and documents of the first generation on a new database: a blank
// type, the own organisation, and receipts and issues made as the dialogs
// make them.

#include "bso_fixture.h"

#include "docs/bso_doc.h"
#include "packs/bso_obj.h"

class BsoPackTest : public BsoTest
{
protected:
    void SetUp() override
    {
        BsoTest::SetUp();
        type.reset(NewType(42, QStringLiteral("MCO"), QStringLiteral("555")));
        ownOrg.reset(NewOrg(QStringLiteral("Своя"), QStringLiteral("OWN")));
        supplier.reset(NewOrg(QStringLiteral("Поставщик"), QStringLiteral("SUP")));
    }
    void TearDown() override
    {
        // Everything made on the session is released before the base TearDown, the documents ahead
        // of the type and organisations they refer to.
        docs.clear();
        type.reset();
        ownOrg.reset();
        supplier.reset();
        BsoTest::TearDown();
    }

    // Without a month the day falls in March 2024, so Day(15) is 15 March.
    static TDateTime Day(int day, int month = 3) { return TDateTime::fromDate(QDate(2024, month, day)); }

    template<class D>
    D *NewDoc(TDateTime date, TObjectID status = FlowStatus::Closed)
    {
        auto *doc = New<D>();
        docs.emplace_back(doc);
        // Taken after the document has joined docs, so the first one gets number 1.
        doc->SetNumReg(int(docs.size()));
        doc->SetDatReg(date);
        doc->SetProcessStatusID(status);
        doc->Save();
        return doc;
    }

    // A receipt of one pack start .. end costing sum at rate 1, to the holder.
    TpdBSODocIn *Receive(double start, double end, double sum, TDateTime date, TObjectID pdr = TObjectID(),
                         TObjectID mol = TObjectID(), TObjectID status = FlowStatus::Closed)
    {
        auto *doc = NewDoc<TpdBSODocInOrg>(date, status);
        doc->SetOrgID(supplier->GetID());
        doc->SetPdrTgtID(pdr);
        doc->SetMolTgtID(mol);
        AddPack(doc, start, end, sum);
        // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed apply is reported and the receipt is still saved and returned.
        EXPECT_TRUE(doc->ApplyToPacks(ownOrg->GetID()));
        doc->Save();
        return doc;
    }

    TpdBSOObj *AddPack(TpdBSODocIn *doc, double start, double end, double sum)
    {
        auto *pack = static_cast<TpdBSOObj *>(doc->VisibleObjects()->Append());
        pack->SetBSOTypeID(type->GetID());
        pack->SetStartNum(start);
        pack->SetEndNum(end);
        pack->SetKurs(1);
        pack->SetPSumCur(sum);
        return pack;
    }

    // The stored pack with its numbers.
    TFWPtr<TpdBSOObj> Stored(double start, double end, TObjectID parent = TObjectID())
    {
        // For 100 and 199 this gives "start_num = 100 and end_num = 199". The parent narrows the
        // search only when one is given, which tells a part from another pack with the same
        // numbers.
        const QString condition =
            QStringLiteral("start_num = %1 and end_num = %2").arg(BsoNumberText(start), BsoNumberText(end)) +
            (parent.isNull() ? QString() : QStringLiteral(" and parent_id = ") + IDToStr(parent));
        auto found = MakeOwned(TPDList::CreateByFilter<TpdBSOObjList>(session, condition, &TpdBSOObj::Class()));
        // No match and several matches both give null, so a caller that gets a pack knows it is
        // the only one.
        if (found->GetCount() != 1)
            return nullptr;
        // Loaded again as an object of its own, because the list and its items go away when the
        // function returns.
        auto pack = MakeOwned(New<TpdBSOObj>());
        pack->Load(found->Item(0)->GetID());
        return pack;
    }

    // "start-end" of the parts of a pack, by start.
    QStringList Parts(TpdBSOObj *pack)
    {
        // Reads only the packs whose parent is this one; the order by start makes the result fit
        // for comparing as a list.
        auto list = MakeOwned(TpdBSOObjList::CreateByParent(session, pack));
        list->Sort(QStringLiteral("StartNum"));
        QStringList parts;
        for (int i = 0; i < list->GetCount(); ++i)
            parts << BsoNumberText(list->Item(i)->StartNum()) + QLatin1Char('-') +
                         BsoNumberText(list->Item(i)->EndNum());
        return parts;
    }

    TFWPtr<TpdBSOType> type;
    TFWPtr<TpdOrg> ownOrg;
    TFWPtr<TpdOrg> supplier;
    std::vector<TFWPtr<TpdBSODoc>> docs;
    const TObjectID pdr = TObjectID::fromInt(7001);
    const TObjectID mol = TObjectID::fromInt(7002);
};
