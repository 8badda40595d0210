/*
 * Fills, recalculates and saves one hand-entered fiscal correction. OpenEditing fills the combos
 * and editors from the record with m_showing raised, so the change handlers stay quiet until the
 * user edits. From then on they mark the record modified, and a change of currency, amount or date
 * also runs RecalcCourse for the rate and the national value. On saving, ApplyChanges recalculates
 * once more, copies the remaining editors into the record, books the amount and then lets the base
 * form save. The editors are not bound to the record, so a new one has to be copied in both
 * directions by hand.
 */
#include "forms/cd_fiscal_operation_dlg.h"

#include "fiscal/fin_fiscal.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fwobject.h"
#include "fw_ptr.h"
#include "process/proc_operations.h"
#include "rates/ref_currency.h"
#include "receipts/fin_check.h"
#include "register/cd_sales_register.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "txt/fw_pd_txt.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString OperationCaption = QStringLiteral("Фискальная операция");

// The rests a combo offers, by one of the choice scripts (no variables).
QStringList OperationRestTexts(TDMSession *session, const QString &query, bool registers)
{
    // The list lives no longer than this call; the texts are copied out of it, so the combos keep
    // no pointer to a rest.
    TFWPtr<TpdFiscalRestList> rests(
        ListBySQLFile<TpdFiscalRestList>(session, TpdFiscalRest::Class(), query, QVariantMap(), true));
    QStringList texts;
    // The same rest class carries the result of all three scripts, so the flag alone says which
    // column is read: the register number, or the currency code that also carries the payment slot
    // names.
    for (int i = 0; i < rests->GetCount(); ++i)
        texts << (registers ? rests->Item(i)->RegisterNum() : rests->Item(i)->CurrencyKod());
    return texts;
}

QLineEdit *OperationReadOnlyEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    return edit;
}

// The currency a rest's code stands for: the rests keep the national
// currency under a code of their own.
TpdCurrency *CurrencyOfRest(TDMSession *session, const QString &code)
{
    // Falls through to the lookup by code when the session has no national currency. The caller
    // owns the returned object; RecalcCourse puts it into a TFWPtr.
    if (code.compare(TFormBaseSalesRegister::NationalRestCode, Qt::CaseInsensitive) == 0 && !GetCurrencyId().isNull())
        return TPDObject::CreateById<TpdCurrency>(session, GetCurrencyId());
    return TpdCurrency::CreateByKod(session, code);
}

} // namespace

TFormFiscalOperationsDlg::TFormFiscalOperationsDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(OperationCaption);
    auto *layout = new QVBoxLayout(ClientArea());
    auto *form = new QFormLayout;
    m_register = new QComboBox(ClientArea());
    m_register->setObjectName(QStringLiteral("cbRegisterNum"));
    m_currency = new QComboBox(ClientArea());
    m_currency->setObjectName(QStringLiteral("cbCurrency"));
    m_typeOpl = new QComboBox(ClientArea());
    m_typeOpl->setObjectName(QStringLiteral("cbTypeOpl"));
    m_typeOper = new QComboBox(ClientArea());
    m_typeOper->setObjectName(QStringLiteral("cbTypeOper"));
    // The position in this list is stored as the operation type, and ValidateInput takes index 0
    // as no choice, so the order of the names matters.
    m_typeOper->addItems(TpdFiscalOperations::TypeOperNames());
    m_summ = new QLineEdit(ClientArea());
    m_summ->setObjectName(QStringLiteral("edPSumm"));
    m_summ->setProperty("floatField", true);
    m_course = OperationReadOnlyEdit(ClientArea());
    m_summNde = OperationReadOnlyEdit(ClientArea());
    m_date = new QDateTimeEdit(ClientArea());
    m_date->setDisplayFormat(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    m_date->setCalendarPopup(true);
    form->addRow(QStringLiteral("ФР №"), m_register);
    form->addRow(QStringLiteral("Валюта"), m_currency);
    form->addRow(QStringLiteral("Тип оплаты"), m_typeOpl);
    form->addRow(QStringLiteral("Тип операции"), m_typeOper);
    form->addRow(QStringLiteral("Сумма"), m_summ);
    form->addRow(QStringLiteral("Курс"), m_course);
    form->addRow(QStringLiteral("Сумма в НДЕ"), m_summNde);
    form->addRow(QStringLiteral("Дата чека"), m_date);
    layout->addLayout(form);
    auto *counters = new QHBoxLayout;
    for (int group = 0; group < 2; ++group) {
        auto *box =
            new QGroupBox(group == 0 ? QStringLiteral("По данным ФР") : QStringLiteral("По данным СКС"), ClientArea());
        auto *boxForm = new QFormLayout(box);
        for (int counter = 0; counter < 2; ++counter) {
            // Slots 0 and 1 hold the register's counters, 2 and 3 the database's: group 1, counter
            // 0 lands in slot 2. OpenEditing fills them in this same order from the passed list.
            m_counters[group * 2 + counter] = OperationReadOnlyEdit(box);
            boxForm->addRow(counter == 0 ? QStringLiteral("Сч. 1") : QStringLiteral("Сч. 2"),
                            m_counters[group * 2 + counter]);
        }
        counters->addWidget(box);
    }
    layout->addLayout(counters);
    m_check = new QPushButton(QStringLiteral("Квитанция"), ClientArea());
    m_check->setObjectName(QStringLiteral("btCheck"));
    layout->addWidget(m_check, 0, Qt::AlignLeft);
    connect(m_check, &QPushButton::clicked, this, [this] { Guarded([this] { ShowCheck(); }); });

    // The editors are not bound to the record: a change marks it modified.
    const auto changed = [this](bool recalc) {
        // Clearing, filling or positioning a combo from code fires these signals too; without
        // m_showing an untouched record would be marked as modified on opening.
        if (m_showing || !Operation() || GetEditMode() == emView)
            return;
        Operation()->SetModified(true);
        MarkModified();
        if (recalc)
            Guarded([this] { RecalcCourse(); });
    };
    connect(m_currency, &QComboBox::currentIndexChanged, this, [changed] { changed(true); });
    // The recalculation waits for the end of editing, because TypedSumm throws on text that is not
    // a number and a half-typed amount may be just that. Typing itself only marks the record.
    connect(m_summ, &QLineEdit::editingFinished, this, [changed] { changed(true); });
    connect(m_summ, &QLineEdit::textEdited, this, [changed] { changed(false); });
    connect(m_date, &QDateTimeEdit::dateTimeChanged, this, [changed] { changed(true); });
    // Register, payment type and operation type take no part in the rate or the national value, so
    // they need no recalculation.
    for (QComboBox *combo : {m_register, m_typeOpl, m_typeOper})
        connect(combo, &QComboBox::currentIndexChanged, this, [changed] { changed(false); });
}

