// Payment documents on Firebird: every class stored and read back in
// another session, the table matching the mappers' declarations, the sum and
// VAT rules, the fixed texts, the currency order's own rules, copying,
// deleting and re-opening against the money document made from an order.

#include "bank_fixture.h"

#include "fw_errors.h"
#include "moneydoc/fin_money_doc.h"
#include "sql/sql_object.h"
#include "txt/fw_pd_txt.h"

#include <QMetaProperty>

namespace {

// Snapshot turns an object into comparable texts, while the other helpers make and look up the
// contracts and money documents that the orders refer to. The helpers save without committing, so
// a test that reads from another session has to commit first.
class BankPdDoc : public BankTest
{
protected:
    // The stored properties (the writable ones) as texts.
    static QVariantMap Snapshot(TPDObject *object, bool bookkeeping = true)
    {
        // The map is keyed by property name, so two snapshots are equal only if both the set of
        // writable properties and their texts agree. A property added to a class later is compared
        // without a change here.
        QVariantMap values;
        const QMetaObject *meta = object->metaObject();
        for (int i = 0; i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            const QString name = QString::fromLatin1(property.name());
            // Read-only properties are left out. With bookkeeping off, Owner and ChangeTime go
            // too, for rows that do not store them.
            if (!property.isWritable() ||
                (!bookkeeping && (name == QLatin1String("Owner") || name == QLatin1String("ChangeTime"))))
                continue;
            const QVariant value = property.readOnGadget(object);
            // Ids and times are turned into text by their own functions: QVariant::toString gives
            // an empty text for a custom type without a registered converter, and two empty texts
            // would hide a difference.
            if (value.metaType() == QMetaType::fromType<TObjectID>())
                values.insert(name, IDToStr(value.value<TObjectID>()));
            else if (name == QLatin1String("ChangeTime"))
                // Texts to the second of two stamps a few milliseconds apart
                // can fall on either side of a second's boundary: the stamps
                // are compared apart, within a second.
                values.insert(name, QString());
            else if (value.metaType() == QMetaType::fromType<TDateTime>())
                values.insert(name, DateTimeToStr(value.value<TDateTime>()));
            else
                values.insert(name, value.toString());
        }
        return values;
    }

    // Makes a main contract, or an appendix when a parent is given. The parent is set before
    // InitNew so that InitNew already sees it; the organisation is set here for a main contract
    // alone.
    TObjectID Contract(const QString &number, TDateTime dat, const QString &name, TObjectID parent = TObjectID())
    {
        auto contract = MakeOwned(New<TpdContract>());
        if (!parent.isNull())
            contract->SetParentId(parent);
        contract->InitNew();
        if (parent.isNull())
            contract->SetOrgKontrID(orgBy);
        contract->SetNumContract(number);
        contract->SetName(name);
        contract->SetDat(dat);
        contract->Save();
        return contract->GetID();
    }

    // A stored bank money document in the status.
    TObjectID MoneyDoc(TObjectID status)
    {
        // The status is the point of this helper: re-opening an order deletes an Imported money
        // document and refuses over a Posted one.
        auto money = MakeOwned(New<TpdFinMoneyDoc2Bank>());
        money->SetTypeOpl(1);
        money->SetDat(Day(2026, 3, 12));
        money->SetCurrencyId(BYN);
        money->SetProcessStatusID(status);
        money->Save();
        return money->GetID();
    }

    // Counts the row by SQL instead of loading an object, so the answer comes from the table.
    bool MoneyDocExists(TObjectID id)
    {
        return Scalar(QStringLiteral("select count(*) from fin_money_doc where money_doc_id = %1").arg(IDToStr(id)))
                   .toInt() == 1;
    }
};

} // namespace

