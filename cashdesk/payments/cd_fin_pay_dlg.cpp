/*
 * Builds the payment card, fills it from the working copy returned by Pay() and writes edits back
 * to that object. Most handlers follow one path: they alter the payment, then call ShowPay to
 * reload the editors, while m_showing tells handlers to ignore signals raised by the reload.
 * OpenEditing prepares the card for whichever payment the working copy holds, so SplitPayment and
 * SwitchTo replace its contents, set the edit mode and call OpenEditing again. The rule methods
 * lock and open editors by field name through m_editors, which the constructor fills.
 */
#include "payments/cd_fin_pay_dlg.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "finpay/fin_pay.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "kassabooks/fin_kassa_books.h"
#include "process/proc_operations.h"
#include "receipts/fin_check.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// ChooseService picks from this book and ServiceTyped resolves typed names in it;
// edInfoButtonClick takes its text from the other one.
constexpr int PayServiceBook = 11001;
constexpr int PayReasonBook = 12014;
const QString PayCaption = QStringLiteral("Форма оплаты услуги");
const QString PayWarning = QStringLiteral("Внимание");
// The fields whose editors the payment-data rule opens.
const QStringList PaymentDataFields = {QStringLiteral("AddNum"), QStringLiteral("AddDat"),
                                       QStringLiteral("CrossCourse"), QStringLiteral("PsumCurrOpl")};

} // namespace

const QString TFormFinPayDlg::SplitQuestion =
    QStringLiteral("Сумма оплаты не совпадает со стоимостью услуги.\r\nОплата будет разбита на части. Продолжить? ");

