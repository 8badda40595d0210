/*
 * Stands in for the reference books, so that a picker gets its choice from the test and not from
 * an open form. A caller first finds a node, which notes the book's number, and then selects,
 * which uses that number to look up the answer and to write the record. Both steps share the one
 * node, so they must come in pairs.
 */
#pragma once

#include "form_services.h"
#include "reference_pickers.h"

#include <QHash>
#include <QStringList>

// Reference books by number: the selection answers what the test set for
// the book and records what each book was asked.
class FlowPickers : public IReferenceFormServices
{
public:
    class Node : public TFormTreeNode
    {
    public:
        // The ID is the same for every book; only the number tells them apart.
        TObjectID ID() const override { return TObjectID::fromInt(99); }
        int Num() const override { return num; }
        QString Form() const override { return form; }
        QString Dll() const override { return QString(); }
        QString HelpURL() const override { return QString(); }
        QString FilterName() const override { return QString(); }
        void SetFilterName(const QString &) override {}
        TFormTreeNode *Parent() const override { return nullptr; }
        int num = 0;
        // A registered list-form class the pickers accept.
        QString form = QStringLiteral("TFormPickBook");
    };

    TFormTreeNode *FindTreeNode(int num, const QString &) override
    {
        // The same node is handed out each time, so an earlier pointer now shows the new number
        // too.
        node.num = num;
        return &node;
    }
    bool SelectRecordEx(const TFormClass &, TSelectParams &params) override
    {
        const QVariant filter = params.FilterValue;
        QStringList values;
        if (filter.typeId() == QMetaType::QVariantList) {
            // A byte is written as its number, so that 2 reads as 2 and not as a character.
            for (const QVariant &value : filter.toList())
                values << (value.typeId() == QMetaType::UChar ? QString::number(value.toInt()) : value.toString());
        } else {
            values << filter.toString();
        }
        asked << QStringLiteral("%1 key %2 list %3 filter %4%5%6")
                     .arg(node.num)
                     .arg(params.KeyField)
                     .arg(params.ListNumber)
                     .arg(values.join(QLatin1Char(',')))
                     .arg(params.AutoCommit ? QStringLiteral(" commit") : QString())
                     .arg(params.ReadOnly ? QStringLiteral(" read-only") : QString());
        // Recorded before the answer is looked up, so a refused selection leaves its trace as
        // well.
        filters << params.FilterValue;
        // A book without an answer acts like a cancelled choice: false, with KeyValue left as it
        // was.
        if (!answers.contains(node.num))
            return false;
        params.KeyValue = answers.value(node.num);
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

    Node node;
    QHash<int, QVariant> answers;
    QStringList asked;
    // The filter values of the selections, as they were given.
    QVariantList filters;
};
