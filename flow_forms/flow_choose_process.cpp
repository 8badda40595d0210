/*
 * Settles on one process ID: candidates are gathered in one of three ways, chosen by the list
 * number, and the user is asked only when more than one is left. A single candidate is taken
 * without a question; an empty list gives a message and false. The question goes to the installed
 * hook if there is one, otherwise to a plain modal list. The answer travels back through the
 * processID reference, and false tells the caller that nothing was chosen.
 */
#include "flow_choose_process.h"

#include "flow_process.h"
#include "form_dialogs.h"
#include "form_services.h"
#include "fw_ptr.h"
#include "list/list_services.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

bool ShowProcessList(TpdProcessInList *candidates, TObjectID &processID)
{
    // The dialog lives on the stack and is the parent of the list and the buttons, so they go with
    // it on every return.
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Бизнес-процессы"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    for (int i = 0; i < candidates->GetCount(); ++i) {
        auto *item = new QListWidgetItem(candidates->Item(i)->Name(), list);
        // The ID rides with the item, so processes with equal names stay distinct.
        item->setData(Qt::UserRole, QVariant::fromValue(candidates->Item(i)->GetID().toInt()));
    }
    list->setCurrentRow(0);
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // Cancelling or closing the window leaves processID as the caller passed it.
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return false;
    processID = TObjectID::fromInt(list->currentItem()->data(Qt::UserRole).toLongLong());
    return true;
}

TProcessChoiceHook &ChoiceHook()
{
    static TProcessChoiceHook hook;
    return hook;
}

} // namespace

void SetProcessChoiceHook(TProcessChoiceHook hook)
{
    ChoiceHook() = std::move(hook);
}

bool ChooseProcessIn(TObjectID &processID, const QVariant &filterValue, int listNumber, TDMSession *session,
                     TFormTreeNode *node, const QString &extraCondition)
{
    // The rights of the processes' own node hold when the tree has it.
    if (IFormServices *services = FormServices()) {
        if (TFormTreeNode *processNode = services->FindTreeNodeByNum(6032))
            node = processNode;
    }
    // Only the last branch below uses this condition; lists 1 and 2 select by filterValue alone.
    QString condition = ListServices().OwnerFilter(node);
    if (!extraCondition.isEmpty())
        condition += QStringLiteral(" and (") + extraCondition + QLatin1Char(')');

    TFWPtr<TpdProcessInList> candidates;
    if (listNumber == 1) {
        const QVariantList values = filterValue.toList();
        // Missing trailing values become default IDs: for three values id(2) is the third one,
        // while id(3) and id(4) are TObjectID().
        auto id = [&](int index) {
            return index < values.size() ? TObjectID::fromInt(values.at(index).toLongLong()) : TObjectID();
        };
        candidates.reset(TpdProcessInList::CreateForService(session, values.value(1).toInt(), id(2), id(3), id(4)));
    } else if (listNumber == 2) {
        candidates.reset(TFWObject::Create<TpdProcessInList>(session));
        auto *process = static_cast<TpdProcessIn *>(candidates->Append());
        process->Load(TObjectID::fromInt(filterValue.toLongLong()));
        // A process that did not load is taken out again, so the count drops to 0 and the message
        // below is shown.
        if (!process->HasID())
            candidates->DeleteCurrent();
    } else {
        candidates.reset(TPDList::CreateByFilter<TpdProcessInList>(session, condition, &TpdProcessIn::Class()));
    }

    if (candidates->GetCount() == 0) {
        FormAsk(QStringLiteral("Информация"),
                QStringLiteral("Для пользователя ") + ListServices().CurrentUserName() +
                    QStringLiteral(" процессы на данный узел дерева не зарегистрированы."),
                TMsgKind::Information, mbYes);
        return false;
    }
    if (candidates->GetCount() == 1) {
        processID = candidates->Item(0)->GetID();
        return true;
    }
    return ChoiceHook() ? ChoiceHook()(candidates.get(), processID) : ShowProcessList(candidates.get(), processID);
}