TEST_F(BankPdDoc, TheTablesMatchTheMappersDeclarations)
{
    // Firebird shows other transactions only what is committed, so pending work is ended before
    // the new sessions look at the tables.
    session->Commit();
    for (const TPDClass *pdClass : {&TpdBankPdDoc::Class(), &TpdBankPdDocCur::Class(), &TpdBankPdDocPT::Class(),
                                    &TpdBankPdDocCurDetails::Class(), &TpdBankDocAndFinContract::Class()}) {
        // Each class gets a session of its own, freed before the next one is opened.
        TSDSession *fresh = OpenSession(QStringLiteral("ANNA"));
        auto *mapper = static_cast<TSQLObjectBase *>(fresh->GetDMObjectForClass(pdClass));
        QStringList ddl, info;
        mapper->SyncStructure(&ddl, &info);
        // SyncStructure puts the statements needed to bring the table in line into ddl; an empty
        // list means that the table and the declaration agree. The info texts are not tested.
        EXPECT_EQ(ddl, QStringList()) << pdClass->ClassName().toStdString();
        fresh->Free();
    }
    // The captions are compared letter by letter: the two orders are spelled with ё, the request
    // below with е.
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBankPdDoc")), QStringLiteral("Платёжное поручение"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBankPdDocCur")), QStringLiteral("Платёжное поручение валютное"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBankPdDocPT")), QStringLiteral("Платежное требование"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBankPdDocCurDetails")),
              QStringLiteral("Доп. параметры вал. платежки"));
}

