/*
 * Replaces the two services report forms call, one for reference values and one for picking
 * records, with answers a test sets in advance. The test fills the public fields, the form calls
 * through the interface, and the test then compares what was recorded in asked. No session is used
 * and no dialog opens.
 */
#pragma once

// The reference values of the report forms as a test sets them.

#include "report/report_values.h"

#include <QHash>
#include <QStringList>

class FakeReportValues : public IReportValues
{
public:
    QString OrgParam(TDMSession *, const QString &code) override
    {
        // Recorded as the form spelled it, but looked up in upper case, so keys of orgParams must
        // be upper case. An unknown code gives an empty string.
        asked << code;
        return orgParams.value(code.toUpper());
    }
    QString OrgFullName(TDMSession *) override { return fullName; }
    QString OrgUNN(TDMSession *) override { return unn; }
    QString CurrentUserName() override { return user; }
    QString MolName(TDMSession *) override { return mol; }
    QString BossName(TDMSession *) override { return boss; }
    QString BossPost(TDMSession *) override { return bossPost; }
    QString BookKeeperName(TDMSession *) override { return bookKeeper; }
    TDateTime DateWork() override { return dateWork; }
    std::optional<QString> SumInWords(TDMSession *, TObjectID currencyId, double amount, bool english) override
    {
        // Only currencies the test listed are known; any other id gives no value, which lets a
        // test cover that branch.
        if (!currencies.contains(currencyId.toInt()))
            return std::nullopt;
        // With 12.5, a currency stored as "BYN" and english false, the result is "12.5 BYN ru".
        return QStringLiteral("%1 %2 %3")
            .arg(amount)
            .arg(currencies.value(currencyId.toInt()), english ? QStringLiteral("en") : QStringLiteral("ru"));
    }
    std::optional<QString> NumberWithUnitName(TDMSession *, TObjectID currencyId, double number) override
    {
        if (!currencies.contains(currencyId.toInt()))
            return std::nullopt;
        // Default formatting keeps six significant digits, so 1234567 would come out as
        // "1.23457e+06" before the currency text.
        return QString::number(number) + currencies.value(currencyId.toInt());
    }

    QHash<QString, QString> orgParams;
    QString fullName, unn, user, mol, boss, bossPost, bookKeeper;
    TDateTime dateWork;
    QHash<qint64, QString> currencies;
    QStringList asked;
};

#include "forms_fixture.h"
#include "reference_pickers.h"

#include <QVariantList>

// Reference-book picks and class-level selections answered from a queue:
// each request is recorded as "<book or class> <key> list <n> filter <value>".
class FakeReportPickers : public IReferenceFormServices
{
public:
    TFormTreeNode *FindTreeNode(int num, const QString &) override
    {
        // Each call replaces the previous node, so a pointer returned earlier is no longer valid.
        book = std::make_unique<FakeTreeNode>(num, num, nullptr);
        book->form = QStringLiteral("TFormBaseReportInfo");
        return book.get();
    }
    bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) override
    {
        // A list of values is recorded joined by commas, for example "1,2,3".
        const QString filter = params.FilterValue.typeId() == QMetaType::QVariantList
                                   ? params.FilterValue.toStringList().join(QLatin1Char(','))
                                   : params.FilterValue.toString();
        // The number is used only for the node FindTreeNode made last; a null or different node is
        // recorded by the form class name.
        const QString who = params.TreeNode && params.TreeNode == book.get() ? QString::number(params.TreeNode->Num())
                                                                             : formClass.ClassName();
        asked << QStringLiteral("%1 %2 list %3 filter %4").arg(who, params.KeyField).arg(params.ListNumber).arg(filter);
        // Runs after the request is recorded and before an answer is taken, so a test can inspect
        // the parameters or still add an answer.
        if (onSelect)
            onSelect(formClass, params);
        // An empty queue cancels as an invalid answer does. In both cases KeyValue stays as the
        // caller set it.
        if (answers.isEmpty())
            return false;
        const QVariant answer = answers.takeFirst();
        if (!answer.isValid())
            return false;
        params.KeyValue = answer;
        return true;
    }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
    {
        return nullptr;
    }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return nullptr; }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override {}
    int ExecuteEditDialog(const TFormClass &, TPDObject *, int, const QVariant &) override { return 2; }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &) override { return false; }

    std::unique_ptr<FakeTreeNode> book;
    // One per request; an invalid value cancels.
    QVariantList answers;
    QStringList asked;
    std::function<void(const TFormClass &, TSelectParams &)> onSelect;
};
