#include "flow_forms_ui.h"

#include "flow_process.h"
#include "form_dialogs.h"
#include "form_progress.h"
#include "fw_ptr.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QVBoxLayout>

bool TFlowFormsUI::PickManualExports(TpdFlowDoc *doc, TObjectID processInID, QList<TObjectID> &picked)
{
    Q_UNUSED(doc);
    TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(MainSession, processInID));
    QDialog dialog(QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Экспорт документа"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *list = new QListWidget(&dialog);
    TpdProcessOutList *entries = process->ProcessOutList();
    for (int i = 0; i < entries->GetCount(); ++i) {
        TpdProcessOut *entry = entries->Item(i);
        if (entry->InExt() == 1 || entry->Disable() == 1)
            continue;
        auto *item = new QListWidgetItem(entry->Name(), list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
        item->setData(Qt::UserRole, QVariant::fromValue(entry->GetID().toInt()));
    }
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    picked.clear();
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            picked << TObjectID::fromInt(list->item(i)->data(Qt::UserRole).toLongLong());
    }
    return true;
}

void TFlowFormsUI::ShowCheckMessage(const QString &text)
{
    FormMessage(QStringLiteral("Проверка документа"), text, TMsgKind::Warning);
}

void InstallFlowFormsUI()
{
    static TFlowFormsUI ui;
    if (!FlowUI())
        SetFlowUI(&ui);
}

void TFlowFormsUI::ShowWaitWindow()
{
    ShowWaitForm();
}

void TFlowFormsUI::HideWaitWindow()
{
    HideWaitForm();
}