// The fields get values that differ from the defaults, mostly from each other as well, so a field
// that is not stored or is mapped to another's column shows up in the snapshots.
TEST_F(BankPdDoc, EveryClassIsStoredAndReadBackInAnotherSession)
{
    auto order = CurrencyOrder(TpdBankPdDocCur::TypeSaleFree, 1);
    order->SetResField(QStringLiteral("R"));
    order->SetVidPlat(3);
    order->SetOrgCurrentId(orgBy);
    order->SetMolId(mol);
    order->SetMolCurId(mol);
    order->SetDatWork(QStringLiteral("dw"));
    order->SetTermPlat(Day(2026, 3, 20));
    order->SetNaznPlat(QStringLiteral("NP"));
    order->SetVidOp(QStringLiteral("01"));
    order->SetTypeAkcept(2);
    order->SetKodPlatech(QStringLiteral("KP"));
    order->SetKodTovara(QStringLiteral("KT"));
    order->SetDatNumDoc(QStringLiteral("dnd"));
    order->SetDatNumRas(QStringLiteral("dnr"));
    order->SetDatVruch(Day(2026, 3, 13));
    order->SetInfoText(QStringLiteral("№ 1 от 01.03.2026"));
    order->SetKodGo(QStringLiteral("go"));
    order->SetGoName(QStringLiteral("Грузоотправитель"));
    order->SetKodGp(QStringLiteral("gp"));
    order->SetGpName(QStringLiteral("Грузополучатель"));
    order->SetDatOtgr(Day(2026, 3, 14));
    order->SetSpOtpr(QStringLiteral("авто"));
    // The register row goes in before the order points to it.
    Direct(QStringLiteral("insert into bank_reestr (bank_reestr_id, num) values (5, 1)"));
    order->SetBankReestrID(TObjectID::fromInt(5));
    order->SetPrNeotl(QStringLiteral("T"));
    order->SetDogovor(QStringLiteral("Д-1"));
    order->SetPercentNds(20);
    // No money document 77 is made in this test; the id is only stored and read back.
    order->SetDocID(TObjectID::fromInt(77));
    order->SetFoundation(QStringLiteral("Счёт"));
    order->SetInfo5(QStringLiteral("i5"));
    order->SetInfo7(QStringLiteral("i7"));
    // A null id has to survive the round trip as well.
    order->SetBaseNsiRgCodeID(TObjectID());
    AddPassport(order.get(), QStringLiteral("PS-1"), Day(2026, 1, 1), 10);
    AddPassport(order.get(), QStringLiteral("PS-2"), Day(2026, 1, 2), 20);
    // The order is saved first and its passport lines by a call of their own, since they carry the
    // order's id as PdDocId.
    order->Save();
    order->DetailList()->SaveAll();
    auto link = MakeOwned(New<TpdBankDocAndFinContract>());
    link->SetPdDocId(order->GetID());
    link->SetContractId(Contract(QStringLiteral("12"), Day(2021, 2, 1), QStringLiteral("Поставка")));
    link->SetPercentNds(20);
    link->SetPsumCur(120);
    link->Save();
    auto request = MakeOwned(New<TpdBankPdDocPT>());
    request->SetNum(QStringLiteral("3"));
    request->SetProcessStatusID(FlowStatus::Closed);
    request->SetTypeAkcept(1);
    request->SetCurrencyId(BYN);
    request->SetSumma(50);
    request->Save();
    // Without this commit the other session would find none of the rows.
    session->Commit();

    // The inner block destroys everything loaded through the second session before that session is
    // freed.
    TSDSession *other = OpenSession(QStringLiteral("ANNA"));
    {
        auto loaded = MakeOwned(TPDObject::CreateById<TpdBankPdDocCur>(other, order->GetID()));
        EXPECT_EQ(Snapshot(loaded.get()), Snapshot(order.get()));
        // TDateTime counts in days, so 1.0 / 86400 is one second. Snapshot leaves the stamp's text
        // empty, which makes this the only check of its value.
        EXPECT_NEAR(loaded->GetChangeTime().value(), order->GetChangeTime().value(), 1.0 / 86400);
        // An ASSERT, because the loop below takes items 0 and 1 and must not run on a shorter
        // list.
        ASSERT_EQ(loaded->DetailList()->GetCount(), 2);
        for (int i = 0; i < 2; ++i) {
            // A passport line keeps no owner and change time.
            EXPECT_EQ(Snapshot(loaded->DetailList()->GetItem(i), false),
                      Snapshot(order->DetailList()->GetItem(i), false));
            EXPECT_EQ(loaded->DetailList()->GetItem(i)->PdDocId(), order->GetID());
        }
        // The plain class maps neither the reserve text nor the dispatch kind.
        auto plain = MakeOwned(TPDObject::CreateById<TpdBankPdDoc>(other, order->GetID()));
        // The same row read through the base class: the stored "R" and 3 come back as an empty
        // text and 0, while the sum, mapped by both classes, is equal.
        EXPECT_EQ(plain->ResField(), QString());
        EXPECT_EQ(plain->VidPlat(), 0);
        EXPECT_EQ(plain->Summa(), order->Summa());
        auto links = MakeOwned(TpdBankDocAndFinContractList::CreateByPdDoc(other, order->GetID()));
        ASSERT_EQ(links->GetCount(), 1);
        EXPECT_EQ(Snapshot(links->GetItem(0)), Snapshot(link.get()));
        auto loadedRequest = MakeOwned(TPDObject::CreateById<TpdBankPdDocPT>(other, request->GetID()));
        EXPECT_EQ(Snapshot(loadedRequest.get()), Snapshot(request.get()));
        // Finds the order by the register id 5 set above; the request has no register and must
        // stay out.
        auto byReestr = MakeOwned(TpdBankPdDocList::CreateByReestr(other, TObjectID::fromInt(5)));
        ASSERT_EQ(byReestr->GetCount(), 1);
        EXPECT_EQ(byReestr->GetItem(0)->GetID(), order->GetID());
    }
    other->Free();
    // The status is kept in two columns that must agree. The count of 2 stands for the order and
    // the request.
    EXPECT_EQ(
        Scalar(QStringLiteral("select count(*) from bank_pd_doc where status = status_id and status = 2")).toInt(), 2);
}

