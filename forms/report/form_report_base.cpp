/*
 * Gives report forms their common ground: the sessions, the period check and the answers to what a
 * printed-form template asks for. A template function call enters through AnswerTemplateFunction,
 * which installs the print engine's evaluator, offers the call to the descendant form and then
 * hands the argument texts to CallReportFunction, where the local helpers evaluate and convert
 * them. Template variables take a separate path by name; both paths draw on the report values
 * provider and do without it when there is none. The provider is handed the form's session, which
 * is null until SetSessions runs.
 */
#include "report/form_report_base.h"

#include "form_registry.h"
#include "fw_dm.h"
#include "fw_user_dialogs.h"
#include "fw_variant.h"
#include "fw_words.h"
#include "list/list_services.h"
#include "print/print_engine.h"
#include "report/report_values.h"

#include <QScopeGuard>

#include <cmath>

namespace {

// Names the class object that was called, not the class whose entry raised, so the message points
// at the descendant lacking the entry.
[[noreturn]] void RaiseAbstract(const TReportFormClass &formClass, const char *entry)
{
    throw EAbstractError(
        QStringLiteral("Абстрактная ошибка: %1.%2").arg(formClass.ClassName(), QString::fromLatin1(entry)));
}

// The date of an evaluated argument: a date, a day number, or a text in the
// program's date format.
TDateTime ArgumentDate(const QVariant &value)
{
    // Typed dates are recognised by exact type first, then numbers as day numbers; whatever is
    // left is read as text.
    const int type = value.typeId();
    if (type == qMetaTypeId<TDateTime>())
        return value.value<TDateTime>();
    if (type == qMetaTypeId<TDate>())
        return value.value<TDate>();
    if (type == QMetaType::QDate)
        return TDateTime::fromDate(value.toDate());
    if (type == QMetaType::QDateTime)
        return TDateTime::fromQDateTime(value.toDateTime());
    if (Variant::IsNumeric(value))
        return TDateTime(Variant::ToFloat(value));
    const QString text = Variant::ToString(value).trimmed();
    // Cutting to ten characters drops a time part: "05.03.2024 14:30" is read as "05.03.2024".
    QDate date = QDate::fromString(text.left(10), QStringLiteral("dd.MM.yyyy"));
    // Takes days and months without a leading zero, such as "5.3.2024". The whole text has to
    // match here, so "5.3.2024 14:30" is refused.
    if (!date.isValid())
        date = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
    if (!date.isValid())
        throw Exception(QStringLiteral("'%1' не является датой").arg(text));
    return TDateTime::fromDate(date);
}

double ArgumentNumber(const QVariant &value)
{
    bool ok = false;
    const double number = Variant::ToFloat(value, &ok);
    // An empty value is no error: what ToFloat returned for it goes on as the number. Other values
    // that do not convert raise.
    if (!ok && !Variant::IsEmpty(value))
        throw Exception(QStringLiteral("'%1' не является числом").arg(Variant::ToString(value)));
    return number;
}

TObjectID ArgumentID(const QVariant &value)
{
    // Rounds instead of truncating, because the floating-point product can land just below the
    // whole raw value and would then name a neighbouring identifier.
    return TObjectID::fromRaw(std::llround(ArgumentNumber(value) * TObjectID::Scale));
}

// The argument is expression text, not a value; the result depends on the evaluator installed at
// the moment of the call.
QVariant Evaluated(const QVariant &argument)
{
    return EvaluateReportExpression(Variant::ToString(argument));
}

} // namespace

const TReportFormClass *AsReportFormClass(const TFormClass *formClass)
{
    // A null formClass gives null, so a failed lookup can be passed straight in.
    return dynamic_cast<const TReportFormClass *>(formClass);
}

const TReportFormClass &GetReportFormClass(const QString &className)
{
    const TReportFormClass *formClass = AsReportFormClass(FindReportForm(className));
    // Covers two cases with the same error: no form under that name, and a form that is not a
    // report form.
    if (!formClass)
        RaiseReportClassNotFound(className);
    return *formClass;
}

TFormBaseReportBase::TFormBaseReportBase(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("FormBaseReportBase"));
}

TFormBaseReportBase::~TFormBaseReportBase()
{
    // The descendant part is already destroyed here, so this runs this class's FormDestroy even
    // when a descendant overrides it.
    FormDestroy();
}

void TFormBaseReportBase::ExecuteReport(const TReportFormClass &formClass, TDMSession *, const QVariant &, bool,
                                        TFormTreeNode *, const QString &, int, const QVariant &, const QString &,
                                        const QString &, const QString &, const QString &)
{
    RaiseAbstract(formClass, "ExecuteReport");
}

