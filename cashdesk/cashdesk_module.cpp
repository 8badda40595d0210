/*
 * Makes the whole cash desk known to the program in one call: first the schema script that puts
 * its nodes into the task tree, then the forms, dialogs and receipts, through the registering
 * function of each area in turn.
 */
#include "cashdesk_module.h"

#include "cashdesk_schema.h"
#include "cashreports/cd_cash_report.h"
#include "checkcards/cd_check_cards.h"
#include "forms/cd_fiscal_operation_dlg.h"
#include "forms/cd_register_params.h"
#include "orders/cd_fin_order_print.h"
#include "payments/cd_fin_pay_dlg.h"
#include "payments/cd_fin_pay_list.h"
#include "paysheet/cd_doc_pay_dlg.h"
#include "paysheet/cd_doc_pay_dlg_salary.h"
#include "receipts/cd_receipts_module.h"

void RegisterCashdeskModule()
{
    RegisterCashdeskSchema();
    RegisterSalesRegisterForms();
    RegisterFiscalOperationsDlg();
    RegisterCashdeskReceipts();
    RegisterCheckCards();
    RegisterFinPayDlg();
    RegisterFinPayList();
    RegisterCashReports();
    RegisterFinOrderForms();
    RegisterFinDocPayDlg();
    RegisterFinDocPayDlgSalary();
}
