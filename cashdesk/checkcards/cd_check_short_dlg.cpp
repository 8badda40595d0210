/*
 * Edits a check as if it were a single payment: a currency, a sum and a description, with the sum
 * also shown in words. Opening copies the first line's values into the check's head, the editors
 * work on the head, and applying writes them back to that line. The print button then goes through
 * save, cash test, printing and closing, in that order. A second dialog reuses the same editing
 * and saving but records the check instead of printing it.
 */
#include "checkcards/cd_check_short_dlg.h"

#include "checkcards/cd_check_cards.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "rates/ref_currency.h"
#include "receipts/cd_check_xml.h"
#include "receipts/cd_print_check.h"
#include "receipts/fin_check.h"
#include "reference_pickers.h"
#include "register/cd_sales_register.h"
#include "script/script_value.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "sql/sql_files.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int ShortCurrencyBook = 6009;
// The warning in edRemPayButtonClick spells this number out in its text, so the two have to change
// together.
constexpr int ShortReasonBook = 12014;
const QString ShortCaption = QStringLiteral("Квитанции");
const QString ShortNotCheckCaption = QStringLiteral("Квитанции без чека");
const QString ShortWarning = QStringLiteral("Внимание");
// The flow type of a process that pays money out.
const QString PayoutFlowType = QStringLiteral("-");

} // namespace

TFormFinCheckShortDlg::TFormFinCheckShortDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(ShortCaption);
    auto *layout = new QVBoxLayout(ClientArea());
    auto *form = new QFormLayout;
    m_currency = new TqrbcxDBButtonEdit(ClientArea());
    m_currency->setObjectName(QStringLiteral("edCurrency"));
    m_currency->SelectTreeNum = ShortCurrencyBook;
    m_currency->SetSelectFieldID(QStringLiteral("CurrencyId"));
    m_currency->SetSelectFieldRefresh(QStringLiteral("1"));
    m_currency->SetDataSource(DatasetHead());
    m_currency->SetDataField(QStringLiteral("Currency.Kod"));
    form->addRow(QStringLiteral("Валюта"), m_currency);
    m_sum = new TqrbcxDBEdit(ClientArea());
    m_sum->setObjectName(QStringLiteral("edPSumLine"));
    m_sum->setProperty("floatField", true);
    m_sum->SetDataSource(DatasetHead());
    m_sum->SetDataField(QStringLiteral("PSumLine"));
    form->addRow(QStringLiteral("Сумма"), m_sum);
    // Unlike the currency and the sum, the description has no data source. OpenEditing and
    // ApplyChanges copy it from and to the check's InfoLine by hand.
    m_description = new QLineEdit(ClientArea());
    m_description->setObjectName(QStringLiteral("edRemPay"));
    m_description->setMaxLength(500);
    QAction *pick = m_description->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    connect(pick, &QAction::triggered, this, [this] { Guarded([this] { edRemPayButtonClick(); }); });
    form->addRow(QStringLiteral("Описание"), m_description);
    layout->addLayout(form);
    m_words = new QLabel(ClientArea());
    m_words->setObjectName(QStringLiteral("lbSumInWords"));
    m_words->setWordWrap(true);
    layout->addWidget(m_words);

    auto *buttons = new QHBoxLayout;
    m_print = new QPushButton(QStringLiteral("Пробить Чек"), ClientArea());
    m_print->setObjectName(QStringLiteral("btnPrintChk"));
    m_print->setToolTip(QStringLiteral("Печать чека"));
    m_copy = new QPushButton(QStringLiteral("Копия Чека"), ClientArea());
    m_copy->setObjectName(QStringLiteral("btCheckCopy"));
    buttons->addWidget(m_print);
    buttons->addWidget(m_copy);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(m_print, &QPushButton::clicked, this, [this] { Guarded([this] { btnPrintChkClick(); }); });
    connect(m_copy, &QPushButton::clicked, this, [this] { Guarded([this] { btCheckCopyClick(); }); });
    // The editor posts every change at once: the words follow the sum.
    connect(m_sum, &QLineEdit::textChanged, this, [this] { Guarded([this] { ShowSumInWords(); }); });
}

// Null when there is no working copy or it is not a TpdFinCheck.
TpdFinCheck *TFormFinCheckShortDlg::Check() const
{
    return dynamic_cast<TpdFinCheck *>(WorkingCopy());
}

void TFormFinCheckShortDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    TpdFinCheck *check = Check();
    if (!check)
        return;
    // A new check starts with the working date, the next number and the process name as its
    // description. The line block below can still replace that description.
    if (GetEditMode() == emAdd) {
        check->SetDat(GetDateWork());
        check->SetNum(check->GetNextNumber());
        check->SetInfoLine(check->FlowProcessName());
        m_description->setText(check->InfoLine());
        check->SetTypeOpl(0);
    }
    if (check->LineCount() > 0) {
        TpdFinCheckLine *line = check->Line(0);
        // The loading flag is up only while the line's values go into the head, and is then
        // cleared, not put back to what it was. A line with an empty name leaves the head's
        // description as it is.
        check->SetLoading(true);
        check->SetPSumLine(line->Psum());
        if (!line->Name().isEmpty())
            check->SetInfoLine(line->Name());
        check->SetLoading(false);
    }
    m_description->setText(check->InfoLine());
    ShowFields();
}

void TFormFinCheckShortDlg::ShowFields()
{
    // The head edits the check itself: its editors read it again.
    if (DatasetHead()->Active())
        for (TqrbDBEdit *edit : findChildren<TqrbDBEdit *>())
            if (edit->Core().DataSource())
                edit->Core().Reload();
    // Called directly because textChanged fires only when the sum's text differs, and the words
    // also depend on the currency.
    ShowSumInWords();
}

void TFormFinCheckShortDlg::ShowSumInWords()
{
    TpdFinCheck *check = Check();
    if (!check)
        return;
    // The pay currency goes first and the check's own currency is the fallback; with neither the
    // label is emptied. The sign is dropped, so -150 reads as 150.
    TpdCurrency *currency = check->CurrencyPayId().isNull() ? nullptr : check->CurrencyPay();
    if (!currency && !check->CurrencyId().isNull())
        currency = check->Currency();
    m_words->setText(currency
                         ? currency->SumInWords(std::fabs(check->PSumLine()), false, false, QStringLiteral(" "), true)
                         : QString());
}

bool TFormFinCheckShortDlg::ApplyChanges()
{
    TpdFinCheck *check = Check();
    if (!check)
        return TFormBaseDB::ApplyChanges();
    check->SetInfoLine(m_description->text());
    // A check without lines gets its one line here. The check is saved before its ID is handed to
    // the line as DocId, so this order must stay.
    if (check->LineCount() == 0) {
        TpdFinCheckLine *line = check->AddLine();
        check->SaveKeepingModified();
        line->SetDocId(check->GetID());
    }
    TpdFinCheckLine *line = check->Line(0);
    // The line keeps the sum without its sign: -250 in the head is stored as 250, and 250 is what
    // OpenEditing puts back into the head next time.
    line->SetPsum(std::fabs(check->PSumLine()));
    line->SetName(check->InfoLine());
    line->SetDat(check->Dat());
    line->Save();
    return TFormBaseDB::ApplyChanges();
}

// Puts a reason picked from the book in front of the text already typed: "Refund" chosen over
// "order 5" gives "Refund order 5". Picking again adds another name in front instead of replacing
// the first. Does nothing in view mode.
void TFormFinCheckShortDlg::edRemPayButtonClick()
{
    TpdFinCheck *check = Check();
    if (!check || GetEditMode() == emView)
        return;
    if (!ReferenceFormServices().FindTreeNode(ShortReasonBook, QString())) {
        ShowUserMessage(ShortWarning, QStringLiteral("Не могу найти справочник оснований - 12014"), TMsgKind::Warning);
        return;
    }
    TSelectParams params;
    params.Session = GetSession();
    // With "name" as the key field the selection returns the reason's text itself, which is used
    // directly as the description.
    params.KeyField = QStringLiteral("name");
    if (SelectFromReferenceBook(ShortReasonBook, params)) {
        const QString name = params.KeyValue.toString();
        if (!name.isEmpty()) {
            check->SetInfoLine(name + QLatin1Char(' ') + m_description->text());
            m_description->setText(check->InfoLine());
            check->SetModified(true);
            MarkModified();
        }
    }
    m_description->setCursorPosition(int(m_description->text().size()));
}

// Validates, applies the fields to the line, then saves the check. A false result makes both
// button handlers stop before anything is printed or recorded.
bool TFormFinCheckShortDlg::SaveBeforePrint()
{
    if (!ValidateInput() || !ApplyChanges())
        return false;
    Check()->SaveKeepingModified();
    return true;
}