TEST_F(BankPdDoc, SumAndVatIncludedInTheSum)
{
    auto order = MakeOwned(New<TpdBankPdDoc>());
    order->SetCurrencyId(BYN);
    order->SetPercentNds(18);
    // The sum is rounded to 118, and the VAT is the part contained in it: 118 * 18 / 118 = 18.
    order->SetSumma(118.004);
    EXPECT_DOUBLE_EQ(order->Summa(), 118);
    EXPECT_DOUBLE_EQ(order->Nds(), 18);
    // The rate is rounded to two places before the VAT is taken: 118 * 18.46 / 118.46 = 18.388, so
    // 18.39. The unrounded 18.456 would give 18.38.
    order->SetPercentNds(18.456);
    EXPECT_DOUBLE_EQ(order->PercentNds(), 18.46);
    EXPECT_DOUBLE_EQ(order->Nds(), 18.39);
    // A VAT entered by hand replaces the calculated one and is rounded to two places.
    order->SetNds(5.555);
    EXPECT_DOUBLE_EQ(order->Nds(), 5.56);
    // The currency goes in before the sum, as it decides the rounding: 1000.6 becomes 1001 because
    // this currency has no decimal places.
    order->SetCurrencyId(jpy);
    order->SetSumma(1000.6);
    EXPECT_DOUBLE_EQ(order->Summa(), 1001);
    order->Save();
    session->Commit();
    // A stored VAT that differs from the formula stays as it is on loading.
    Direct(QStringLiteral("update bank_pd_doc set nds = 99.99 where pd_doc_id = %1").arg(IDToStr(order->GetID())));
    session->Commit();
    auto loaded = MakeOwned(TPDObject::CreateById<TpdBankPdDoc>(session, order->GetID()));
    // The formula would give about 156 for 1001 at 18.46 percent. Loading must neither recalculate
    // the VAT nor mark the object as changed, or merely opening a document could alter it.
    EXPECT_DOUBLE_EQ(loaded->Nds(), 99.99);
    EXPECT_FALSE(loaded->GetModified());

    auto link = MakeOwned(New<TpdBankDocAndFinContract>());
    // A link rounds differently from the document: the rate stays 18.456, and the VAT goes to
    // whole units until RndTo is set. Here 118.7 * 18.456 / 118.456 = 18.49, so 18.
    link->SetPsumCur(118.7);
    link->SetPercentNds(18.456);
    EXPECT_DOUBLE_EQ(link->PercentNds(), 18.456);
    EXPECT_DOUBLE_EQ(link->PsumNds(), 18);
    // RndTo takes effect with the next calculation, which setting the sum starts: 100 * 18.456 /
    // 118.456 = 15.5805, so 15.58.
    link->SetRndTo(2);
    link->SetPsumCur(100);
    EXPECT_DOUBLE_EQ(link->PsumNds(), 15.58);
    // A VAT entered by hand is kept unrounded here, even with RndTo at 2, unlike the document's.
    link->SetPsumNds(1.23456);
    EXPECT_DOUBLE_EQ(link->PsumNds(), 1.23456);
}

TEST_F(BankPdDoc, FixedTextsAndTheirSetters)
{
    // The old entry shows that filling replaces the contents of the list instead of adding to
    // them.
    QStringList list = {QStringLiteral("old")};
    TpdBankPdDoc::FillPerevodZaShetNames(list);
    EXPECT_EQ(list.size(), 5);
    EXPECT_EQ(list.first(), QString());
    TpdBankPdDocCur::FillDocTypeNames(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("в валюте"), QStringLiteral("c продажей(своб.)"),
                                 QStringLiteral("c продажей(обяз.)"), QStringLiteral("c покупкой"),
                                 QStringLiteral("c конверсией")}));
    TpdBankPdDocCur::FillDocLangNames(list);
    EXPECT_EQ(list, QStringList({QStringLiteral("рус."), QStringLiteral("англ.")}));

    auto order = MakeOwned(New<TpdBankPdDocCur>());
    // The setters by name look the text up in the fixed list and store its position, counted from
    // 0.
    order->SetPerevodZaShetName(QStringLiteral("за счёт бенефициара"));
    EXPECT_EQ(order->PerevodZaShet(), 2);
    // An unknown text is ignored, and the position 2 set before stays.
    order->SetPerevodZaShetName(QStringLiteral("никто"));
    EXPECT_EQ(order->PerevodZaShet(), 2);
    // Case makes no difference in the lookup, for Cyrillic letters either.
    order->SetDocTypeName(QStringLiteral("C ПОКУПКОЙ"));
    EXPECT_EQ(order->DocType(), 3);
    // A Cyrillic first letter is another text.
    order->SetDocTypeName(QStringLiteral("с продажей(своб.)"));
    EXPECT_EQ(order->DocType(), 3);
    EXPECT_EQ(order->DocTypeName(), QStringLiteral("c покупкой"));
    order->SetDocLangName(QStringLiteral("АНГЛ."));
    EXPECT_EQ(order->DocLang(), 1);
    order->SetDocType(4);
    // The print kind is the document type and the language as numbers with a space between: type 4
    // and language 1 give "4 1".
    EXPECT_EQ(order->GetPrintKind(), QStringLiteral("4 1"));

    // Spaces around the number are dropped, while a number with a letter in it counts as 0 and not
    // as its leading digits.
    for (const auto &[num, value] :
         std::initializer_list<std::pair<const char *, double>>{{"12", 12}, {"12А", 0}, {"", 0}, {" 7 ", 7}}) {
        // Read as UTF-8, since the letter in "12А" is Cyrillic and would be garbled as Latin-1.
        order->SetNum(QString::fromUtf8(num));
        EXPECT_EQ(order->GetNumberValue(), value) << num;
    }
}

