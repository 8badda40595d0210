/*
 * Builds the accounts, dictionary values, process and entries that an exchange-difference
 * calculation needs, and offers helpers that create a document and read back what was stored.
 * SetUp works from the referenced objects to those that refer to them, because links are made by
 * id. NewDoc relies on the process and the cash account made there. Lines and EntriesOf commit
 * first and then load from the database, turning rows into short text that a test can compare in
 * one expectation.
 */
#pragma once

// An exchange-difference document over cash account 52 (dictionary
// "Контрагенты" in position 1, exchange differences to 91.1 and 91.2) with
// three euro entries of three values, two of them linked to successors.

#include "entries_fixture.h"

#include "exchange/wire_kurs_razn.h"
#include "entries_schema.h"
#include "model/flow_process.h"
#include "processes/fin_process.h"
#include "script/shared_data.h"

#include <map>

// The tests share these objects through plain pointers that SetUp fills anew; this class does not
// release them itself.
class WireKursRazn : public EntriesTest
{
protected:
    void SetUp() override
    {
        EntriesTest::SetUp();
        partners = NewWire(QStringLiteral("Контрагенты"));
        // The successor is created before the value it replaces, because the link below needs its
        // id.
        alpha2 = NewWire(QStringLiteral("Альфа новая"), QString(), partners->GetID());
        alpha = NewWire(QStringLiteral("Альфа"), QString(), partners->GetID());
        alpha->SetLinkID(alpha2->GetID());
        alpha->Save();
        beta = NewWire(QStringLiteral("Бета"), QString(), partners->GetID());
        other = NewWire(QStringLiteral("Прочие"));
        // This value belongs to a dictionary other than the one account 52 uses in position 1, yet
        // it links to the same successor as "Альфа".
        gamma = NewWire(QStringLiteral("Гамма"), QString(), other->GetID());
        gamma->SetLinkID(alpha2->GetID());
        gamma->Save();
        cash = NewAccount<TpdWireBalanceArticle>(QStringLiteral("52"));
        cash->SetAn1ID(partners->GetID());
        cash->SetKRDebetAcc(QStringLiteral("91.1"));
        cash->SetKRKreditAcc(QStringLiteral("91.2"));
        cash->Save();
        gain = NewAccount<TpdWireBalanceArticle>(QStringLiteral("91.1"));
        loss = NewAccount<TpdWireBalanceArticle>(QStringLiteral("91.2"));
        debtors = NewAccount<TpdWireBalanceArticle>(QStringLiteral("60"));
        // The process names the document class. Only its id is kept, for NewDoc to assign and for
        // EntriesOf to select by.
        auto *p = New<TpdFinProcessIn>();
        p->SetKod(QStringLiteral("KR"));
        p->SetName(QStringLiteral("Курсовая разница"));
        p->SetPDSClass(QStringLiteral("TpdWireKursRaznDoc"));
        p->Save();
        process = p->GetID();
        // Accounts and values are committed before the entries that refer to them are inserted.
        session->Commit();
        // Account 52 is debited with 100 for "Альфа" and 10 for "Гамма", and credited with 50 for
        // "Бета". The value therefore stands in the debit position in the first and third entry
        // and in the credit position in the second.
        Insert({cash->GetID(), debtors->GetID(), 100, "2026-03-05", TObjectID(), alpha->GetID()});
        Insert({debtors->GetID(), cash->GetID(), 50, "2026-03-06", TObjectID(), TObjectID(), beta->GetID()});
        Insert({cash->GetID(), debtors->GetID(), 10, "2026-03-07", TObjectID(), gamma->GetID()});
        // Hints are collected only from here on. The handler captures the fixture, so TearDown has
        // to remove it.
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });
    }

    void TearDown() override
    {
        SetTrayHintHandler(nullptr);
        EntriesTest::TearDown();
    }

    // Returns a saved and committed document holding account 52 and the euro. The number is 7 on
    // each call, so two documents made in one test share it.
    TFWPtr<TpdWireKursRaznDoc> NewDoc(TObjectID dictionary = TObjectID())
    {
        auto doc = MakeOwned(New<TpdWireKursRaznDoc>());
        doc->SetDat(Day(2026, 3, 10));
        doc->SetDatAccount(Day(2026, 3, 10));
        doc->SetNum(7);
        doc->SetFlowProcessInID(process);
        doc->SetWireNsiId(dictionary);
        static_cast<TpdFinKursRaznDocAccount *>(doc->GetAccountList()->Append())->SetBalanceArticleId(cash->GetID());
        static_cast<TpdFinKursRaznDocCurr *>(doc->GetCurrList()->Append())->SetCurrencyId(eur);
        doc->Save();
        session->Commit();
        return doc;
    }

    // The stored lines by analytic: "prev/new/difference sr ob".
    std::map<QString, QString> Lines(TObjectID doc)
    {
        session->Commit();
        TFWPtr<TpdWireKursRaznDoc> read(TPDObject::CreateById<TpdWireKursRaznDoc>(session, doc));
        std::map<QString, QString> lines;
        for (int i = 0; i < read->GetLines()->GetCount(); ++i) {
            auto *line = static_cast<TpdWireKursRaznLine *>(read->GetLines()->GetItem(i));
            // The key is the name of the first analytic, empty when there is none, so a later line
            // with the same name replaces an earlier one. Sums use the default number format,
            // which drops trailing zeros: 312.50 reads "312.5".
            lines[line->An1() ? line->An1()->Name() : QString()] = QStringLiteral("%1/%2/%3 %4 %5")
                                                                       .arg(line->PsumNdePrev())
                                                                       .arg(line->PsumNdeNew())
                                                                       .arg(line->PsumNdeKursRazn())
                                                                       .arg(line->BalArtSrName(), line->BalArtObName());
        }
        return lines;
    }

    // The document's entries: "dt-kt cur nde ad1>ak1 overview".
    QStringList EntriesOf(TpdWireKursRaznDoc *doc)
    {
        session->Commit();
        TFWPtr<TpdWireList> list(TpdWireList::CreateByDocId(session, doc->GetID(), process));
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdWire *w = list->Item(i);
            // A missing analytic prints as a dash, and its name is asked for only when the id is
            // set. The names and the overview are inserted in one call, so a percent sign in them
            // is not taken for a placeholder.
            rows << QStringLiteral("%1-%2 %3 %4 %5>%6 %7")
                        .arg(w->Dt()->Kod(), w->Kt()->Kod())
                        .arg(w->PsummCurr())
                        .arg(w->PSumNde())
                        .arg(w->ad1().isNull() ? QStringLiteral("-") : w->AnD1()->Name(),
                             w->ak1().isNull() ? QStringLiteral("-") : w->AnK1()->Name(), w->Overview());
        }
        // Sorted, so expectations do not depend on the order in which the entries were made.
        rows.sort();
        return rows;
    }

    TpdWireNsi *partners, *alpha, *alpha2, *beta, *other, *gamma;
    TpdWireBalanceArticle *cash, *gain, *loss, *debtors;
    TObjectID process;
    // Hints shown during a test, each as "title: text", in the order they came.
    QStringList hints;
};
