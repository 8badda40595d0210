/*
 * Combines a dialog with the sales register client: the same object sends a check's texts and
 * items to the register and shows the cashier the total. Both constructors build the widgets
 * through Build. PrintCheck then sends the lines and fills the window from the sum the register
 * side holds, so it has to run before the window is shown. The small accessors read the state of
 * the widgets directly, with no copy kept elsewhere.
 */
#include "receipts/cd_check_window.h"

#include "fw_ptr.h"
#include "receipts/fin_check.h"
#include "rates/ref_currency.h"
#include "script/script_value.h"

#include <QDateTime>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cfloat>
#include <cmath>

namespace {

// The register's server takes the port from the settings, never from here.
constexpr int LaidOutPort = 12345;

} // namespace

TFormFinCheckRegister::TFormFinCheckRegister(TDMSession *session, QWidget *parent)
    : QDialog(parent), TFormBaseSalesRegister(session)
{
    Build();
}

TFormFinCheckRegister::TFormFinCheckRegister(TDMSession *session, TSalesRegisterSettings settings, QWidget *parent)
    : QDialog(parent), TFormBaseSalesRegister(session, std::move(settings))
{
    Build();
}

void TFormFinCheckRegister::Build()
{
    Port = LaidOutPort;
    setWindowTitle(QStringLiteral("Фискальный чек"));
    // CustomizeWindowHint switches off the default decorations, so only the ones listed here
    // remain: a title without a system menu or close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);

    auto *upper = new QGroupBox(this);
    auto *upperGrid = new QGridLayout(upper);
    m_total = new QLabel(upper);
    m_currency = new QLabel(upper);
    m_type = new QLabel(upper);
    upperGrid->addWidget(new QLabel(QStringLiteral("Сумма"), upper), 0, 0);
    upperGrid->addWidget(m_total, 0, 1);
    upperGrid->addWidget(new QLabel(QStringLiteral("Валюта"), upper), 1, 0);
    upperGrid->addWidget(m_currency, 1, 1);
    upperGrid->addWidget(new QLabel(QStringLiteral("Тип"), upper), 2, 0);
    upperGrid->addWidget(m_type, 2, 1);

    auto *lower = new QGroupBox(this);
    auto *lowerGrid = new QGridLayout(lower);
    m_amountLabel = new QLabel(QStringLiteral("Получено"), lower);
    m_received = new QDoubleSpinBox(lower);
    m_received->setDecimals(6);
    // A spin box clamps to its range, which by default ends at 99.99, so the range is opened to
    // all finite doubles before any amount is set. The lower bound is -DBL_MAX because DBL_MIN is
    // the smallest positive normal value, not the most negative one.
    m_received->setRange(-DBL_MAX, DBL_MAX);
    m_received->setGroupSeparatorShown(true);
    m_changeLabel = new QLabel(QStringLiteral("Сдача"), lower);
    m_change = new QLabel(QStringLiteral("0"), lower);
    lowerGrid->addWidget(m_amountLabel, 0, 0);
    lowerGrid->addWidget(m_received, 0, 1);
    lowerGrid->addWidget(m_changeLabel, 1, 0);
    lowerGrid->addWidget(m_change, 1, 1);

    m_ok = new QPushButton(QStringLiteral("ОК"), this);
    m_ok->setToolTip(QStringLiteral("Подтвердить оплату"));
    // The default button is the one Enter presses in a dialog.
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setToolTip(QStringLiteral("Аннулирование"));
    connect(m_ok, &QPushButton::clicked, this, &TFormFinCheckRegister::btnOkClick);
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(upper);
    layout->addWidget(lower);
    layout->addLayout(buttons);
    // The dialog is held at the size its layout asks for: the user cannot resize it, and it
    // adjusts by itself when the change row is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFormFinCheckRegister::btnOkClick()
{
    done(QDialog::Accepted);
}

void TFormFinCheckRegister::PrintCheck(TpdFinCheck *check)
{
    // The identifier is tested before the object is asked for, so a check without a payment
    // currency yields an empty code instead of a null access. The payment type below is handled in
    // the same way.
    CurrencyKod = check->CurrencyPayId().isNull() ? QString() : check->CurrencyPay()->Kod();
    SetAttribute(QStringLiteral("SALE"), QStringLiteral("Валюта ") + CurrencyKod);
    TpdTypePay *typePay = check->TypePayId().isNull() ? nullptr : check->TypePay();
    m_type->setText(typePay ? typePay->ShortName() : QString());
    // A check without a payment type gets 0 and is treated like any type other than 1: the amount
    // stays editable and the change row stays visible.
    TypeOpl = typePay ? typePay->TypeKassaCheck() : 0;
    const bool card = TypeOpl == 1;
    // For a card the amount is fixed at the total, so it cannot be typed over and there is no
    // change to show.
    m_received->setReadOnly(card);
    m_changeLabel->setVisible(!card);
    m_change->setVisible(!card);
    for (int i = 0; i < check->LineCount(); ++i) {
        TpdFinCheckLine *line = check->Line(i);
        // Both texts are set for every line, even when empty, and before its AddItem, so that a
        // line does not go out with the texts of the one before.
        SetAttribute(QStringLiteral("PASS"), line->Info1());
        SetAttribute(QStringLiteral("ORIGDIST"), line->Info2());
        AddItem(GetRestSection(), 1, line->PsumPay(), check->CoursePay(), QStringLiteral("1"),
                line->Name() + QLatin1Char(' ') + line->Num(), QString());
    }
    setWindowTitle(QStringLiteral("Фискальный чек - ") + QString::number(NextCheckNum) + QStringLiteral(" от ") +
                   DateToStr(check->Dat()));
    // CheckSum is read only here, after all lines have been added. The window shows its absolute
    // value and leaves the sign to the caption: a sum of -150 appears as 150 under the refund
    // caption, while zero counts as a payment.
    m_received->setValue(std::fabs(CheckSum));
    // The format groups thousands and shows at most seven decimals without trailing zeros, so a
    // whole amount has no decimal part.
    m_total->setText(ScriptFormatFloat(QStringLiteral(",0.#######"), std::fabs(CheckSum)));
    m_currency->setText(CurrencyKod);
    m_amountLabel->setText(CheckSum >= 0 ? QStringLiteral("Получено") : QStringLiteral("К возврату"));
}

void TFormFinCheckRegister::OpenShift()
{
    // The program's date separator stands for "/".
    SetAttribute(QStringLiteral("SALE"),
                 QStringLiteral("Открытие смены ") +
                     ScriptFormatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), TDateTime::Now().value()));
    // The remark is sent explicitly as empty, so the shift document does not depend on a text set
    // earlier.
    SetAttribute(QStringLiteral("REM"), QString());
}

double TFormFinCheckRegister::Received() const
{
    return m_received->value();
}

void TFormFinCheckRegister::SetReceived(double value)
{
    // The spin box rounds to its six decimals, so Received may return a slightly different number:
    // 1.2345678 comes back as 1.234568.
    m_received->setValue(value);
}

QString TFormFinCheckRegister::AmountCaption() const
{
    return m_amountLabel->text();
}

QString TFormFinCheckRegister::TotalText() const
{
    return m_total->text();
}

QString TFormFinCheckRegister::CurrencyText() const
{
    return m_currency->text();
}

QString TFormFinCheckRegister::TypeText() const
{
    return m_type->text();
}

bool TFormFinCheckRegister::ReceivedReadOnly() const
{
    return m_received->isReadOnly();
}

bool TFormFinCheckRegister::ChangeShown() const
{
    // Uses isHidden and not isVisible, because a child of a window that is not yet shown is never
    // visible; isHidden reports only what PrintCheck decided.
    return !m_change->isHidden();
}
