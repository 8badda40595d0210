#pragma once

// Printing checks on the fiscal register: a full check shown to the cashier
// for the amount received, a service cash deposit or withdrawal for the
// check's sum, a copy of a check printed before, a check booked in the
// fiscal table without printing, and the document that opens a shift. Each
// links the check to the register's open cash report (opening one when
// there is none), closes the check's flow and books the operation; nothing
// happens while the workstation is not in the fiscal mode.
//
// The class keeps no state: an operation is a call on a temporary
// (TPrintCheck().PrintCheck(...)); a derived class may replace how a sold
// item is marked paid and how the check window is made.

#include "fw_types.h"

#include <QString>

#include <memory>

class TDMSession;
class TFormFinCheckRegister;
class TpdFinCheck;
class TpdFinCheckLine;
class TpdFinCheckReport;

// The automatic, blocked and deletable condition of cash reports with the
// code, made with the name and icon the first time it is asked for.
TObjectID CashReportConditionId(TDMSession *session, const QString &code, const QString &name, int icon);

class TPrintCheck
{
public:
    virtual ~TPrintCheck() = default;

    // The remark is not printed on a check.
    void PrintCheck(TDMSession *session, TObjectID checkId, bool silent, const QString &remark = QString());
    void PrintReceiptLine(TDMSession *session, TObjectID checkId, bool silent, const QString &remark);
    void RecordWithoutCheck(TDMSession *session, TpdFinCheck *check, const QString &remark = QString());
    void PrintCheckCopy(TDMSession *session, TObjectID checkId);
    void OpenShift(TDMSession *session, TpdFinCheckReport *report);
    void DoPrint(TDMSession *session, TObjectID checkId, bool silent, bool receipt, const QString &remark);

    // A line sold from the service payments gets the check's number, date,
    // currency and amount.
    virtual void MarkSalePaid(TDMSession *session, TpdFinCheckLine *line, TpdFinCheck *check,
                              const QString &checkNumber);

    // The templates the register's server prints with.
    static const QString Template;
    static const QString Template2;

protected:
    // The check window as the register client, on the fiscal server of the
    // workstation's settings.
    virtual std::unique_ptr<TFormFinCheckRegister> NewWindow(TDMSession *session);
    // Shows the window modally; its result.
    virtual int ShowWindow(TFormFinCheckRegister *window);

private:
    void DoPrintBody(TDMSession *session, TObjectID checkId, bool silent, bool receipt, const QString &remark);
};