TFormFinPayDlg::TFormFinPayDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(PayCaption);
    auto *layout = new QVBoxLayout(ClientArea());
    // Binds an editor to the head dataset and files it in m_editors under its field name. The lock
    // rules find editors by that key, so a field renamed here must be renamed there too.
    const auto bound = [this](QFormLayout *form, const QString &caption, const QString &field,
                              TqrbDBEdit *edit) -> TqrbDBEdit * {
        edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(field);
        form->addRow(caption, edit);
        m_editors.insert(field, edit);
        return edit;
    };
    // The editor is created under the client area, and adding its row moves it into the group box
    // that owns the form.
    const auto number = [&](QFormLayout *form, const QString &caption, const QString &field) {
        TqrbDBEdit *edit = bound(form, caption, field, new TqrbcxDBEdit(ClientArea()));
        edit->setProperty("floatField", true);
        return edit;
    };

    // The object name drops the last two characters of the ID field, so "CurFareId" gives
    // "edCurFare"; the field passed in must end in such a suffix. The key in m_editors is the full
    // ID field.
    const auto currencyLookup = [this](QFormLayout *form, const QString &idField, const QString &nameField) {
        auto *lookup = new TqrbDBLookupEdit(form->parentWidget());
        lookup->setObjectName(QStringLiteral("ed") + QString(idField).chopped(2));
        lookup->SetDataSource(DatasetHead());
        lookup->SetDataFieldID(idField);
        lookup->DataFieldName = nameField;
        form->addRow(QStringLiteral("Валюта"), lookup);
        m_editors.insert(idField, lookup);
        return lookup;
    };

    auto *service = new QGroupBox(QStringLiteral("Описание услуги"), ClientArea());
    auto *serviceForm = new QFormLayout(service);
    m_service = new QLineEdit(service);
    m_service->setObjectName(QStringLiteral("edScsSpUslugiName"));
    m_serviceButton = m_service->addAction(QIcon(), QLineEdit::TrailingPosition);
    m_serviceButton->setText(QStringLiteral("..."));
    serviceForm->addRow(QStringLiteral("Услуга"), m_service);
    bound(serviceForm, QStringLiteral("№ док-та"), QStringLiteral("NumDoc"), new TqrbcxDBEdit(service));
    bound(serviceForm, QStringLiteral("Дата"), QStringLiteral("DatDoc"), new TqrbcxDBDateEdit(service));
    m_curFare = currencyLookup(serviceForm, QStringLiteral("CurFareId"), QStringLiteral("CurFare.Kod"));
    number(serviceForm, QStringLiteral("Цена"), QStringLiteral("PCost"));
    number(serviceForm, QStringLiteral("Кол-во"), QStringLiteral("PCount"));
    number(serviceForm, QStringLiteral("Сумма"), QStringLiteral("PsumReadOnly"))->SetReadOnly(true);
    m_reason = new QComboBox(service);
    m_reason->setObjectName(QStringLiteral("cbReason"));
    m_reason->setEditable(true);
    m_reason->setToolTip(QStringLiteral("Выбрать"));
    serviceForm->addRow(QStringLiteral("Примечание к стоимости услуги"), m_reason);
    number(serviceForm, QStringLiteral("% ком."), QStringLiteral("Com"));
    number(serviceForm, QStringLiteral("Сумма ком."), QStringLiteral("PsumCom"));
    m_payer = new QComboBox(service);
    m_payer->setObjectName(QStringLiteral("cbAddInf"));
    m_payer->setEditable(true);
    serviceForm->addRow(QStringLiteral("Заказчик/Плательщик"), m_payer);
    // This combo box is not made by bound(), so it is filed by hand; otherwise the lock on
    // "AddInf" for a main payment would find no editor.
    m_editors.insert(QStringLiteral("AddInf"), m_payer);
    number(serviceForm, QStringLiteral("Сумма к оплате"), QStringLiteral("Psum"));
    m_typePay = new QComboBox(service);
    m_typePay->setObjectName(QStringLiteral("cbTypeOpl"));
    m_typePay->setToolTip(QStringLiteral("Тип оплаты"));
    serviceForm->addRow(QStringLiteral("Тип"), m_typePay);
    m_info = new QLineEdit(service);
    m_info->setObjectName(QStringLiteral("edInfo"));
    // QLineEdit also cuts text set by code to this length, so what is read back from the editor
    // has at most 500 characters.
    m_info->setMaxLength(500);
    QAction *infoButton = m_info->addAction(QIcon(), QLineEdit::TrailingPosition);
    infoButton->setText(QStringLiteral("..."));
    serviceForm->addRow(QStringLiteral("Условия оплаты"), m_info);
    bound(serviceForm, QStringLiteral("До даты"), QStringLiteral("SheduleDat"), new TqrbcxDBDateEdit(service));
    layout->addWidget(service);

    auto *payment = new QGroupBox(QStringLiteral("Данные об оплате"), ClientArea());
    auto *paymentForm = new QFormLayout(payment);
    TqrbDBEdit *addNum =
        bound(paymentForm, QStringLiteral("№ док-та"), QStringLiteral("AddNum"), new TqrbcxDBEdit(payment));
    addNum->setToolTip(QStringLiteral("Двойной клик для просмотра документа"));
    addNum->installEventFilter(this);
    m_currency = currencyLookup(paymentForm, QStringLiteral("CurrencyId"), QStringLiteral("Currency.Kod"));
    bound(paymentForm, QStringLiteral("Дата"), QStringLiteral("AddDat"), new TqrbcxDBDateEdit(payment));
    TqrbDBEdit *cross = number(paymentForm, QStringLiteral("Курс"), QStringLiteral("CrossCourse"));
    // The label is kept because ShowPay rewrites it when the payment carries a course commission.
    m_courseLabel = qobject_cast<QLabel *>(paymentForm->labelForField(cross));
    number(paymentForm, QStringLiteral("Сумма оплаты"), QStringLiteral("PsumCurrOpl"));
    auto *buttons = new QHBoxLayout;
    m_pay = new QPushButton(QStringLiteral("Заполнить"), payment);
    m_pay->setObjectName(QStringLiteral("btPay"));
    m_clear = new QPushButton(QStringLiteral("Очистить"), payment);
    m_clear->setObjectName(QStringLiteral("btClear"));
    m_addPay = new QPushButton(QStringLiteral(">>"), payment);
    m_addPay->setObjectName(QStringLiteral("btAddPay"));
    buttons->addWidget(m_pay);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    buttons->addWidget(m_addPay);
    paymentForm->addRow(buttons);
    layout->addWidget(payment);
    // The payment data are typed only where the rule opens them.
    for (const QString &field : PaymentDataFields)
        SetEditorReadOnly(field, true);
    // These start locked together with the fields above; ApplyPaymentDataRule opens them all at
    // once.
    m_currency->setEnabled(false);
    m_pay->setEnabled(false);
    m_clear->setEnabled(false);

    connect(m_serviceButton, &QAction::triggered, this, [this] { Guarded([this] { ChooseService(); }); });
    connect(m_service, &QLineEdit::editingFinished, this, [this] {
        Guarded([this] {
            // The name is resolved first, because ServiceLeft takes the commission percentage from
            // the service that the payment then holds.
            ServiceTyped(m_service->text());
            ServiceLeft();
        });
    });
    connect(infoButton, &QAction::triggered, this, [this] { Guarded([this] { edInfoButtonClick(); }); });
    // The activated signal comes from the user's choice and not from setCurrentIndex, so filling
    // the list or showing a payment does not run PayTypeChosen.
    connect(m_typePay, &QComboBox::activated, this,
            [this](int index) { Guarded([this, index] { PayTypeChosen(index); }); });
    connect(m_reason, &QComboBox::textActivated, this, [this](const QString &text) {
        Guarded([this, &text] {
            if (TpdFinPay *pay = Pay(); pay && GetEditMode() != emView) {
                pay->SetReason(text);
                pay->SetModified(true);
                MarkModified();
            }
        });
    });
    // Unlike activated, this signal is also raised when ShowPay sets the text, hence the m_showing
    // test before writing to the payment.
    connect(m_payer, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (TpdFinPay *pay = Pay(); pay && !m_showing)
            pay->SetAddInf(text);
    });
    for (const QString &field : {QStringLiteral("PCount"), QStringLiteral("Com")})
        connect(static_cast<QLineEdit *>(m_editors.value(field)), &QLineEdit::editingFinished, this,
                [this] { Guarded([this] { RecalcCommission(); }); });
    connect(static_cast<QLineEdit *>(m_editors.value(QStringLiteral("PCost"))), &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { ShowPay(); }); });
    connect(m_pay, &QPushButton::clicked, this, [this] { Guarded([this] { btPayClick(); }); });
    connect(m_clear, &QPushButton::clicked, this, [this] { Guarded([this] { btClearClick(); }); });
    connect(m_addPay, &QPushButton::clicked, this, [this] { Guarded([this] { btAddPayClick(); }); });
    // OK of a payment that leaves part of the cost is the split.
    disconnect(OkButton(), nullptr, nullptr, nullptr);
    // The inherited connections of the button are dropped just before this; otherwise one click
    // would run both the base handling and OkClick, which calls btnOkClick itself when no split is
    // needed.
    connect(OkButton(), &QPushButton::clicked, this, [this] { Guarded([this] { OkClick(); }); });
}