void TFormBaseReportBase::ExecuteReportEx(const TReportFormClass &formClass, TDMSession *, const QVariant &, bool,
                                          TFormTreeNode *, const QString &, int, const QVariant &, int, const QString &,
                                          const QString &, const QString &, const QString &)
{
    RaiseAbstract(formClass, "ExecuteReportEx");
}

void TFormBaseReportBase::ExecutePatternReport(const TReportFormClass &formClass, TDMSession *, const QVariant &,
                                               const QString &, TFormTreeNode *, const QString &, int, const QVariant &,
                                               int, const QString &, const QString &, const QString &, const QString &,
                                               bool, const QString &)
{
    RaiseAbstract(formClass, "ExecutePatternReport");
}

void TFormBaseReportBase::FormCreate()
{
    TFormBase::FormCreate();
    // A report kind assigned before this call is lost; set it afterwards.
    ReportKind = 0;
}

void TFormBaseReportBase::FormDestroy()
{
    OwnedObject.reset();
}

TDMSession *TFormBaseReportBase::GetSession() const
{
    return Session;
}

TDMSession *TFormBaseReportBase::GetQuerySession() const
{
    return QuerySession;
}

void TFormBaseReportBase::SetSessions(TDMSession *session, TDMSession *querySession)
{
    Session = session;
    // Without a query session the datasets share the main one. A later call that omits it also
    // replaces a separate query session given earlier.
    QuerySession = querySession ? querySession : session;
    // Frames, filters and pickers on the form find their session through the
    // form: the same one the report reads from.
    SetFormSession(session);
}

void TFormBaseReportBase::GetOwnerFilterSQL(QString &condition) const
{
    // Replaces what condition held; nothing is appended to it.
    condition = ListServices().OwnerFilter(TreeNode());
}

bool TFormBaseReportBase::CheckPeriod(TDateTime dateFrom, TDateTime dateTo)
{
    PeriodStatus = PeriodChecking;
    QString refusal;
    // A negative value stands for a date not entered, while zero counts as entered. The checks
    // stop at the first failure, so with both dates absent just the start is reported. Equal dates
    // pass as a valid period.
    if (dateFrom.value() < 0) {
        refusal = QStringLiteral("Не введена начальная дата");
        PeriodStatus = PeriodNoStart;
    } else if (dateTo.value() < 0) {
        refusal = QStringLiteral("Не введена конечная дата");
        PeriodStatus = PeriodNoEnd;
    } else if (dateFrom > dateTo) {
        refusal = QStringLiteral("Начальная дата должна быть меньше конечной");
        PeriodStatus = PeriodReversed;
    }
    if (!refusal.isEmpty()) {
        // PeriodStatus already holds the reason when the box appears.
        ShowUserMessage(QStringLiteral("Ошибка"), refusal, TMsgKind::Error);
        return false;
    }
    PeriodStatus = PeriodValid;
    return true;
}

void TFormBaseReportBase::GetReportVariable(const QString &name, QVariant &value)
{
    IReportValues *values = ReportValues();
    TDMSession *session = GetSession();
    // The code starts after the ten-letter prefix and one separator character: "CurrentOrg.EMail"
    // asks for "EMail". Without a provider the answer is an empty text.
    const auto orgParam = [&](const QString &code) { return values ? values->OrgParam(session, code) : QString(); };
    // The checks are not exclusive: a later match overwrites an earlier one
    // ("CurrentOrg" matches the parameter prefix, then its own name).
    if (name.left(10).toUpper() == QLatin1String("CURRENTORG"))
        value = orgParam(name.mid(11));
    // The readers are stored as functions so that a value is fetched just for the name asked.
    // These names are case-sensitive, unlike the prefix check above.
    const std::pair<const char *, std::function<QString()>> named[] = {
        {"CurrentOrg", [&] { return values ? values->OrgFullName(session) : QString(); }},
        {"CurrentUser", [&] { return values ? values->CurrentUserName() : QString(); }},
        {"CurrentMol", [&] { return values ? values->MolName(session) : QString(); }},
        {"CurrentMail", [&] { return orgParam(QStringLiteral("MailAddress")); }},
        {"CurrentPhone", [&] { return orgParam(QStringLiteral("PhoneFax")); }},
        {"CurrentEMail", [&] { return orgParam(QStringLiteral("EMail")); }},
        {"CurrentUNN", [&] { return values ? values->OrgUNN(session) : QString(); }},
        {"CurrentOKPO", [&] { return orgParam(QStringLiteral("OKPO")); }},
        {"CurrentIATA", [&] { return orgParam(QStringLiteral("KodAgent")); }},
        {"BossName", [&] { return values ? values->BossName(session) : QString(); }},
        {"BossPost", [&] { return values ? values->BossPost(session) : QString(); }},
        {"BookKeeperName", [&] { return values ? values->BookKeeperName(session) : QString(); }},
        {"DatFrom", [&] { return DateToStr(GetDateFrom()); }},
        {"DatTo", [&] { return DateToStr(GetDateTo()); }},
        {"DateWork", [&] { return DateToStr(values ? values->DateWork() : TDateTime()); }},
    };
    for (const auto &[variable, read] : named)
        if (name == QLatin1String(variable))
            value = read();
    if (name == QLatin1String("AddDataReport"))
        value = AddDataReport;
}