TEST_F(BankPdDoc, CurrencyOrderRules)
{
    auto order = MakeOwned(New<TpdBankPdDocCur>());
    EXPECT_EQ(order->DetailList()->GetCount(), 0);
    // Choosing the first conversion currency on a new order gives the rate 1; the later change to
    // EUR must not overwrite the 3.2 entered in between.
    order->SetCurrencyKonvID(USD);
    EXPECT_EQ(order->KursKonv(), 1);
    order->SetKursKonv(3.2);
    order->SetCurrencyKonvID(EUR);
    EXPECT_EQ(order->KursKonv(), 3.2);
    // Choosing the person fills the four info texts from the identity document: its kind, number,
    // issuing office and date of issue.
    order->SetMolCurId(mol);
    EXPECT_EQ(order->Info1(), QStringLiteral("Паспорт"));
    EXPECT_EQ(order->Info2(), QStringLiteral("MP1234567"));
    EXPECT_EQ(order->Info3(), QStringLiteral("Советским РУВД г. Минска"));
    EXPECT_EQ(order->Info4(), QStringLiteral("01.06.2015"));
    // The payer is the own organisation while none is named.
    EXPECT_EQ(order->OrgCurrent()->GetID(), own);
    // The fallback is worked out on reading and not written to the field, so the stored id stays
    // null.
    EXPECT_TRUE(order->OrgCurrentId().isNull());
    order->SetOrgCurrentId(orgBy);
    EXPECT_EQ(order->OrgCurrent()->GetID(), orgBy);
}

TEST_F(BankPdDoc, ContractTextsOfTheDocumentAndItsLinks)
{
    auto order = NationalOrder();
    const TObjectID main = Contract(QStringLiteral("12"), Day(2021, 2, 1), QStringLiteral("Поставка"));
    const TObjectID appendix = Contract(QStringLiteral("7"), Day(2021, 3, 5), QStringLiteral("Спецификация"), main);
    // Choosing the contract also fills Info7 with that contract's name.
    order->SetContractId(main);
    EXPECT_EQ(order->Info7(), MakeOwned(TPDObject::CreateById<TpdContract>(session, main))->ContractName());
    order->Save();
    // Contracts() lists the links and not the document's own ContractId, which is already set at
    // this point.
    EXPECT_EQ(order->Contracts(), QString());
    // A second object is asked for the texts, and only once the links are stored, so the result
    // does not hang on anything the first object may have kept from its empty answer.
    auto fresh = MakeOwned(TPDObject::CreateById<TpdBankPdDocCur>(session, order->GetID()));
    for (TObjectID contract : {main, appendix}) {
        auto link = MakeOwned(New<TpdBankDocAndFinContract>());
        link->SetPdDocId(order->GetID());
        link->SetContractId(contract);
        link->Save();
    }
    EXPECT_EQ(fresh->Contracts(), QStringLiteral("от 01.02.2021 №12;от 05.03.2021 №7"));
    auto links = MakeOwned(TpdBankDocAndFinContractList::CreateByPdDoc(session, order->GetID()));
    ASSERT_EQ(links->GetCount(), 2);
    auto *first = links->GetItem(0);
    auto *second = links->GetItem(1);
    // The link's name takes the number from Num() and not from the "12" given as NumContract, so
    // the expected text is built from Num().
    const QString mainNum = FloatToStrG(first->Contract()->Num());
    // The part before the slash is the parent's name: empty for the main contract, "Поставка" for
    // its appendix.
    EXPECT_EQ(first->ContractName(), QStringLiteral("№ %1 01.02.2021 /Поставка").arg(mainNum));
    EXPECT_EQ(second->ContractName(),
              QStringLiteral("№ %1 05.03.2021 Поставка/Спецификация").arg(FloatToStrG(second->Contract()->Num())));
    // A link without a contract gives an empty name and must not fail.
    EXPECT_EQ(MakeOwned(New<TpdBankDocAndFinContract>())->ContractName(), QString());
}

