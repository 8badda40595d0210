/*
 * Builds the dialog that edits one currency and the grid that lists them. The dialog's edits are
 * made by field name through the base class, while its two check boxes are wired by hand: AddFlag
 * carries a click into the working copy, and AfterOpenEditing carries the record's values back
 * into the boxes. ValidateInput then refuses a code that is already taken. The grid leaves most
 * work to its base class and uses its behaviour class to choose which list a numbered opening
 * shows.
 */
#include "rates/ref_currency_dlg.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "rates/ref_currency.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

// A check box that writes "1" or "0" into an integer property of the record.
QCheckBox *AddFlag(TFormNsiDlg *dialog, QFormLayout *layout, const QString &caption, const char *property)
{
    // The object name is "cb" plus the property, so "ToBase" gives "cbToBase". AfterOpenEditing
    // finds the boxes by these names, so a renamed property must be changed there too.
    auto *box = new QCheckBox(caption, dialog->ClientArea());
    box->setObjectName(QStringLiteral("cb") + QString::fromLatin1(property));
    layout->addRow(QString(), box);
    QObject::connect(box, &QCheckBox::toggled, dialog, [dialog, box, property](bool checked) {
        Guarded([&] {
            // A toggle while no working copy is open changes nothing.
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
    auto *digital =
        static_cast<TqrbDBMaskEdit *>(CreateEdit(QStringLiteral("KodDigital"), new TqrbcxDBMaskEdit(ClientArea())));
    // Up to three digits, the blanks dropped.
    digital->setInputMask(QStringLiteral("000;_"));
    FormLayout()->addRow(QStringLiteral("Код цифр."), digital);
    TqrbDBEdit *kod = AddEdit(QStringLiteral("Код(ISO)"), QStringLiteral("Kod"));
    kod->setValidator(new TLatinCapitalsValidator(kod));
    kod->setMaxLength(3);
    AddEdit(QStringLiteral("Наименование"), QStringLiteral("Name"));

    // The words of amounts: for 1, 3 and 5 units and "сумма в ..." of the
    // currency beside those of its hundredths.
    QGridLayout *words = AddGroup(QStringLiteral("Прописью"));
    words->addWidget(new QLabel(QStringLiteral("1/100"), ClientArea()), 0, 2);
    int row = 1;
    // The suffix forms both field names of a row: "3" puts Inword3 in column 1 and Inword3_100 in
    // column 2, under the "1/100" heading. Row 0 holds that heading, hence the start at 1.
    for (const char *suffix : {"1", "3", "5", "Sum"}) {
        const QString field = QStringLiteral("Inword") + QString::fromLatin1(suffix);
        const QString caption = qstrcmp(suffix, "Sum") == 0 ? QStringLiteral("Сумма в...")
                                                            : QString::fromLatin1(suffix) + QStringLiteral("...");
        words->addWidget(new QLabel(caption, ClientArea()), row, 0);
        words->addWidget(CreateEdit(field), row, 1);
        words->addWidget(CreateEdit(field + QStringLiteral("_100")), row, 2);
        ++row;
    }

    auto *roundTo = new QHBoxLayout;
    roundTo->addWidget(CreateEdit(QStringLiteral("RoundTo")));
    roundTo->addWidget(new QLabel(QStringLiteral("знаков после запятой"), ClientArea()));
    FormLayout()->addRow(QStringLiteral("Округлять до"), roundTo);

    QGridLayout *bySum = AddGroup(QStringLiteral("Округлять по сумме"));
    bySum->addWidget(new QLabel(QStringLiteral("до"), ClientArea()), 0, 0);
    // Both edits must exist before EditOf looks them up by field name below; they are created here
    // so that the floatField mark is set on the two of them in one place.
    for (const QString &field : {QStringLiteral("RoundD1"), QStringLiteral("RoundD2")})
        CreateEdit(field)->setProperty("floatField", true);
    bySum->addWidget(EditOf(QStringLiteral("RoundD1")), 0, 1);
    bySum->addWidget(new QLabel(QStringLiteral("ед. если  меньше"), ClientArea()), 0, 2);
    bySum->addWidget(CreateEdit(QStringLiteral("RoundBound")), 0, 3);
    bySum->addWidget(new QLabel(QStringLiteral("до"), ClientArea()), 1, 0);
    bySum->addWidget(EditOf(QStringLiteral("RoundD2")), 1, 1);
    bySum->addWidget(new QLabel(QStringLiteral("ед. если больше"), ClientArea()), 1, 2);

    AddFlag(this, FormLayout(), QStringLiteral("Пересчёт в баз."), "ToBase");
    AddFlag(this, FormLayout(), QStringLiteral("Добавить в шаблон"), "IsModel");
    AddEdit(QStringLiteral("Коэффициент"), QStringLiteral("Koef"));
    // The currency this one stands for, picked from the currencies.
    AddAdminRow(QStringLiteral("Ссылка"),
                CreatePickEdit(QStringLiteral("LinkID"), QStringLiteral("LinkID"), TFormCurrency::GetTreeID()));
}

void TFormCurrencyDlg::AfterOpenEditing()
{
    // The cast also covers a null working copy: the boxes are then left as they are and the base
    // class still runs.
    if (auto *currency = dynamic_cast<TpdCurrency *>(WorkingCopy())) {
        for (const auto &[name, value] : {std::pair{"cbToBase", currency->ToBase()}, std::pair{"cbIsModel", currency->IsModel()}}) {
            auto *box = findChild<QCheckBox *>(QString::fromLatin1(name));
            // Without the blocker, a box that changes state here would fire the toggled handler of
            // AddFlag and write 1 or 0 back into the record, though the user touched nothing.
            QSignalBlocker block(box);
            // Just the value 1 ticks the box; anything else shows it clear, and the record keeps
            // its own value until the user clicks.
            box->setChecked(value == 1);
        }
    }
    TFormNsiDlg::AfterOpenEditing();
}

bool TFormCurrencyDlg::ValidateInput()
{
    auto *currency = dynamic_cast<TpdCurrency *>(WorkingCopy());
    // Viewing stores nothing, so a code that is already duplicated must not stop the dialog from
    // closing.
    if (!currency || GetEditMode() == emView)
        return true;
    // The record's own ID goes along with the code, so that the search can tell this currency from
    // another one with the same code.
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

class TFormCurrency::TBehaviour : public TFormBehaviour<TFormCurrency, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: the currencies not in the filter's identifier list; 2: all; 9: what
    // the find by the filter value gives.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormCurrency::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormCurrency::TBehaviour::CreateNumberedList()
{
    // The filter value is handed over as one string holding the whole identifier list.
    if (List().ListNumber == 1)
        return TpdCurrencyList::CreateExcluding(List().Session(), Owner().FilterValue().toString());
    if (List().ListNumber == 2)
        return TPDList::CreateAll<TpdCurrencyList>(List().Session(), &TpdCurrency::Class());
    if (List().ListNumber == 9)
        return Owner().FindByValue(List().ListNumber, Owner().FilterValue());
    // Numbers other than 1, 2 and 9 keep the meaning the base grid gives them.
    return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
}

void RegisterCurrencyForms()
{
    RegisterDialogForm(TFormCurrencyDlg::Class(), QStringLiteral("Валюта"));
    RegisterFormClass(TFormCurrency::Class(), QStringLiteral("Валюты"));
}
