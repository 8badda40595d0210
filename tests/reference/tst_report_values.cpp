// The values report templates read, answered by the reference books over
// the database of a new installation.

#include "ref_fixture.h"

#include "rates/ref_currency.h"
#include "report/form_report_base.h"

namespace {

using ReportValuesTest = RefTest;

TEST_F(ReportValuesTest, CurrencyFunctionsUseTheCurrencyOfTheDatabase)
{
    MainSession = session;
    // Clears the global when the test ends, also when an exception or a fatal assertion leaves it
    // early, so that no later test finds a pointer to this session.
    const auto reset = qScopeGuard([] { MainSession = nullptr; });
    std::unique_ptr<TFormBase> created(TFormBaseReportBase::Class().CreateKeyed(nullptr, TempForCaptionKey));
    auto *form = static_cast<TFormBaseReportBase *>(created.get());
    form->SetSessions(session);
    TFWPtr<TpdCurrency> byn(Load<TpdCurrency>(BYN));
    const auto call = [form](const char *name, const QString &amount, const QString &currency) {
        // The preset text shows whether the function wrote its result: for the unknown currency
        // "-1" an empty string has to replace it, so a function that simply returned would fail
        // the test.
        QVariant value = QStringLiteral("untouched");
        form->CallReportFunction(QString::fromLatin1(name), amount, currency, QVariant(), value);
        return value.toString();
    };
    EXPECT_EQ(call("ToText", QStringLiteral("1234.05"), QStringLiteral("-933")),
              byn->SumInWords(1234.05, true, false, QStringLiteral(" "), false));
    // ToTextUSD is compared with the same SumInWords call as ToText except for the third argument,
    // true here and false above.
    EXPECT_EQ(call("ToTextUSD", QStringLiteral("1234.05"), QStringLiteral("-933")),
              byn->SumInWords(1234.05, true, true, QStringLiteral(" "), false));
    EXPECT_EQ(call("PSumToPSumName", QStringLiteral("5"), QStringLiteral("-933")), byn->NumberWithUnitName(5));
    EXPECT_EQ(call("ToText", QStringLiteral("10"), QStringLiteral("-1")), QString()) << "no such currency";
    EXPECT_FALSE(call("ToText", QStringLiteral("10"), QStringLiteral("-933")).isEmpty());
}

} // namespace
