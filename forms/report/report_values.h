#pragma once

// What the report forms read from the reference books: the own organisation
// and its parameters, the people the constants name, the user and the
// currencies. The reference books sit above the forms and install their
// implementation when they start; without one every value is empty.
//
// Template functions receive their arguments as expression texts; the report
// engine installs the evaluator it uses for its templates. Until one is
// installed an argument is evaluated as an expression of the program's
// script language.

#include "fw_types.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

class TDMSession;

class IReportValues
{
public:
    virtual ~IReportValues() = default;
    // A parameter of the own organisation by its code (empty when absent).
    virtual QString OrgParam(TDMSession *session, const QString &code) = 0;
    // The own organisation's full name and taxpayer number.
    virtual QString OrgFullName(TDMSession *session) = 0;
    virtual QString OrgUNN(TDMSession *session) = 0;
    virtual QString CurrentUserName() = 0;
    // The materially responsible person of the current user.
    virtual QString MolName(TDMSession *session) = 0;
    // The organisation's head, its post, and the chief accountant.
    virtual QString BossName(TDMSession *session) = 0;
    virtual QString BossPost(TDMSession *session) = 0;
    virtual QString BookKeeperName(TDMSession *session) = 0;
    // The user's working date (0 when none).
    virtual TDateTime DateWork() = 0;
    // The amount in words with the word forms of the currency of that
    // identifier (brackets on; English number words when english); none when
    // no such currency exists.
    virtual std::optional<QString> SumInWords(TDMSession *session, TObjectID currencyId, double amount,
                                              bool english) = 0;
    // The number followed by the currency's unit word chosen by it; none when
    // no such currency exists.
    virtual std::optional<QString> NumberWithUnitName(TDMSession *session, TObjectID currencyId, double number) = 0;
};

void SetReportValues(IReportValues *values);
// The installed values, or null.
IReportValues *ReportValues();

// Evaluates one argument text of a template function; raises its own error
// for a text it cannot evaluate.
using TReportExpressionEvaluator = std::function<QVariant(const QString &expression)>;
// An empty evaluator restores the default. Answers the evaluator it replaces.
TReportExpressionEvaluator SetReportExpressionEvaluator(TReportExpressionEvaluator evaluator);
QVariant EvaluateReportExpression(const QString &expression);
