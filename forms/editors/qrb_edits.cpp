/*
 * Binds Qt input widgets to a dataset field through a TqrbEditCore member. The constructors give
 * the core a set of rules and callbacks: ShowValue puts the field's value into the widget,
 * TakeValue reads back what was entered, and ApplyReadOnly, where it is set, locks the widget.
 * User changes run the other way, from a widget signal through Guarded to the core's UserChanged.
 * Text-based editors vary this path by overriding FieldText and EditedValue, and the date editor
 * also keeps a parsed date in step with its text.
 */
#include "qrb_edits.h"

#include <QKeyEvent>
#include <QLocale>

const QString BadDateFormatText = QStringLiteral("Неверный формат даты!");

namespace {

// The flags are positional, so their order here gives the bare true and false at the call sites
// their meaning. Rules(true, false, true, true, false) turns on Colour, EnterRoutine and
// ExitEnglish and leaves FreezeRule and ImmediatePost off.
TqrbEditRules Rules(bool colour, bool freeze, bool enter, bool exitEnglish, bool immediate)
{
    TqrbEditRules rules;
    rules.Colour = colour;
    rules.FreezeRule = freeze;
    rules.EnterRoutine = enter;
    rules.ExitEnglish = exitEnglish;
    rules.ImmediatePost = immediate;
    return rules;
}

// The text of a field's value for editing.
QString EditText(TField *field)
{
    // A null field, as in an editor used unbound, shows as empty text.
    return field ? field->AsString() : QString();
}

} // namespace

// --- Text editors ------------------------------------------------------------------

TqrbDBEdit::TqrbDBEdit(QWidget *parent) : TqrbDBEdit(parent, Rules(true, true, true, true, false)) {}

// The callbacks call FieldText and EditedValue when they run, not when they are assigned, so the
// overrides of a derived editor take effect once it is constructed.
TqrbDBEdit::TqrbDBEdit(QWidget *parent, TqrbEditRules rules) : QLineEdit(parent), m_core(this, rules)
{
    m_core.ApplyReadOnly = [this](bool value) { setReadOnly(value); };
    m_core.ShowValue = [this](TField *field) { setText(FieldText(field)); };
    m_core.TakeValue = [this] { return EditedValue(); };
    // textEdited is emitted for typing but not for setText, so showing a field value does not come
    // back as a user change.
    connect(this, &QLineEdit::textEdited, this, [this] { Guarded([this] { m_core.UserChanged(); }); });
}

QString TqrbDBEdit::FieldText(TField *field) const
{
    return EditText(field);
}

QVariant TqrbDBEdit::EditedValue() const
{
    return text();
}

TqrbcxDBEdit::TqrbcxDBEdit(QWidget *parent) : TqrbDBEdit(parent)
{
    // The base constructor has already passed rules with immediate posting off, so the flag is
    // switched afterwards.
    m_core.SetImmediatePost(true);
}

TqrbDBMaskEdit::TqrbDBMaskEdit(QWidget *parent) : TqrbDBEdit(parent) {}

// Text that satisfies the mask goes out as it is, and a partly filled one is handed on too rather
// than refused here.
QVariant TqrbDBMaskEdit::EditedValue() const
{
    // A mask left blank is no value.
    return hasAcceptableInput() || !text().trimmed().isEmpty() ? QVariant(text()) : QVariant();
}

TqrbcxDBMaskEdit::TqrbcxDBMaskEdit(QWidget *parent) : TqrbDBMaskEdit(parent)
{
    m_core.SetImmediatePost(true);
}

// --- Currency ------------------------------------------------------------------------

TqrbDBCurrencyEdit::TqrbDBCurrencyEdit(QWidget *parent)
    : TqrbDBCurrencyEdit(parent, Rules(true, false, true, true, false))
{
}

TqrbDBCurrencyEdit::TqrbDBCurrencyEdit(QWidget *parent, TqrbEditRules rules) : TqrbDBEdit(parent, rules)
{
    setAlignment(Qt::AlignRight);
}

void TqrbDBCurrencyEdit::SetDecimalPlaces(int value)
{
    // Values outside 0 to 10 are clamped, so 12 becomes 10. The text on screen was built with the
    // old count, hence the reload.
    m_decimals = qBound(0, value, 10);
    m_core.Reload();
}