TpdFinPay *TFormFinPayDlg::Pay() const
{
    // Gives null when there is no working copy or it is of another class, which is why callers
    // test the result.
    return dynamic_cast<TpdFinPay *>(WorkingCopy());
}

QWidget *TFormFinPayDlg::Editor(const QString &field) const
{
    return m_editors.value(field);
}

bool TFormFinPayDlg::ServiceButtonEnabled() const
{
    return m_serviceButton->isEnabled();
}

QString TFormFinPayDlg::CourseCaption() const
{
    return m_courseLabel ? m_courseLabel->text() : QString();
}

void TFormFinPayDlg::SetEditorReadOnly(const QString &field, bool readOnly)
{
    // Bound edits and lookups become read-only, while other widgets, such as the payer's combo
    // box, are disabled instead. A field with no entry in m_editors yields null and nothing
    // happens.
    if (auto *edit = qobject_cast<TqrbDBEdit *>(m_editors.value(field)))
        edit->SetReadOnly(readOnly);
    else if (auto *lookup = qobject_cast<TqrbDBLookupEdit *>(m_editors.value(field)))
        lookup->SetReadOnly(readOnly);
    else if (QWidget *editor = m_editors.value(field))
        editor->setEnabled(!readOnly);
}

void TFormFinPayDlg::ShowPay()
{
    TpdFinPay *pay = Pay();
    if (!pay || !DatasetHead()->Active())
        return;
    // Raised while values go into the widgets, so that their change signals are not taken for the
    // user's edits and written back.
    m_showing = true;
    for (TqrbDBEdit *edit : findChildren<TqrbDBEdit *>())
        if (edit->Core().DataSource())
            edit->Core().Reload();
    m_service->setText(pay->ScsSpUslugiId().isNull() ? QString() : pay->ScsSpUslugi()->Name());
    m_payer->setCurrentText(pay->AddInf());
    m_reason->setCurrentText(pay->Reason());
    // A type that is not in the list gives -1, which leaves the combo box without a choice.
    // LoadPayTypes must have run first, since the index comes from its ID list.
    m_typePay->setCurrentIndex(int(m_payTypeIds.indexOf(pay->TypePayId())));
    // A course commission of 2 turns the caption into "Курс + 2%"; zero restores the plain
    // caption.
    if (m_courseLabel)
        m_courseLabel->setText(pay->CommissionCourse() != 0
                                   ? QStringLiteral("Курс + ") + FloatToStrG(pay->CommissionCourse()) +
                                         QStringLiteral("%")
                                   : QStringLiteral("Курс"));
    m_showing = false;
}

