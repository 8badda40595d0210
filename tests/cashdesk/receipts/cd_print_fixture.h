/*
 * Sets up a database and a scripted register so that tests can print checks and compare what was
 * sent with expected bytes. Setup stores the register's rests, the three processes, the payment
 * type and two constants, commits, reloads the constants and only then scripts the register's
 * answers. Tests store a check or report, print through a printer bound to the fake server's port,
 * and build the expected traffic from the byte helpers. Those helpers repeat the values of the
 * stored check, so the two must change together.
 */
#pragma once

// Printing checks on the fake register with an embedded database: the
// register's rests, the processes of checks, refunds and cash reports, a
// cash payment type, and a printer on the fake register.

#include "cd_register_fixture.h"
#include "fin_forms_fixture.h"

#include "finpay/fin_pay.h"
#include "fiscal/fin_fiscal.h"
#include "kassabooks/fin_kassa_books.h"
#include "model/flow_books.h"
#include "receipts/cd_check_window.h"
#include "receipts/cd_print_check.h"
#include "receipts/fin_check.h"
#include "settings/ref_sequences.h"
#include "shell_session.h"

#include <QPushButton>

// One number ties three places together: the register's rests, the reports stored by OpenReport
// and the number the scripted register answers.
inline const QString PrintFrn = QStringLiteral("ФР-17");
inline const TObjectID PrintNational = TObjectID::fromInt(-933);

// The printer on the fake register with the test's passwords.
class TestPrinter : public TPrintCheck
{
public:
    explicit TestPrinter(quint16 port) : m_port(port) {}

protected:
    // Only the connection differs from a real print: the window gets the test settings and is
    // pointed at the local machine on the given port, which has to be the one the fake server
    // listens on.
    std::unique_ptr<TFormFinCheckRegister> NewWindow(TDMSession *session) override
    {
        auto window = std::make_unique<TFormFinCheckRegister>(session, RegisterWire::Settings());
        window->Host = QStringLiteral("127.0.0.1");
        window->Port = m_port;
        return window;
    }

private:
    quint16 m_port;
};