void TFormBaseReportBase::CallReportFunction(const QString &name, const QVariant &arg1, const QVariant &arg2,
                                             const QVariant &arg3, QVariant &value)
{
    Q_UNUSED(arg3);
    const QString function = name.toUpper();
    if (function == QLatin1String("MONTH")) {
        // A date that does not convert is passed on as month 0 instead of raising.
        const QDate date = ArgumentDate(Evaluated(arg1)).toQDateTime().date();
        value = GetMonth(date.isValid() ? date.month() : 0, true).toLower();
        return;
    }
    if (function == QLatin1String("INTTOTEXT")) {
        const double amount = ArgumentNumber(Evaluated(arg1));
        // The fraction is dropped toward zero: 12.9 gives the words for 12, and -12.9 those for
        // -12.
        value = IntegerToWords(false, TObjectID::fromInt(qint64(std::trunc(amount))));
        return;
    }
    const bool toText = function == QLatin1String("TOTEXT");
    const bool toTextUSD = function == QLatin1String("TOTEXTUSD");
    const bool unitName = function == QLatin1String("PSUMTOPSUMNAME");
    // Leaves before evaluating the arguments, so an unknown name has no side effects and value
    // stays as it was, which AnswerTemplateFunction relies on.
    if (!toText && !toTextUSD && !unitName)
        return;
    // Both arguments are evaluated before anything changes.
    const double amount = ArgumentNumber(Evaluated(arg1));
    const TObjectID currencyId = ArgumentID(Evaluated(arg2));
    IReportValues *values = ReportValues();
    std::optional<QString> text;
    // A null currency or an absent provider leaves text unset.
    if (values && !currencyId.isNull())
        text = unitName ? values->NumberWithUnitName(GetSession(), currencyId, amount)
                        : values->SumInWords(GetSession(), currencyId, amount, toTextUSD);
    // Even without a text, value receives a valid, empty string, so the call counts as answered.
    value = text.value_or(QString());
}

QStringList TFormBaseReportBase::ReportFunctionNames()
{
    // Keep in step with the comparisons in CallReportFunction, which use the upper-case name.
    return {QStringLiteral("MONTH"), QStringLiteral("INTTOTEXT"), QStringLiteral("TOTEXT"), QStringLiteral("TOTEXTUSD"),
            QStringLiteral("PSUMTOPSUMNAME")};
}

bool TFormBaseReportBase::ReportUserFunction(const TPrintFunctionCall &call, QVariant &value)
{
    Q_UNUSED(call);
    Q_UNUSED(value);
    return false;
}

bool TFormBaseReportBase::AnswerTemplateFunction(const TPrintFunctionCall &call, QVariant &value)
{
    // The common functions evaluate their argument texts through the report
    // evaluator: here that is the engine's, in the row being printed. A call
    // nested in an argument puts back the evaluator of the call around it.
    TReportExpressionEvaluator previous =
        SetReportExpressionEvaluator([&call](const QString &text) { return call.EvaluateText(text); });
    // Restores on an exception too, such as a bad date argument. The installed evaluator holds a
    // reference to call and must not outlive this method.
    const auto restore = qScopeGuard([&previous] { SetReportExpressionEvaluator(std::move(previous)); });
    // Asked first, so a descendant can replace a common function of the same name, and with the
    // evaluator already in place.
    if (ReportUserFunction(call, value))
        return true;
    // A fresh variant is needed to detect an answer: value may already hold something, so its
    // validity would prove nothing.
    QVariant common;
    const auto argument = [&call](int index) {
        return index < call.arguments.size() ? QVariant(call.arguments.at(index)) : QVariant();
    };
    // Arguments go on as unevaluated texts; absent ones become invalid variants, and those past
    // the third are ignored.
    CallReportFunction(call.name, argument(0), argument(1), argument(2), common);
    if (!common.isValid())
        return false;
    value = common;
    return true;
}