// Fills two parallel lists: the ID at position i belongs to item i of the combo box. ShowPay and
// PayTypeChosen translate between them by index, so the order of both must stay the same.
void TFormFinPayDlg::LoadPayTypes()
{
    m_payTypeIds.clear();
    m_typePay->clear();
    TFWPtr<TpdTypePayList> types(TPDList::CreateAll<TpdTypePayList>(GetSession(), &TpdTypePay::Class()));
    for (int i = 0; i < types->GetCount(); ++i) {
        m_payTypeIds << types->Item(i)->GetID();
        m_typePay->addItem(types->Item(i)->ShortName());
    }
}

// Takes the first column of the class's CreateReasonList query. The first item added to an empty
// combo box becomes current, so OpenEditing calls ShowPay afterwards to put the payment's own
// reason back.
void TFormFinPayDlg::LoadReasons()
{
    m_reason->clear();
    const std::unique_ptr<TSQLQuery> query = GetSession()->CreateQuery();
    OpenClassSQLFile(GetSession(), &TpdFinPay::Class(), query.get(), QVariant(), QVariant(),
                     QStringLiteral("CreateReasonList"), nullptr);
    for (query->First(); !query->Eof(); query->Next())
        m_reason->addItem(query->RawValue(0).toString());
    query->Close();
}

void TFormFinPayDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    TpdFinPay *pay = Pay();
    if (!pay)
        return;
    // A payment already in a check report is switched to viewing before the mode is read below.
    // The editing branch is then skipped and ApplyPaymentDataRule leaves the payment data locked.
    if (pay->IsInFinCheckReport()) {
        SetEditMode(emView);
        SetReadOnly(true);
    }
    LoadPayTypes();
    const QString service = pay->ScsSpUslugiId().isNull() ? QString() : pay->ScsSpUslugi()->Name();
    setWindowTitle(PayCaption + QLatin1Char(' ') + service);
    m_info->setText(pay->Info());
    const bool main = pay->CheckIsMain();
    const bool hasParent = !pay->ParentId().isNull();
    // The button leads both ways between linked payments: one with a parent goes back to it with
    // "<<", a main one goes to its part with ">>". For any other payment it is disabled.
    m_addPay->setEnabled(main || hasParent);
    m_addPay->setText(hasParent ? QStringLiteral("<<") : QStringLiteral(">>"));
    m_addPay->setToolTip(hasParent ? QStringLiteral("Перейти к оплате") : QStringLiteral("Перейти к доплате"));
    const int mode = GetEditMode();
    if (mode == emAdd || mode == emEdit) {
        pay->SetModified(true);
        MarkModified();
        // Parameter "2" opens the service book at once, but only while the payment has no service.
        if (GetParamValue().toString() == QLatin1String("2") && pay->ScsSpUslugiId().isNull())
            ChooseService();
        ApplyReadOnlyRules();
    }
    SetupCurrencyLookup(m_curFare);
    SetupCurrencyLookup(m_currency);
    for (TqrbDBLookupEdit *lookup : {m_curFare, m_currency}) {
        lookup->SetHideEditButton(true);
        lookup->SetHideInsButton(true);
    }
    LoadReasons();
    ApplyPaymentDataRule();
    ShowPay();
    // Clears only the combo box. It must follow ShowPay, which would set the index again, and it
    // leaves the payment's TypePayId as it was.
    if (mode == emAdd)
        m_typePay->setCurrentIndex(-1);
}