TpdFiscalOperations *TFormFiscalOperationsDlg::Operation() const
{
    // Null when there is no working copy or it is of another class. ShowFields does not test for
    // that and relies on OpenEditing having done so.
    return dynamic_cast<TpdFiscalOperations *>(WorkingCopy());
}

void TFormFiscalOperationsDlg::FillCombos()
{
    TDMSession *session = GetSession();
    m_register->clear();
    m_register->addItems(OperationRestTexts(session, QStringLiteral("CreateFRNumList"), true));
    m_currency->clear();
    m_currency->addItems(OperationRestTexts(session, QStringLiteral("CreateFRCurList"), false));
    // The payment slots are named by the text the script gives in the
    // currency column.
    m_typeOpl->clear();
    m_typeOpl->addItems(OperationRestTexts(session, QStringLiteral("CreateFRTypeOplList"), false));
}

void TFormFiscalOperationsDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    TpdFiscalOperations *operation = Operation();
    if (!operation)
        return;
    m_showing = true;
    FillCombos();
    if (GetEditMode() == emAdd) {
        // The list holds the register number and then four counters, so counter i sits at position
        // i + 1. An invalid variant gives an empty list: the counters stay blank and the record
        // keeps its own register number.
        const QVariantList passed = GetParamValue().toList();
        if (!passed.isEmpty()) {
            operation->SetRegisterNum(passed.value(0).toString());
            for (int i = 0; i < 4; ++i)
                if (passed.size() > i + 1 && !passed.at(i + 1).isNull())
                    m_counters[i]->setText(FloatToStrSep(passed.at(i + 1).toDouble(), QLatin1Char(',')));
        }
        operation->SetFrDat(TDateTime::Now());
        operation->SetCourse(1);
        const int registerIndex = m_register->findText(operation->RegisterNum());
        // A register that the script does not offer selects the last entry; with an empty combo
        // count() - 1 is -1, which means no selection.
        m_register->setCurrentIndex(registerIndex >= 0 ? registerIndex : m_register->count() - 1);
        m_currency->setCurrentIndex(m_currency->count() > 0 ? 0 : -1);
        m_typeOpl->setCurrentIndex(m_typeOpl->count() > 0 ? 0 : -1);
    } else {
        m_register->setCurrentIndex(m_register->findText(operation->RegisterNum()));
        m_currency->setCurrentIndex(m_currency->findText(operation->CurrencyKod()));
        // Payment types are stored from 1 while combo entries count from 0: with four slots, type
        // 3 selects index 2, type 5 leaves the combo unselected, and type 0 gives -1 as well.
        m_typeOpl->setCurrentIndex(operation->TypeOpl() - 1 < m_typeOpl->count() ? operation->TypeOpl() - 1 : -1);
    }
    ShowFields();
    m_showing = false;
    const bool readOnly = GetEditMode() == emView;
    for (QWidget *editor : std::initializer_list<QWidget *>{m_register, m_currency, m_typeOpl, m_typeOper, m_date})
        editor->setEnabled(!readOnly);
    // Read-only instead of disabled, so the amount can still be selected and copied.
    m_summ->setReadOnly(readOnly);
}

