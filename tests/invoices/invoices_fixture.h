#pragma once

// Invoices on an embedded database with the finance tables: a received and
// an issued invoice process whose entries name the invoices' procedures, a
// task for debt control, contracts and articles of the export fixture.

#include "exports/exports_fixture.h"

#include "model/flow_books.h"
#include "invoices_module.h"
#include "invoicestore/fin_account_store.h"
#include "script/shared_data.h"

// Texts in failure messages as they read.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << text.toStdString();
}

class InvoicesTest : public ExportsTest
{
protected:
    struct Entry
    {
        int kind;
        const char *proc;
    };

    void RegisterModules() override
    {
        ExportsTest::RegisterModules();
        RegisterInvoicesModule();
    }

    void SetUp() override
    {
        ExportsTest::SetUp();
        auto taskObject = MakeOwned(New<TpdTask>());
        taskObject->SetKod(QStringLiteral("12"));
        taskObject->SetName(QStringLiteral("Счета"));
        taskObject->Save();
        task = taskObject->GetID();
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });
    }

    void TearDown() override
    {
        SetTrayHintHandler(nullptr);
        ExportsTest::TearDown();
    }

    // A process of the class with a task and the entries, in order.
    TObjectID InvoiceProcess(const char *pdsClass, std::initializer_list<Entry> entries, bool withTask = true)
    {
        auto *process = NewProcess(QStringLiteral("SF") + QString::number(++processes), 0,
                                   QString::fromLatin1(pdsClass), QString());
        if (withTask)
            process->SetTaskID(task);
        for (const Entry &entry : entries)
            AddEntry(process, entry.kind, QString::fromLatin1(entry.proc));
        process->Save();
        return Saved(process);
    }

    // An invoice of the class in the process, dated 10.03.2026 and registered
    // on 12.03.2026, between the counterparty and the own organisation.
    template<class T>
    TFWPtr<T> Invoice(TObjectID process, TObjectID contract = TObjectID(), TObjectID currency = BYN)
    {
        TFWPtr<T> account = MakeOwned(New<T>());
        account->SetFlowProcessInID(process);
        account->SetProcessStatusID(FlowStatus::InWork);
        account->SetCurrencyId(currency);
        account->SetDat(Day(2026, 3, 10));
        account->SetDatWire(Day(2026, 3, 12));
        const bool issued = T::Class().InheritsFrom(TpdFinAccountSale::Class());
        account->SetOrgFromId(issued ? own : counterparty);
        account->SetOrgToId(issued ? counterparty : own);
        account->SetContractId(contract);
        account->SetNumReg(QStringLiteral("15"));
        account->SetRem(QStringLiteral("Поставка"));
        return account;
    }

    // A line of the invoice with quantity, price and VAT rate; a reverse
    // line is entered as its sum with VAT.
    static TpdFinAccountLine *AddLine(TpdFinAccount *account, double kol, double price, double rate,
                                      TObjectID article = TObjectID())
    {
        auto *line = static_cast<TpdFinAccountLine *>(account->GetLines()->Append());
        line->SetFinArticleID(article);
        line->SetKol(kol);
        line->SetPriceInCur(price);
        line->SetRateNds(rate);
        if (dynamic_cast<TpdFinAccountByLine *>(line))
            line->SetSumWithNDSInCur(kol * price * (100 + rate) / 100);
        return line;
    }

    double ContractSum(TObjectID contract) { return Contract(contract)->PSumAccount(); }

    // "type_dk:psum_account:contract:org:num_doc" of a debt record; empty when there is none.
    QString Record(TObjectID id)
    {
        if (id.isNull())
            return QString();
        return Value(QStringLiteral("select type_dk || ':' || cast(psum_account as integer) || ':' || "
                                    "coalesce(contract_id, 0) || ':' || org_id || ':' || num_doc from money_control "
                                    "where money_control_id = ") +
                     IDToStr(id))
            .toString();
    }

    int Records() { return Value(QStringLiteral("select count(*) from money_control")).toInt(); }

    TObjectID task;
    QStringList hints;
    int processes = 0;
};
