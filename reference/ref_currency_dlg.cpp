/*
 * Builds the currency dialog and the currency list and registers both forms. Text edits are tied
 * to the record by property name; the two check boxes are not, so AddFlag writes their state into
 * the working copy and AfterOpenEditing carries the record's values back into the boxes.
 * ValidateInput refuses a code that another currency holds. The list is given this dialog's class
 * for editing and picks its rows by ListNumber.
 */
#include "ref_currency_dlg.h"

#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "ref_currency.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QRegularExpressionValidator>

namespace {

// A check box that writes "1" or "0" into an integer property of the record.
QCheckBox *AddFlag(TFormNsiDlg *dialog, QFormLayout *layout, const QString &caption, const char *property)
{
    // The object name is "cb" plus the property, "cbToBase" for ToBase, and AfterOpenEditing finds
    // the box by it.
    auto *box = new QCheckBox(caption, dialog->ClientArea());
    box->setObjectName(QStringLiteral("cb") + QString::fromLatin1(property));
    layout->addRow(QString(), box);
    // The lambda keeps the bare property pointer, so callers must pass a literal or another string
    // that outlives the dialog. With the dialog as context, the connection ends when the dialog is
    // destroyed.
    QObject::connect(box, &QCheckBox::toggled, dialog, [dialog, box, property](bool checked) {
        Guarded([&] {
            if (TPDObject *record = dialog->WorkingCopy())
                SetPropValueByPath(record, QString::fromLatin1(property), checked ? 1 : 0);
            Q_UNUSED(box);
        });
    });
    return box;
}

} // namespace

TFormCurrencyDlg::TFormCurrencyDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Валюты-(редактирование)"));
    TqrbDBEdit *digital = AddEdit(QStringLiteral("Код цифр."), QStringLiteral("KodDigital"));
    // Blank is accepted, and so are leading zeros: "", "36" and "036" match, "0360" does not.
    digital->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,3}")), digital));
    TqrbDBEdit *kod = AddEdit(QStringLiteral("Код(ISO)"), QStringLiteral("Kod"));
    kod->setValidator(new TLatinCapitalsValidator(kod));
    kod->setMaxLength(3);
    AddEdit(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddEdit(QStringLiteral("Прописью: 1..."), QStringLiteral("Inword1"));
    AddEdit(QStringLiteral("Прописью: 3..."), QStringLiteral("Inword3"));
    AddEdit(QStringLiteral("Прописью: 5..."), QStringLiteral("Inword5"));
    AddEdit(QStringLiteral("Прописью: Сумма в..."), QStringLiteral("InwordSum"));
    AddEdit(QStringLiteral("1/100: 1..."), QStringLiteral("Inword1_100"));
    AddEdit(QStringLiteral("1/100: 3..."), QStringLiteral("Inword3_100"));
    AddEdit(QStringLiteral("1/100: 5..."), QStringLiteral("Inword5_100"));
    AddEdit(QStringLiteral("1/100: Сумма в..."), QStringLiteral("InwordSum_100"));
    AddEdit(QStringLiteral("Округлять до (знаков после запятой)"), QStringLiteral("RoundTo"));
    AddEdit(QStringLiteral("Округлять по сумме: до"), QStringLiteral("RoundD1"))->setProperty("floatField", true);
    AddEdit(QStringLiteral("ед. если  меньше"), QStringLiteral("RoundBound"));
    AddEdit(QStringLiteral("до"), QStringLiteral("RoundD2"))->setProperty("floatField", true);
    AddFlag(this, FormLayout(), QStringLiteral("Пересчёт в баз."), "ToBase");
    AddFlag(this, FormLayout(), QStringLiteral("Добавить в шаблон"), "IsModel");
    AddEdit(QStringLiteral("Коэффициент"), QStringLiteral("Koef"));
    AddAdminRows();
}

void TFormCurrencyDlg::AfterOpenEditing()
{
    if (auto *currency = dynamic_cast<TpdCurrency *>(WorkingCopy())) {
        // The names must equal those AddFlag sets, or findChild returns no box to fill.
        for (const auto &[name, value] : {std::pair{"cbToBase", currency->ToBase()}, std::pair{"cbIsModel", currency->IsModel()}}) {
            auto *box = findChild<QCheckBox *>(QString::fromLatin1(name));
            // Without the blocker setChecked would fire toggled and write 0 or 1 into the record
            // merely because it was opened.
            QSignalBlocker block(box);
            // A value other than 1 shows as cleared and stays in the record until the user toggles
            // the box.
            box->setChecked(value == 1);
        }
    }
    TFormNsiDlg::AfterOpenEditing();
}

bool TFormCurrencyDlg::ValidateInput()
{
    auto *currency = dynamic_cast<TpdCurrency *>(WorkingCopy());
    // Viewing changes nothing, so a code that is already duplicated must not keep the dialog open.
    if (!currency || GetEditMode() == emView)
        return true;
    // The record's own identifier goes along so that its stored row does not count as a duplicate
    // of itself.
    if (TpdCurrency::KodExists(GetSession(), currency->Kod(), currency->GetID())) {
        FormMessage(QStringLiteral("Предупреждение"),
                    QStringLiteral("Валюта ") + currency->Kod() + QStringLiteral(" уже содержится в справочнике"));
        return false;
    }
    return true;
}

TFormCurrency::TFormCurrency(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdCurrency::Class(), &TpdCurrencyList::Class(), &TFormCurrencyDlg::Class())
{
    setWindowTitle(QStringLiteral("Валюты"));
    SetCodeCaption(QStringLiteral("Код(ISO)"));
    AddColumns({{QStringLiteral("Код цифр."), QStringLiteral("KodDigital")},
                {QStringLiteral("Наименование"), QStringLiteral("Name")},
                {QStringLiteral("Вид"), QStringLiteral("CurrencyType")},
                {QStringLiteral("Округление"), QStringLiteral("RoundTo")}});
}

TPDList *TFormCurrency::CreateNumberedList()
{
    if (ListNumber == 1)
        return TpdCurrencyList::CreateExcluding(GetSession(), FilterValue().toString());
    if (ListNumber == 2)
        return TPDList::CreateAll<TpdCurrencyList>(GetSession(), &TpdCurrency::Class());
    // Numbers other than 1 and 2 fall to the base list.
    return TFormBaseCxGridNSI::CreateNumberedList();
}

void RegisterCurrencyForms()
{
    RegisterDialogForm(TFormCurrencyDlg::Class(), QStringLiteral("Валюта"));
    RegisterFormClass(TFormCurrency::Class(), QStringLiteral("Валюты"));
}