void TFormFinPayDlg::ApplyReadOnlyRules()
{
    TpdFinPay *pay = Pay();
    const bool main = pay->CheckIsMain();
    const TObjectID tourService = GetUserConstId(QStringLiteral("TOUR_SCS_SP_USLUGI_ID"));
    // The null test keeps an unset constant from matching a payment that has no service yet. When
    // the rule applies, the service's name, its button and the fare currency are locked together.
    if (GetParamValue().toString() == QLatin1String("1") ||
        (!tourService.isNull() && pay->ScsSpUslugiId() == tourService)) {
        m_service->setReadOnly(true);
        m_service->setStyleSheet(QStringLiteral("background-color: %1").arg(ReadOnlyColor.name()));
        m_serviceButton->setEnabled(false);
        SetEditorReadOnly(QStringLiteral("CurFareId"), true);
    }
    if (!pay->ParentId().isNull() && !main) {
        SetEditorReadOnly(QStringLiteral("PCost"), true);
        SetEditorReadOnly(QStringLiteral("PCount"), true);
    }
    if (main)
        for (const QString &field : {QStringLiteral("DatDoc"), QStringLiteral("PCount"), QStringLiteral("AddInf"),
                                     QStringLiteral("Psum"), QStringLiteral("NumDoc")})
            SetEditorReadOnly(field, true);
    // A service with its own price fixes the payment's price; a service priced at zero leaves the
    // price open for typing.
    if (!pay->ScsSpUslugiId().isNull() && pay->ScsSpUslugi()->PSum() != 0)
        SetEditorReadOnly(QStringLiteral("PCost"), true);
}

void TFormFinPayDlg::ApplyPaymentDataRule()
{
    TpdFinPay *pay = Pay();
    // All three must hold for the data to stay locked: the flag is on, a type is chosen and that
    // type has a non-zero TypeKassaCheck. The null test comes before TypePay() is used.
    const bool byRegister = CashDeskFlag(QStringLiteral("SCS_USE_KASSA")) && !pay->TypePayId().isNull() &&
                            pay->TypePay()->TypeKassaCheck() != 0;
    if (byRegister || GetEditMode() == emView)
        return;
    for (const QString &field : PaymentDataFields)
        SetEditorReadOnly(field, false);
    m_currency->setEnabled(true);
    m_pay->setEnabled(true);
    m_clear->setEnabled(true);
}

void TFormFinPayDlg::PayTypeChosen(int index)
{
    TpdFinPay *pay = Pay();
    if (!pay || m_showing || GetEditMode() == emView)
        return;
    // An index outside the list gives an empty ID here. The type is stored before the rule runs
    // because the rule reads it from the payment.
    pay->SetTypePayId(m_payTypeIds.value(index));
    ApplyPaymentDataRule();
    ShowPay();
}

bool TFormFinPayDlg::ApplyChanges()
{
    if (TpdFinPay *pay = Pay())
        pay->SetInfo(m_info->text());
    return TFormBaseDB::ApplyChanges();
}

void TFormFinPayDlg::ChooseService()
{
    TpdFinPay *pay = Pay();
    // The button's state is tested as well, since OpenEditing calls this method without a click
    // and a disabled button means that the service is locked.
    if (!pay || GetEditMode() == emView || !m_serviceButton->isEnabled())
        return;
    TSelectParams params;
    params.Session = GetSession();
    // The order of the key fields sets the order of the picked values: the ID comes first, the
    // price second. Picking a service priced 1500 thus gives a count of 1 and a price of 1500.
    params.KeyField = QStringLiteral("id;psum");
    params.FilterValue = pay->CurFareId().isNull() ? QVariant() : QVariant(IDToStr(pay->CurFareId()));
    if (!SelectFromReferenceBook(PayServiceBook, params))
        return;
    const QVariantList picked = params.KeyValue.toList();
    if (picked.isEmpty())
        return;
    pay->SetScsSpUslugiId(IDFromValue(picked.value(0)));
    pay->SetPCount(1);
    pay->SetPCost(picked.value(1).toDouble());
    pay->SetModified(true);
    MarkModified();
    ShowPay();
}