QString TqrbDBCurrencyEdit::FieldText(TField *field) const
{
    // A null amount stays blank, so it can be told from a real zero, which shows as 0.00 with two
    // decimals.
    if (!field || field->IsNull())
        return QString();
    // QString::number ignores the locale: 1234.5 with two decimals gives 1234.50, with a dot and
    // no group separators.
    return QString::number(field->AsFloat(), 'f', m_decimals);
}

// This one passes its own rules instead of switching the flag later, because EnterRoutine is off
// here while the base editor has it on.
TqrbcxDBCurrencyEdit::TqrbcxDBCurrencyEdit(QWidget *parent)
    : TqrbDBCurrencyEdit(parent, Rules(true, false, false, true, true))
{
}

// --- Memo ------------------------------------------------------------------------------

TqrbDBMemo::TqrbDBMemo(QWidget *parent) : QPlainTextEdit(parent), m_core(this, Rules(true, false, true, true, false))
{
    m_core.ApplyReadOnly = [this](bool value) { setReadOnly(value); };
    m_core.ShowValue = [this](TField *field) { setPlainText(EditText(field)); };
    m_core.TakeValue = [this] { return QVariant(toPlainText()); };
    // Unlike textEdited, textChanged is also emitted for text set by code, so reaching this
    // handler does not by itself mean typing.
    connect(this, &QPlainTextEdit::textChanged, this, [this] { Guarded([this] { m_core.UserChanged(); }); });
    SetTabStop(this, true);
    // Tab leaves the memo instead of inserting a tab character.
    setTabChangesFocus(true);
}

// --- Pick edit -------------------------------------------------------------------------

TqrbDBPickEdit::TqrbDBPickEdit(QWidget *parent) : QComboBox(parent), m_core(this, Rules(true, false, false, false, false))
{
    setEditable(true);
    // Pressing Enter must not add the typed text to the list of proposals.
    setInsertPolicy(QComboBox::NoInsert);
    m_core.ApplyReadOnly = [this](bool value) { lineEdit()->setReadOnly(value); };
    m_core.ShowValue = [this](TField *field) { setEditText(EditText(field)); };
    m_core.TakeValue = [this] { return QVariant(currentText()); };
    // Typing and picking from the list arrive by different signals, so both are connected. Neither
    // is emitted by setEditText in ShowValue.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { Guarded([this] { m_core.UserChanged(); }); });
    connect(this, &QComboBox::activated, this, [this] { Guarded([this] { m_core.UserChanged(); }); });
}

void TqrbDBPickEdit::showPopup()
{
    // The read-only flag of the line edit stops typing only; the list would still open without
    // this test.
    if (!m_core.ReadOnly())
        QComboBox::showPopup();
}

TqrbcxDBPickEdit::TqrbcxDBPickEdit(QWidget *parent) : TqrbDBPickEdit(parent)
{
    m_core.SetImmediatePost(true);
}

// --- Check edit ------------------------------------------------------------------------

TqrbDBCheckEdit::TqrbDBCheckEdit(QWidget *parent)
    : QCheckBox(parent), m_core(this, Rules(false, false, false, false, false))
{
    // A missing or null field shows as unchecked. setChecked does not emit clicked, so loading is
    // not taken for a user change.
    m_core.ShowValue = [this](TField *field) { setChecked(field && !field->IsNull() && field->AsBoolean()); };
    m_core.TakeValue = [this] { return QVariant(isChecked()); };
    connect(this, &QCheckBox::clicked, this, [this] { Guarded([this] { m_core.UserChanged(); }); });
}

void TqrbDBCheckEdit::nextCheckState()
{
    // QCheckBox has no read-only mode, so the state is held by skipping the step that would toggle
    // it.
    if (!m_core.ReadOnly())
        QCheckBox::nextCheckState();
}

TqrbcxDBCheckEdit::TqrbcxDBCheckEdit(QWidget *parent) : TqrbDBCheckEdit(parent)
{
    m_core.SetImmediatePost(true);
}

// --- Time edit -------------------------------------------------------------------------

