/*
 * Keeps the stored money rests up to date by hand: the form shows the last computed date, computes
 * rests at another date and deletes the last ones. RefreshState alone reads the stored date into
 * m_lastDate. The buttons, the date check and the delete question work from that copy, so it is
 * read again on show and after each operation. The virtual operations at the end pass the work to
 * TpdFinMoneyOborot.
 */
#include "banksettings/fin_bank_kassa_form.h"

#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "turnover/fin_money_oborot.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TFormConstBankKassa::TFormConstBankKassa(QWidget *owner)
    : TFormConstBankKassa(owner, QStringLiteral("Настройка Банк/Касса"),
                          QStringLiteral("Дата последних расчитанных остатков по Банк/Касса"))
{}

TFormConstBankKassa::TFormConstBankKassa(QWidget *owner, const QString &caption, const QString &label)
    : TFormBaseFMdi(owner)
{
    setWindowTitle(caption);
    auto *layout = new QVBoxLayout(this);
    m_label = new QLabel(label, this);
    m_label->setObjectName(QStringLiteral("Label1"));
    layout->addWidget(m_label);
    m_date = new TqrbDBDateEdit(this);
    m_date->setObjectName(QStringLiteral("edDate"));
    layout->addWidget(m_date);
    auto *buttons = new QHBoxLayout;
    m_new = new QPushButton(QStringLiteral("Расчитать новые остатки"), this);
    m_new->setObjectName(QStringLiteral("bbNew"));
    m_new->setDefault(true);
    m_delete = new QPushButton(QStringLiteral("Удаление последних остатков"), this);
    m_delete->setObjectName(QStringLiteral("bbDelete"));
    // With autoDefault off, focus on this button does not make it a dialog's default, so Enter
    // does not start a deletion that way.
    m_delete->setAutoDefault(false);
    buttons->addWidget(m_new);
    buttons->addWidget(m_delete);
    layout->addLayout(buttons);
    layout->addStretch();

    connect(m_date, &QLineEdit::textChanged, this, [this] { UpdateNewButton(); });
    connect(m_new, &QPushButton::clicked, this, [this] { Guarded([this] { NewClick(); }); });
    connect(m_delete, &QPushButton::clicked, this, [this] { Guarded([this] { DeleteClick(); }); });
    // The window's placement (kept by the saver itself) and the date.
    rsPropSaver->SetProperties({QStringLiteral("edDate.Date")});
}

TDMSession *TFormConstBankKassa::Session() const
{
    return RequireSession(FormSession());
}

void TFormConstBankKassa::FormShow()
{
    TFormBaseFMdi::FormShow();
    Guarded([this] { RefreshState(); });
}

// Text that does not parse gives an empty date instead of an error, because this runs on each
// change of the text, while a date is still being typed.
TDateTime TFormConstBankKassa::EnteredDate() const
{
    try {
        return m_date->ParseText();
    } catch (const Exception &) {
        return TDateTime();
    }
}

void TFormConstBankKassa::UpdateNewButton()
{
    const TDateTime date = EnteredDate();
    // Only the last date itself and an empty date disable the button. With a last date of 31
    // March, 28 February leaves it enabled, and NewClick then answers with a message.
    m_new->setEnabled(!date.isEmpty() && date != m_lastDate);
}

void TFormConstBankKassa::RefreshState()
{
    m_lastDate = ReadLastRestDate(Session());
    if (EnteredDate() != m_lastDate)
        m_date->SetDate(m_lastDate);
    m_delete->setEnabled(!m_lastDate.isEmpty());
    // Called directly because m_lastDate can change while the editor's text does not: after a
    // computation the entered date has become the last one, and no textChanged would disable the
    // button.
    UpdateNewButton();
}

void TFormConstBankKassa::NewClick()
{
    TDMSession *session = Session();
    const TDateTime date = EnteredDate();
    // Without a date the button is disabled; a stray call computes nothing.
    if (date.isEmpty())
        return;
    // With no rests stored m_lastDate is 0, so a first computation at a present-day date passes
    // this check.
    if (date < m_lastDate) {
        FormMessage(QStringLiteral("Ошибка"),
                    QStringLiteral("Введенная дата меньше даты последних расчитанных остатков: ") +
                        session->DateToStrSession(m_lastDate),
                    TMsgKind::Error);
        return;
    }
    TTransactionGuard transaction(session);
    ComputeRestsAt(session, date);
    // Reread before the commit, so an exception while reading also leaves without committing the
    // computed rests.
    RefreshState();
    transaction.Commit();
}

void TFormConstBankKassa::DeleteClick()
{
    TDMSession *session = Session();
    // The question names the same m_lastDate that is passed to DeleteRestsFrom, so the user
    // confirms exactly the date used. Any answer but Yes changes nothing.
    if (FormAsk(QStringLiteral("Вопрос"),
                QStringLiteral("Удалить остатки на дату: ") + session->DateToStrSession(m_lastDate),
                TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
        return;
    TTransactionGuard transaction(session);
    DeleteRestsFrom(session, m_lastDate);
    RefreshState();
    transaction.Commit();
}

TDateTime TFormConstBankKassa::ReadLastRestDate(TDMSession *session)
{
    return TpdFinMoneyOborot::GetLastMoneyRestDate(session);
}

void TFormConstBankKassa::ComputeRestsAt(TDMSession *session, TDateTime date)
{
    TpdFinMoneyOborot::CreateMoneyRestsOnDate(session, date);
}

void TFormConstBankKassa::DeleteRestsFrom(TDMSession *session, TDateTime date)
{
    TpdFinMoneyOborot::DeleteMoneyRestsFrom(session, date);
}

void RegisterBankKassaForm()
{
    if (!FindFormClass(TFormConstBankKassa::Class().ClassName()))
        RegisterFormClass(TFormConstBankKassa::Class(), QStringLiteral("Настройка Банк/Касса"));
}