void TFormFinPayDlg::ServiceTyped(const QString &text)
{
    TpdFinPay *pay = Pay();
    const QString typed = text.trimmed();
    // Text equal to the current service's name needs no lookup, so passing through the field
    // leaves the payment alone.
    if (!pay || m_showing || GetEditMode() == emView || typed.isEmpty() ||
        (!pay->ScsSpUslugiId().isNull() && pay->ScsSpUslugi()->Name() == typed))
        return;
    const TObjectID id =
        ResolveReferenceValue(GetSession(), PayServiceBook, 0, typed, pay->ScsSpUslugiId(), QVariant(), false);
    // When the name resolves to nothing the payment keeps its service, and ShowPay puts that
    // service's name back into the editor.
    if (!id.isNull() && id != pay->ScsSpUslugiId()) {
        pay->SetScsSpUslugiId(id);
        pay->SetModified(true);
        MarkModified();
    }
    ShowPay();
}

void TFormFinPayDlg::RecalcCommission()
{
    TpdFinPay *pay = Pay();
    if (!pay || m_showing || GetEditMode() == emView)
        return;
    // The new commission is on the payment before the sum is calculated, so both figures come from
    // the same state.
    pay->SetPsumCom(pay->CalcCommission());
    pay->SetPsum(pay->CalcSumWithoutCommission());
    ShowPay();
}

void TFormFinPayDlg::ServiceLeft()
{
    TpdFinPay *pay = Pay();
    if (!pay || m_showing || GetEditMode() == emView || pay->ScsSpUslugiId().isNull())
        return;
    // The service's percentage replaces the one on the payment, and the sums are then recalculated
    // from it. Without a service the method returns earlier and the percentage stays.
    pay->SetCom(pay->ScsSpUslugi()->PercentTax());
    RecalcCommission();
}

void TFormFinPayDlg::edInfoButtonClick()
{
    TpdFinPay *pay = Pay();
    if (!pay || GetEditMode() == emView)
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("name");
    if (SelectFromReferenceBook(PayReasonBook, params) && !params.KeyValue.toString().isEmpty()) {
        // ShowPay does not refresh this editor, so the text is set here. The payment then takes it
        // back from the editor, already cut to the allowed length.
        m_info->setText(params.KeyValue.toString());
        pay->SetInfo(m_info->text());
        pay->SetModified(true);
        MarkModified();
        ShowPay();
    }
    m_info->setCursorPosition(int(m_info->text().size()));
}

void TFormFinPayDlg::btPayClick()
{
    TpdFinPay *pay = Pay();
    if (!pay || GetEditMode() == emView)
        return;
    // A date already entered is kept; only an empty one becomes today's.
    if (pay->AddDat().isEmpty())
        pay->SetAddDat(TDateTime::fromDate(QDate::currentDate()));
    ShowPay();
}

void TFormFinPayDlg::btClearClick()
{
    TpdFinPay *pay = Pay();
    if (!pay || GetEditMode() == emView)
        return;
    pay->SetAddDat(TDateTime());
    ShowPay();
}

