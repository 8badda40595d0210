/*
 * Prepares the database that tests of the purchases book run on and builds the objects they need.
 * SetUp runs the invoices' setup first, then stores the own organisation's parameters, makes that
 * organisation and a new employee the session's organisation and boss, and finds or creates the
 * book process. Book attaches its books to that process, so it can be called once SetUp has filled
 * bookProcess. ListOf loads saved books again by id, which means that later changes to a book or
 * line must be saved before the list is made. Files go to a temporary folder that is removed with
 * the test object.
 */
#pragma once

// The purchases book, powers of attorney and business trips on the invoices'
// database: the own organisation with the parameters the tax file names, a
// head of the organisation, the book's process of code "BOOKPURCH" and a
// folder for the files.

#include "invoices_fixture.h"

#include "findoc/fin_findoc.h"
#include "model/flow_process.h"
#include "org/ref_org.h"
#include "purchases/fin_book_purch.h"
#include "purchases/inv_book_purch_xml.h"
#include "shell_session.h"
#include "staff/ref_people.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class PurchasesTest : public InvoicesTest
{
protected:
    void SetUp() override
    {
        InvoicesTest::SetUp();
        for (const auto &[kod, value] : {std::pair{"UNN", "190000001"},
                                         {"KODIMNS", "101"},
                                         {"ORGNAME", "ООО \"Своя\""},
                                         {"NAMEIMNS", "Инспекция по району"}})
            SetOwnParam(QString::fromLatin1(kod), QString::fromUtf8(value));
        SetOrg(session, MakeOwned(TPDObject::CreateById<TpdOrg>(session, own)).get());
        boss = NewEmployee(QStringLiteral("Иванов Иван Иванович"));
        SetBoss(session, MakeOwned(TPDObject::CreateById<TpdMol>(session, boss)).get());
        bookProcess = BookProcess();
        // Committed so that a rollback later in a test cannot take the organisation's parameters,
        // the boss or the process with it.
        session->Commit();
    }

    // The value of the own organisation's parameter, its definition made
    // when a new database has none.
    void SetOwnParam(const QString &kod, const QString &value)
    {
        auto param = MakeOwned(New<TpdOrgParams>());
        if (!param->LoadByKeyValue(kod)) {
            // A fresh object replaces the one whose load failed; the code also serves as its name.
            param.reset(New<TpdOrgParams>());
            param->SetKod(kod);
            param->SetNameRus(kod);
            param->Save();
        }
        // The old value goes first, so the organisation is left with one row for the parameter
        // whether or not the database came with a value.
        Exec(QStringLiteral("delete from org_params_values where org_id = %1 and org_params_id = %2")
                 .arg(IDToStr(own), IDToStr(param->GetID())));
        auto row = MakeOwned(New<TpdOrgParamsValues>());
        row->SetOrgId(own);
        row->SetOrgParamsId(param->GetID());
        row->SetFvalue(value);
        row->Save();
    }

    // An employee of a person with a passport.
    TObjectID NewEmployee(const QString &name, const QString &passport = QStringLiteral("МР1234567"))
    {
        // The person is saved before the employee, because the employee refers to it by id.
        auto person = MakeOwned(New<TpdPeople>());
        person->SetName(name);
        person->SetPassport(passport);
        person->SetDocType(QStringLiteral("Паспорт"));
        person->SetDocIssue(QStringLiteral("РОВД"));
        person->SetDocDat(Day(2015, 5, 20));
        person->Save();
        auto mol = MakeOwned(New<TpdMol>());
        // Incremented before use: the boss made in SetUp gets 101, the next employee 102.
        mol->SetTabNum(QString::number(++employees));
        mol->SetPeopleID(person->GetID());
        mol->SetPdrID(department);
        mol->Save();
        return mol->GetID();
    }

    // The book process of the code the reader looks for (a new database
    // has one).
    TObjectID BookProcess()
    {
        // Both a null result and an object without an id mean that the process is missing.
        auto found = MakeOwned(TPDObject::CreateByKeyValue<TpdProcessIn>(session, QStringLiteral("BOOKPURCH")));
        if (found && found->HasID())
            return found->GetID();
        auto *process =
            NewProcess(QStringLiteral("BOOKPURCH"), 12065, QStringLiteral("TpdFinEntBookPurchasesDoc"), QString());
        return Saved(process);
    }

    // An aggregate, so that a test can write {1, 120, 20, 0, 0}: the index of the operation code,
    // then the four sums. Index 0 stands for a line without a code.
    struct LineData
    {
        int kod;
        double all;
        double nds20;
        double nds10;
        double retail;
    };

    // A saved book of April 2010 number 3 of 5 with lines of the sums.
    TFWPtr<TpdFinEntBookPurchasesDoc> Book(std::initializer_list<LineData> lines, double num = 3,
                                           TDateTime dat = Day(2010, 4, 1), int kind = 0)
    {
        TFWPtr<TpdFinEntBookPurchasesDoc> book = MakeOwned(New<TpdFinEntBookPurchasesDoc>());
        book->SetFlowProcessInID(bookProcess);
        book->SetProcessStatusID(FlowStatus::InWork);
        book->SetDat(dat);
        book->SetNum(num);
        book->SetNumAll(5);
        // Index 0 is written to the file as OTD and index 1 as SVOD.
        book->TypeBook()->SetValueIndex(kind);
        int n = 0;
        for (const LineData &data : lines) {
            auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->Append());
            line->KodOper()->SetValueIndex(data.kod);
            line->SetDocNum(QStringLiteral("ТН-") + QString::number(++n));
            line->SetSalerName(QStringLiteral("Поставщик ") + QString::number(n));
            // Gives nine digits, 100000001 for the first line, as long as a book has fewer than
            // ten lines.
            line->SetSalerUnn(QStringLiteral("10000000") + QString::number(n));
            line->SetPsumAll(data.all);
            line->SetPsumNds20(data.nds20);
            line->SetPsumNds10(data.nds10);
            line->SetPsumNdsRetail(data.retail);
        }
        // The lines are not saved one by one; they are stored together with the book.
        book->Save();
        return book;
    }

    // A one-book list of the book loaded afresh.
    TFWPtr<TpdFinEntBookPurchasesDocList> ListOf(std::initializer_list<TObjectID> ids)
    {
        auto list = MakeOwned(TFWObject::Create<TpdFinEntBookPurchasesDocList>(session));
        for (TObjectID id : ids)
            TPDObject::CreateById<TpdFinEntBookPurchasesDoc>(list.get(), id);
        return list;
    }

    QString Path(const QString &name) const { return folder.path() + QLatin1Char('/') + name; }

    // A failed assertion returns from this helper alone, and the calling test goes on. The file is
    // closed, and its data flushed, when the local object is destroyed at the end.
    void WriteFile(const QString &name, const QByteArray &data)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

    int Books() { return Value(QStringLiteral("select count(*) from fin_book_purch")).toInt(); }
    int BookLines() { return Value(QStringLiteral("select count(*) from fin_book_purch_line")).toInt(); }

    QTemporaryDir folder;
    TObjectID boss;
    TObjectID bookProcess;
    int employees = 100;
};