TEST_F(BankPdDoc, SavingALinkSavesItsContractAndDocumentFirst)
{
    auto order = NationalOrder();
    order->Save();
    const TObjectID contract = Contract(QStringLiteral("1"), Day(2021, 1, 1), QStringLiteral("Аренда"));
    auto link = MakeOwned(New<TpdBankDocAndFinContract>());
    link->SetPdDocId(order->GetID());
    link->SetContractId(contract);
    // Both changes are made on the objects reached through the link, and nothing but the link is
    // saved afterwards.
    link->PdDoc()->SetDescription(QStringLiteral("Изменено"));
    link->Contract()->SetName(QStringLiteral("Аренда офиса"));
    link->Save();
    session->Commit();
    // Read into new objects, because those held by the link would show the changes even if they
    // had not been stored.
    auto doc = MakeOwned(TPDObject::CreateById<TpdBankPdDoc>(session, order->GetID()));
    EXPECT_EQ(doc->Description(), QStringLiteral("Изменено"));
    EXPECT_EQ(MakeOwned(TPDObject::CreateById<TpdContract>(session, contract))->Name(), QStringLiteral("Аренда офиса"));
}

TEST_F(BankPdDoc, CopyingAndDeletingACurrencyOrder)
{
    // The constant goes in before the copying: the copy's MolId is expected to be the person it
    // names.
    SetConstStr(QStringLiteral("MOL"), IDToStr(mol));
    auto source = CurrencyOrder(TpdBankPdDocCur::TypePurchase);
    AddPassport(source.get(), QStringLiteral("PS-1"), Day(2026, 1, 1), 10);
    AddPassport(source.get(), QStringLiteral("PS-2"), Day(2026, 1, 2), 20);
    source->Save();
    source->DetailList()->SaveAll();
    auto copy = MakeOwned(New<TpdBankPdDocCur>());
    // CopyFrom also copies the passport lines into the new object's list, but they reach the table
    // only through the SaveAll below.
    copy->CopyFrom(source.get());
    EXPECT_EQ(copy->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(copy->MolId(), mol);
    EXPECT_EQ(copy->Summa(), source->Summa());
    ASSERT_EQ(copy->DetailList()->GetCount(), 2);
    EXPECT_EQ(copy->DetailList()->GetItem(1)->PsNumber(), QStringLiteral("PS-2"));
    copy->Save();
    copy->DetailList()->SaveAll();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bank_pd_doc_details"), QStringLiteral("pd_doc_id = %1").arg(IDToStr(copy->GetID()))),
              2);
    // The id is kept aside because the queries after Delete still need it.
    const TObjectID id = copy->GetID();
    copy->Delete();
    session->Commit();
    EXPECT_EQ(Rows(QStringLiteral("bank_pd_doc_details"), QStringLiteral("pd_doc_id = %1").arg(IDToStr(id))), 0);
    EXPECT_EQ(Rows(QStringLiteral("bank_pd_doc"), QStringLiteral("pd_doc_id = %1").arg(IDToStr(id))), 0);
    // Deleting the copy takes along the lines under its own id only; the source keeps both of its
    // lines.
    EXPECT_EQ(
        Rows(QStringLiteral("bank_pd_doc_details"), QStringLiteral("pd_doc_id = %1").arg(IDToStr(source->GetID()))), 2);
}