void TFormFiscalOperationsDlg::ShowFields()
{
    TpdFiscalOperations *operation = Operation();
    // Register, currency and payment type are not set here, because OpenEditing positions those
    // combos itself, differently for a new and a stored record.
    m_typeOper->setCurrentIndex(operation->TypeOper()->ValueIndex());
    m_summ->setText(FloatToStrSep(operation->PSumm(), DecimalSeparator()));
    m_course->setText(FloatToStrSep(operation->Course(), DecimalSeparator()));
    m_summNde->setText(FloatToStrSep(operation->PSummNde(), DecimalSeparator()));
    m_date->setDateTime(operation->FrDat().toQDateTime());
}

double TFormFiscalOperationsDlg::TypedSumm() const
{
    bool ok = false;
    // Blank text counts as 0, while other text that does not parse throws, so a mistyped amount is
    // not booked as 0.
    const double value = StrToFloatSep(WithDecimalSeparator(m_summ->text()), DecimalSeparator(), &ok);
    if (!ok && !m_summ->text().trimmed().isEmpty())
        throw Exception(QStringLiteral("Неверное число: ") + m_summ->text());
    return ok ? value : 0;
}

void TFormFiscalOperationsDlg::RecalcCourse()
{
    TpdFiscalOperations *operation = Operation();
    if (!operation || GetEditMode() == emView)
        return;
    // Amount and date go into the record before the currency is examined, so they are kept even
    // when an early return below leaves the old rate and national value.
    operation->SetPSumm(TypedSumm());
    operation->SetFrDat(TDateTime::fromQDateTime(m_date->dateTime()));
    TDMSession *session = GetSession();
    const QString code = m_currency->currentText();
    if (code.isEmpty() || GetCurrencyId().isNull())
        return;
    TFWPtr<TpdCurrency> currency(CurrencyOfRest(session, code));
    TFWPtr<TpdCurrency> national(TPDObject::CreateById<TpdCurrency>(session, GetCurrencyId()));
    if (!currency->HasID() || !national->HasID())
        return;
    // The rate is taken for the record's date, not for today, hence the date is set first. An
    // amount of 200 at a rate of 3.25 gives 650, which the national currency object then rounds.
    operation->SetCourse(currency->GetCourseFromDb(2, operation->FrDat()));
    operation->SetPSummNde(national->RoundSum(operation->PSumm() * operation->Course()));
    m_course->setText(FloatToStrSep(operation->Course(), DecimalSeparator()));
    m_summNde->setText(FloatToStrSep(operation->PSummNde(), DecimalSeparator()));
}

bool TFormFiscalOperationsDlg::ValidateInput()
{
    // Index 0 and an empty selection (-1) are both refused, before the base form's own checks run.
    if (m_typeOper->currentIndex() <= 0)
        throw Exception(QStringLiteral("Не указан тип операции"));
    return TFormBaseDB::ValidateInput();
}

bool TFormFiscalOperationsDlg::ApplyChanges()
{
    TpdFiscalOperations *operation = Operation();
    if (!operation)
        return TFormBaseDB::ApplyChanges();
    // Runs again although editing already recalculates: the amount may still sit in the editor
    // without editingFinished having fired. It also throws on a bad number before anything is
    // booked.
    RecalcCourse();
    operation->SetFrDat(TDateTime::fromQDateTime(m_date->dateTime()));
    operation->SetCurrencyKod(m_currency->currentText());
    operation->SetRegisterNum(m_register->currentText());
    operation->TypeOper()->SetValueIndex(m_typeOper->currentIndex());
    // The reverse of OpenEditing: the first slot is stored as 1 and no selection as 0.
    operation->SetTypeOpl(m_typeOpl->currentIndex() + 1);
    // Type 1 is what CurrentIsCorrection in the parameters window looks for before it allows
    // editing or deletion.
    operation->SetTypeRec(1);
    TFormBaseSalesRegister bookkeeping(GetSession());
    // Takes the record as filled above, so it follows the assignments. The flag tells a changed
    // record from a new one. The parameters window runs this dialog inside a transaction, so a
    // save that fails after this line takes the booking back too.
    bookkeeping.BookCorrection(*operation, GetEditMode() == emEdit);
    return TFormBaseDB::ApplyChanges();
}

void TFormFiscalOperationsDlg::ShowCheck()
{
    TpdFiscalOperations *operation = Operation();
    if (!operation || operation->FinCheckId().isNull())
        return;
    TFWPtr<TpdFinCheck> check(TPDObject::CreateById<TpdFinCheck>(GetSession(), operation->FinCheckId()));
    // A check that was not loaded does not carry the requested identifier; nothing is opened then.
    if (check->GetID() != operation->FinCheckId())
        return;
    TProcOperationsDoc open(TListGeneration::CxGrid());
    open.Session = GetSession();
    open.Kind = pkView;
    open.ByIdentifier = true;
    open.DocumentID = check->GetID();
    open.ProcessInID = check->FlowProcessInID();
    open.Run();
}

void RegisterFiscalOperationsDlg()
{
    // A second call finds the class and registers nothing.
    if (!FindFormClass(TFormFiscalOperationsDlg::Class().ClassName()))
        RegisterFormClass(TFormFiscalOperationsDlg::Class(), OperationCaption);
}