void TFormFinPayDlg::OkClick()
{
    TpdFinPay *pay = Pay();
    // With nothing left to pay, or on a main payment, OK takes its ordinary course. Otherwise the
    // changes are applied, the remainder is read again and the user is asked about the split;
    // answering No leaves those changes applied.
    if (!pay || pay->PsumNotPayedWithCom() == 0 || pay->CheckIsMain()) {
        btnOkClick();
        return;
    }
    if (!ApplyChanges())
        return;
    const double rest = pay->PsumNotPayed();
    if (rest == 0 || pay->CheckIsMain())
        return;
    if (AskUser(PayWarning, SplitQuestion, TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
        return;
    SplitPayment(rest);
}

// Turns the working copy into a second payment for the remainder. The first one is committed, read
// again as the source of the copy and becomes the parent; the card then reopens on the new part.
void TFormFinPayDlg::SplitPayment(double rest)
{
    TpdFinPay *pay = Pay();
    TDMSession *session = GetSession();
    session->Commit();
    // The ID must be taken before Clear, since it serves both to reload the first payment and to
    // link the new part to it.
    const TObjectID firstId = pay->GetID();
    TFWPtr<TpdFinPay> first(TPDObject::CreateById<TpdFinPay>(session, firstId));
    pay->Clear();
    pay->SetID(TObjectID());
    pay->SetLoading(true);
    pay->Assign(first.get());
    // Cleared again after Assign, so the part has no ID of its own when saved, whatever Assign
    // brought over.
    pay->SetID(TObjectID());
    pay->SetLoading(false);
    pay->SetAddDat(TDateTime());
    pay->SetPCount(1);
    // If 400 is left, the part costs 400 with a count of 1 and is due for 400, while the amount
    // paid so far is 0.
    pay->SetPCost(rest);
    pay->SetPsum(rest);
    pay->SetPsumCurrOpl(0);
    pay->SetInfo(QStringLiteral("Доплата"));
    pay->SetParentId(firstId);
    pay->SetModified(true);
    pay->Save();
    // The mode has to be set before OpenEditing, which reads it to choose its rules.
    SetEditMode(emAdd);
    OpenEditing();
    pay->SetModified(true);
    MarkModified();
    // The first payment is committed by now, so the caller's parameters are marked as saved
    // however the user leaves the reopened card.
    if (TParamsEdit *params = EditParams())
        params->DialogSaved = true;
}

// Loads another stored payment into the same working copy. Unlike SplitPayment it gives the copy
// the loaded payment's ID, so later saves go to that record.
void TFormFinPayDlg::SwitchTo(TObjectID id)
{
    TpdFinPay *pay = Pay();
    TDMSession *session = GetSession();
    TFWPtr<TpdFinPay> other(TPDObject::CreateById<TpdFinPay>(session, id));
    pay->Clear();
    pay->SetLoading(true);
    pay->Assign(other.get());
    pay->SetID(other->GetID());
    pay->SetLoading(false);
    SetEditMode(emEdit);
    OpenEditing();
    pay->SetModified(true);
    MarkModified();
    if (TParamsEdit *params = EditParams())
        params->DialogSaved = true;
}

void TFormFinPayDlg::btAddPayClick()
{
    TpdFinPay *pay = Pay();
    if (!pay || !(pay->CheckIsMain() || !pay->ParentId().isNull()))
        return;
    // The current payment is applied and committed before its contents are replaced in the working
    // copy; if applying fails, the card stays on it.
    if (!ApplyChanges())
        return;
    GetSession()->Commit();
    // A part leads to its parent. A main payment leads to the first payment that names it as
    // parent, and with none found the card stays where it is.
    TObjectID target = pay->ParentId();
    if (target.isNull()) {
        TFWPtr<TpdFinPayList> parts(
            ListBySQLFile<TpdFinPayList>(GetSession(), TpdFinPay::Class(), QStringLiteral("CreateByParentID"),
                                         {{QStringLiteral("PayID"), IDValue(pay->GetID())}}, true));
        if (parts->GetCount() == 0)
            return;
        target = parts->Item(0)->GetID();
    }
    SwitchTo(target);
}

bool TFormFinPayDlg::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on the document number shows the check, and the event still goes on to the
    // base filter.
    if (watched == m_editors.value(QStringLiteral("AddNum")) && event->type() == QEvent::MouseButtonDblClick)
        Guarded([this] { ShowPaymentCheck(); });
    return TFormBaseDB::eventFilter(watched, event);
}

bool TFormFinPayDlg::ControlKey(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    QWidget *focus = QApplication::focusWidget();
    // Ctrl+Enter takes the same route as the OK button, split included, provided that the focus is
    // on the card or inside it. Returning true stops further handling of the key.
    if (enter && (event->modifiers() & Qt::ControlModifier) && focus && (focus == this || isAncestorOf(focus))) {
        Guarded([this] { OkClick(); });
        return true;
    }
    return TFormBaseDB::ControlKey(event);
}

void TFormFinPayDlg::ShowPaymentCheck()
{
    TpdFinPay *pay = Pay();
    if (!pay)
        return;
    const TObjectID checkId = pay->FinCheckId();
    // A payment without a check has nothing to show. Otherwise the check is loaded first, because
    // opening it by ID also needs the process it belongs to.
    if (checkId.isNull())
        return;
    TFWPtr<TpdFinCheck> check(TPDObject::CreateById<TpdFinCheck>(GetSession(), checkId));
    TProcOperationsDoc open(TListGeneration::CxGrid());
    open.Session = GetSession();
    open.Kind = pkView;
    open.ByIdentifier = true;
    open.DocumentID = checkId;
    open.ProcessInID = check->FlowProcessInID();
    open.Run();
}

void RegisterFinPayDlg()
{
    if (!FindDialogForm(TFormFinPayDlg::Class().ClassName(), true))
        RegisterDialogForm(TFormFinPayDlg::Class(), PayCaption);
}