class PrintCheckTest : public FinFormsTest, public RegisterWire
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        FiscalMode = true;
        auto rests = Client(session);
        // Number and taxpayer are filled in by hand before the rests are initialised, since the
        // register has no scripted answers yet.
        rests->RegisterNum = PrintFrn;
        rests->Status.taxpayerNumber = QStringLiteral("190000001");
        rests->InitRegisterRests();
        auto type = MakeOwned(New<TpdFlowType>());
        type->SetName(QStringLiteral("Возврат"));
        type->SetKod(7);
        type->Save();
        auto sequence = MakeOwned(New<TpdSequences>());
        sequence->SetName(QStringLiteral("Кассовые отчеты"));
        sequence->Save();
        auto reports = MakeOwned(NewProcess(QStringLiteral("KR"), 12017, QStringLiteral("TpdFinCheckReport")));
        // NewProcess has already saved the process, so the sequence needs a second Save. The
        // sequence itself was saved first to have an identifier to refer to.
        reports->SetSequenceID(sequence->GetID());
        reports->Save();
        reportProcess = reports->GetID();
        auto sales = MakeOwned(NewProcess(QStringLiteral("CH"), 12016, QStringLiteral("TpdFinCheck")));
        sales->SetIsLoged(1);
        sales->Save();
        saleProcess = sales->GetID();
        auto refunds = MakeOwned(NewProcess(QStringLiteral("CHR"), 12016, QStringLiteral("TpdFinCheck")));
        // Refunds share the tree number and document class of sales. The flow type sets them
        // apart; its code 7 is the value given to KodOutType below.
        refunds->SetFlowTypeId(type->GetID());
        refunds->Save();
        refundProcess = refunds->GetID();
        auto cash = MakeOwned(New<TpdTypePay>());
        cash->SetShortName(QStringLiteral("НАЛ"));
        cash->SetName(QStringLiteral("Наличные"));
        // Paid in the register's second slot, the amount typed.
        cash->SetTypeKassaCheck(2);
        cash->Save();
        cashType = cash->GetID();
        SetConstant(QStringLiteral("FIN_CHECK_REPORT"), IDToStr(reportProcess));
        SetConstant(QStringLiteral("KodOutType"), QStringLiteral("7"));
        session->Commit();
        // Runs after the constants are written and committed, so that the session loads these
        // values.
        LoadSessionConstants(session);
        ScriptRegister();
    }

    void TearDown() override
    {
        // The flag is set outside the fixture's own members, so it is put back for the tests that
        // follow.
        FiscalMode = false;
        FinFormsTest::TearDown();
    }

    // The register answers its number, next check 41 and the clock of
    // 14 March 2026 10:00; every document command succeeds; an item of
    // the amount booked in tenths of thousandths.
    void ScriptRegister(const QString &booked = QStringLiteral("500000"))
    {
        ScriptLogin();
        server.Script(19, Reply{Answer(PrintFrn) + I(41) + Ok()});
        server.Script(27, Reply{I(14) + I(3) + I(2026) + I(10) + I(0) + I(0) + Ok()});
        for (qint32 command : {2, 3, 8, 12, 14, 15, 21, 24})
            server.Script(command, Reply{Ok()});
        // The default 500000 divided by 10000 is 50, the amount of one line of NewCheck.
        server.Script(9, Reply{Answer(booked) + Ok()});
    }

    // The returned process is already saved and belongs to the caller, who wraps it with
    // MakeOwned.
    TpdProcessIn *NewProcess(const QString &kod, int treeNum, const QString &pdClass)
    {
        auto *process = New<TpdProcessIn>();
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->SetPDSClass(pdClass);
        process->SetLoading(true);
        process->SetTreeNum(treeNum);
        process->SetLoading(false);
        process->Save();
        return process;
    }

    void SetConstant(const QString &kod, const QString &value)
    {
        // Away from the identifiers the program hands out.
        static int id = 1900000;
        // A new database may name the constant already: the test's value replaces it.
        Direct(QStringLiteral("update or insert into constants (id, Kod, Indication, fvalue, is_encoded) values (%1, "
                              "'%2', 0, '%3', 0) matching (Kod)")
                   .arg(++id)
                   .arg(kod, value));
    }

    // The two requests that ScriptRegister answers with the register's number and its clock, in
    // that order.
    static QByteArray ReadNumberBytes() { return I(19) + I(27); }

    // A check of 10 March 2026 in the national currency with two lines of 50.
    TObjectID NewCheck(TObjectID process, TObjectID sale = TObjectID())
    {
        auto check = MakeOwned(New<TpdFinCheck>());
        check->SetFlowProcessInID(process);
        check->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
        check->SetCurrencyId(PrintNational);
        check->SetCurrencyPayId(PrintNational);
        check->SetTypePayId(cashType);
        for (int i = 0; i < 2; ++i) {
            TpdFinCheckLine *line = check->AddLine();
            line->SetName(QStringLiteral("Билет"));
            line->SetNum(QString::number(i + 1));
            line->SetInfo1(QStringLiteral("П") + QString::number(i));
            line->SetInfo2(QStringLiteral("М") + QString::number(i));
            // Copied from the check, whose date must therefore be set before the lines are added.
            line->SetDat(check->Dat());
            line->SetPsum(50);
        }
        // With a sale, both lines carry the same identifier and differ only by table: the first
        // points to a payment, the second to a ticket. A null sale leaves the lines without a
        // reference.
        if (!sale.isNull()) {
            check->Line(0)->SetSaleTable(SaleTableFinPay);
            check->Line(0)->SetSaleID(sale);
            check->Line(1)->SetSaleTable(SaleTableTicket);
            check->Line(1)->SetSaleID(sale);
        }
        check->Save();
        session->Commit();
        return check->GetID();
    }

    // The caller picks the date; the register number and process are those of the fixture. The
    // report is committed before its identifier is returned.
    TObjectID OpenReport(TDateTime dat)
    {
        auto report = MakeOwned(New<TpdFinCheckReport>());
        report->SetDat(dat);
        report->SetFrNum(PrintFrn);
        report->SetFlowProcessInID(reportProcess);
        report->Save();
        session->Commit();
        return report->GetID();
    }

    // The failure text of an operation, empty when it passed.
    static QString Failure(const std::function<void()> &operation)
    {
        // Only Exception is turned into text; anything else thrown goes on to the test framework.
        try {
            operation();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    TFWPtr<TpdFinCheck> Loaded(TObjectID id) { return MakeOwned(TPDObject::CreateById<TpdFinCheck>(session, id)); }

    QByteArray Open(qint32 docType)
    {
        return Login(QStringLiteral("1111"), 2, QString()) + I(8) + I(docType) + I(0) +
               L(QStringLiteral("Shablon.txt")) + L(QStringLiteral("Shablon1.txt"));
    }

    // The attributes and items of the two lines.
    QByteArray Items()
    {
        // The currency attribute comes once, then each line gives two attributes and its item. For
        // the first line these are П0, М0 and "Билет 1": Info1, Info2, and the name joined with
        // the number, which counts from 1.
        QByteArray bytes = I(12) + L(QStringLiteral("SALE")) + L(QStringLiteral("Валюта BYN"));
        for (int i = 0; i < 2; ++i)
            bytes += I(12) + L(QStringLiteral("PASS")) + L(QStringLiteral("П") + QString::number(i)) + I(12) +
                     L(QStringLiteral("ORIGDIST")) + L(QStringLiteral("М") + QString::number(i)) + I(9) + I(1) + I(1) +
                     L(QStringLiteral("50")) + L(QStringLiteral("1")) +
                     L(QStringLiteral("Билет ") + QString::number(i + 1)) + L(QString());
        return bytes;
    }

    // The payment in the second slot, then the document closed.
    static QByteArray Close(const QString &amount)
    {
        // The amount stands second among five sums because the cash type was stored with slot 2;
        // the other four stay "0".
        return I(21) + L(QStringLiteral("0")) + L(amount) + L(QStringLiteral("0")) + L(QStringLiteral("0")) +
               L(QStringLiteral("0")) + I(3) + I(7);
    }

    TestPrinter Printer() { return TestPrinter(server.port); }

    // These identifiers are filled by SetUp anew for each test.
    TObjectID reportProcess;
    TObjectID saleProcess;
    TObjectID refundProcess;
    TObjectID cashType;
};