TqrbDBTimeEdit::TqrbDBTimeEdit(QWidget *parent) : QTimeEdit(parent), m_core(this, Rules(true, false, false, false, false))
{
    setDisplayFormat(QStringLiteral("HH:mm"));
    m_core.ApplyReadOnly = [this](bool value) { setReadOnly(value); };
    // A time is taken as it is and a date with time gives its time part; other values, null
    // included, show as 00:00.
    m_core.ShowValue = [this](TField *field) {
        const QVariant value = field ? field->AsVariant() : QVariant();
        QTime time(0, 0);
        if (value.metaType().id() == QMetaType::QTime)
            time = value.toTime();
        else if (value.metaType().id() == QMetaType::QDateTime)
            time = value.toDateTime().time();
        setTime(time);
    };
    m_core.TakeValue = [this] { return QVariant(time()); };
    connect(this, &QTimeEdit::timeChanged, this, [this] { Guarded([this] { m_core.UserChanged(); }); });
}

// --- Date edit -------------------------------------------------------------------------

TqrbDBDateEdit::TqrbDBDateEdit(QWidget *parent) : TqrbDBEdit(parent, Rules(true, false, false, false, false))
{
    setInputMask(QStringLiteral("99.99.9999;_"));
    // Removes the handler connected by the TqrbDBEdit constructor, which reports changes without
    // saying whether the date is complete. It must run before the next connect, or the new handler
    // would be removed as well.
    disconnect(this, &QLineEdit::textEdited, this, nullptr);
    connect(this, &QLineEdit::textEdited, this, [this] { Guarded([this] { TextEdited(); }); });
}

void TqrbDBDateEdit::SetDate(TDateTime value)
{
    // Anything below day 0, the "no date" marker included, is no date.
    if (value.value() < 0)
        value = TDateTime();
    m_date = value;
    // setText does not emit textEdited, so a date set by code has to be reported to the core here,
    // except while the core is loading a value.
    const bool loading = m_core.Loading();
    setText(value.isEmpty() ? QString() : value.date().toString(QStringLiteral("dd.MM.yyyy")));
    if (!loading)
        m_core.UserChanged();
}

TDateTime TqrbDBDateEdit::ParseText() const
{
    // An untouched mask still yields its dots, so they are removed before testing for blank: ".."
    // counts as no date, while "31.02.2024" goes on to the check below and is refused.
    QString digits = text();
    digits.remove(QLatin1Char('.'));
    if (digits.trimmed().isEmpty())
        return TDateTime();
    const QDate date = QDate::fromString(text(), QStringLiteral("dd.MM.yyyy"));
    if (!date.isValid())
        throw Exception(BadDateFormatText);
    return TDateTime::fromDate(date);
}

QString TqrbDBDateEdit::FieldText(TField *field) const
{
    TDateTime date;
    if (field && !field->IsNull())
        date = field->AsDateTime();
    if (date.value() < 0)
        date = TDateTime();
    // The parsed date follows the shown text, so Date() agrees with the field after loading. The
    // cast is needed because the overridden method is const.
    const_cast<TqrbDBDateEdit *>(this)->m_date = date;
    return date.isEmpty() ? QString() : date.date().toString(QStringLiteral("dd.MM.yyyy"));
}

QVariant TqrbDBDateEdit::EditedValue() const
{
    // If the text is no date, the exception leaves before m_date changes, so the last good date is
    // kept.
    const TDateTime date = ParseText();
    const_cast<TqrbDBDateEdit *>(this)->m_date = date;
    return date.isEmpty() ? QVariant() : QVariant(date.date());
}

void TqrbDBDateEdit::TextEdited()
{
    // Only a whole date (or none) is posted while typing; anything else waits
    // for the editor to be left, where it is checked.
    bool complete = true;
    try {
        // While "05.03.2" is being typed this throws and m_date keeps its earlier value; the
        // change is still reported below, marked as incomplete.
        m_date = ParseText();
    } catch (const Exception &) {
        complete = false;
    }
    m_core.UserChanged(complete);
}

TqrbcxDBDateEdit::TqrbcxDBDateEdit(QWidget *parent) : TqrbDBDateEdit(parent)
{
    m_core.SetImmediatePost(true);
}