TEST_F(BankPdDoc, ReopeningDeletesAMoneyDocumentStillImported)
{
    auto order = NationalOrder();
    const TObjectID money = MoneyDoc(FlowStatus::Imported);
    order->SetDocID(money);
    order->Save();
    session->Commit();
    auto row = MakeOwned(TPDObject::CreateById<TpdBankPdDoc>(session, order->GetID()));
    // Open stores its own changes: nothing saves the row afterwards, yet the reloaded order is in
    // work and has lost its DocID.
    row->Open();
    session->Commit();
    EXPECT_FALSE(MoneyDocExists(money));
    auto reloaded = MakeOwned(TPDObject::CreateById<TpdBankPdDoc>(session, order->GetID()));
    EXPECT_TRUE(reloaded->DocID().isNull());
    EXPECT_EQ(reloaded->ProcessStatusID(), FlowStatus::InWork);
}

TEST_F(BankPdDoc, ReopeningRefusesWhenTheStatementWasAllocated)
{
    auto order = NationalOrder();
    const TObjectID money = MoneyDoc(FlowStatus::Posted);
    order->SetDocID(money);
    order->Save();
    session->Commit();
    auto row = MakeOwned(TPDObject::CreateById<TpdBankPdDoc>(session, order->GetID()));
    // The copy in hand may say otherwise: the stored document decides.
    row->SetDocID(TObjectID());
    try {
        // Reached only if Open does not throw, FAIL ends the test; the refusal itself is compared
        // to the letter, line break included.
        row->Open();
        FAIL() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Возобновить работу невозможно.\r\n Произведена разноска выписки."));
    }
    // The commit follows the refusal on purpose: anything Open had changed before refusing would
    // become permanent and show in the checks below.
    session->Commit();
    EXPECT_TRUE(MoneyDocExists(money));
    auto reloaded = MakeOwned(TPDObject::CreateById<TpdBankPdDoc>(session, order->GetID()));
    EXPECT_EQ(reloaded->DocID(), money);
    EXPECT_EQ(reloaded->ProcessStatusID(), FlowStatus::Closed);
}

TEST_F(BankPdDoc, ARequestInARegisterIsNotReopened)
{
    auto request = MakeOwned(New<TpdBankPdDocPT>());
    request->SetProcessStatusID(FlowStatus::Closed);
    request->SetCurrencyId(BYN);
    // The money document is still Imported, so it would not stand in the way itself; the register
    // alone causes the refusal.
    const TObjectID money = MoneyDoc(FlowStatus::Imported);
    request->SetDocID(money);
    Direct(QStringLiteral("insert into bank_reestr (bank_reestr_id, num) values (3, 1)"));
    request->SetBankReestrID(TObjectID::fromInt(3));
    request->Save();
    session->Commit();
    try {
        request->Open();
        FAIL() << "no refusal";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Возобновление работы невозможно. Платежное требование включено в реестр!"));
    }
    EXPECT_TRUE(MoneyDocExists(money));
    EXPECT_EQ(request->ProcessStatusID(), FlowStatus::Closed);
    // The register is cleared on the object in hand without a Save, and that is enough for Open to
    // go through. The usual rule then applies and the Imported money document is deleted.
    request->SetBankReestrID(TObjectID());
    request->Open();
    session->Commit();
    EXPECT_FALSE(MoneyDocExists(money));
    EXPECT_EQ(request->ProcessStatusID(), FlowStatus::InWork);
}

TEST_F(BankPdDoc, WorkPeriodCondition)
{
    SetDateWPeriod(Day(2026, 1, 1), Day(2026, 3, 31));
    const QString where = TpdBankPdDocList::GetWorkPeriodWhere(session, QStringLiteral("dat"));
    // The ending is compared with its spaces, two of them after "and", so a change of spacing in
    // the condition fails here too.
    EXPECT_TRUE(where.endsWith(QStringLiteral(" and  0=0 "))) << where.toStdString();
    EXPECT_TRUE(where.contains(QStringLiteral("dat >="))) << where.toStdString();
}