// Compares a payout with the cash the query reports and throws when the payment is larger. With
// 1000 in cash, a payment of 1000 passes and 1000.01 is refused. Checks without an incoming
// process, or whose process has another flow type, return at once.
void TFormFinCheckShortDlg::CheckCashAtHand()
{
    TpdFinCheck *check = Check();
    if (check->FlowProcessInID().isNull() || check->FlowProcessIn()->FlowTypeShortName() != PayoutFlowType)
        return;
    TpdCurrency *currency = check->CurrencyPayId().isNull() ? check->Currency() : check->CurrencyPay();
    QString code = currency ? currency->Kod() : QString();
    // The register keeps the national currency's cash under a code of its own.
    if (currency && currency->GetID() == GetCurrencyId())
        code = TFormBaseSalesRegister::NationalRestCode;
    TSQLParams params;
    // A check not yet tied to a report passes a null ReportID to the query.
    params.SetValue(QStringLiteral("ReportID"),
                    check->FinCheckReportId().isNull() ? QVariant() : QVariant::fromValue(check->FinCheckReportId()));
    params.SetValue(QStringLiteral("CurKod"), code);
    TDMSession *session = GetSession();
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinCheck::Class(), query.get(), QVariant(), QVariant(),
                     QStringLiteral("CheckMoneyRestByCur"), &params);
    QString shownCurrency;
    // Stays zero when the query returns no row, so a payment above zero is then refused.
    double cash = 0;
    query->First();
    if (!query->Eof()) {
        shownCurrency = query->RawValue(1).toString();
        cash = query->RawValue(2).toDouble();
    }
    query->Close();
    if (check->PsumPay() > cash)
        throw Exception(QStringLiteral("Недостаточно наличных средств в кассе. \r\nВсего в наличии ") + shownCurrency +
                        QStringLiteral(" сумма ") + ScriptFormatFloat(QStringLiteral(",0.#######"), cash));
}

// Shared ending of printing and recording: writes the stamp file if the setting asks for it, saves
// the check and closes the dialog with result 1.
void TFormFinCheckShortDlg::FinishPrinted()
{
    TpdFinCheck *check = Check();
    if (CashDeskFlag(QStringLiteral("AUTO_LOAD_PRINT_CHECK")))
        WriteCheckStampFile(GetSession(), check);
    check->SaveKeepingModified();
    done(1);
}

void TFormFinCheckShortDlg::btnPrintChkClick()
{
    if (!SaveBeforePrint())
        return;
    // Runs after the save and before the printer. Its exception leaves the method, so neither the
    // printing nor the closing below happens.
    CheckCashAtHand();
    TpdFinCheck *check = Check();
    NewCheckPrinter()->PrintReceiptLine(GetSession(), check->GetID(), false, m_description->text());
    // The printer was given only the ID, so the check is read again before FinishPrinted saves it;
    // otherwise that save would start from the copy loaded before printing.
    check->Load(check->GetID());
    FinishPrinted();
}

// Passes only the ID and saves nothing first, so edits still open in the dialog are not handed to
// the printer.
void TFormFinCheckShortDlg::btCheckCopyClick()
{
    if (TpdFinCheck *check = Check())
        NewCheckPrinter()->PrintCheckCopy(GetSession(), check->GetID());
}

void TFormFinCheckShortDlg::FormShow()
{
    TFormBaseDB::FormShow();
    TpdFinCheck *check = Check();
    if (!check)
        return;
    // With this setting off both buttons are hidden and the rules below are not reached.
    if (!CashDeskFlag(QStringLiteral("SCS_CHECK_MONEY_REST"))) {
        m_print->setVisible(false);
        m_copy->setVisible(false);
        return;
    }
    const bool view = GetEditMode() == emView;
    // HasID() is tested first, so a check that has never been stored is not asked whether it was
    // printed.
    const bool printed = check->HasID() && check->IsPrinted();
    m_print->setEnabled(FiscalMode && !view);
    m_copy->setEnabled(printed);
    m_copy->setVisible(printed);
    // Must come after the general rules because it overrides visibility only. In view mode the
    // copy button always shows, but stays disabled for a check that was not printed.
    if (view) {
        m_print->setVisible(false);
        m_copy->setVisible(true);
    }
}

TFormFinCheckShortNotCheckDlg::TFormFinCheckShortNotCheckDlg(QWidget *owner) : TFormFinCheckShortDlg(owner)
{
    setWindowTitle(ShortNotCheckCaption);
    PrintButton()->setText(QStringLiteral("Провести"));
}

// Follows the same save and closing steps as the printing dialog, without the cash test.
// RecordWithoutCheck receives the check object itself, not just its ID, and there is no reload
// afterwards.
void TFormFinCheckShortNotCheckDlg::btnPrintChkClick()
{
    if (!SaveBeforePrint())
        return;
    TpdFinCheck *check = Check();
    NewCheckPrinter()->RecordWithoutCheck(GetSession(), check, DescriptionEdit()->text());
    FinishPrinted();
    ShowTrayHint(QStringLiteral("Корвел"), QStringLiteral("Сделана запись в фискальную таблицу"), 1);
}
