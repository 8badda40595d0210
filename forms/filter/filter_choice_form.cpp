#include "filter_choice_form.h"

#include "filter_object.h"
#include "fw_dm.h"
#include "form_dialogs.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_variant.h"
#include "reference_pickers.h"

#include <QAction>
#include <QHeaderView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

TFormBaseFilter::TFormBaseFilter(TFilterObject *object, TDMSession *session, const QString &condition,
                                 QWidget *parent)
    : QDialog(parent), m_object(object), m_condition(condition)
{
    Q_UNUSED(session);
    setWindowTitle(QStringLiteral("Выбор значений"));
    setObjectName(QStringLiteral("FormBaseFilter"));
    auto *layout = new QVBoxLayout(this);
    auto *bar = new QToolBar(this);
    QAction *insert = bar->addAction(QStringLiteral("Добавить"));
    insert->setShortcut(QKeySequence(Qt::Key_Insert));
    QAction *remove = bar->addAction(QStringLiteral("Удалить"));
    remove->setShortcut(QKeySequence(Qt::Key_Delete));
    connect(insert, &QAction::triggered, this, [this] { Guarded([this] { InsertExecute(); }); });
    connect(remove, &QAction::triggered, this, [this] { Guarded([this] { DeleteExecute(); }); });
    layout->addWidget(bar);
    m_view = new QTreeWidget(this);
    m_view->setColumnCount(1);
    m_view->setHeaderLabels({QStringLiteral("Значение")});
    m_view->setRootIsDecorated(false);
    layout->addWidget(m_view);

    // The form's own copy of the picks.
    m_list = TFWObject::Create<TPDList>(session ? session : MainSession);
    m_list->LoadItems(object->PDClass(), nullptr);
    TPDList *picked = object->GetList();
    for (int i = 0; i < picked->GetCount(); ++i)
        m_list->Append()->CopyFrom(picked->GetItem(i), false, false);
    Reload();
}

TFormBaseFilter::~TFormBaseFilter()
{
    if (m_list)
        m_list->Free();
}

void TFormBaseFilter::Execute(TFilterObject *object, TDMSession *session, const QString &condition)
{
    TFormBaseFilter form(object, session, condition);
    form.exec();
}

void TFormBaseFilter::Reload()
{
    m_view->clear();
    for (int i = 0; i < m_list->GetCount(); ++i) {
        TPDObject *item = m_list->GetItem(i);
        auto *row = new QTreeWidgetItem(m_view);
        row->setText(0, Variant::ToString(GetPropValueByPath(item, m_object->DisplayField())));
        row->setData(0, Qt::UserRole, IDToStr(item->GetID()));
    }
}

void TFormBaseFilter::InsertExecute()
{
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.Condition = m_condition;
    params.MultiSelect = true;
    if (!SelectFromReferenceBook(m_object->TreeNum(), params, m_object->TreeFilterName()))
        return;
    for (const QString &text : PickedIDTexts(params.KeyValue)) {
        const TObjectID id = StrToID(text);
        if (m_list->LocateByID(false, id))
            continue;
        m_list->Append()->Load(id);
    }
    Reload();
}

void TFormBaseFilter::DeleteExecute()
{
    QTreeWidgetItem *current = m_view->currentItem();
    if (!current)
        return;
    if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить запис(и)ь?"), TMsgKind::Confirmation,
                mbYes | mbNo)
        != mrYes)
        return;
    if (m_list->LocateByID(false, StrToID(current->data(0, Qt::UserRole).toString()))) {
        TPDObject *item = m_list->GetCurrent();
        m_list->Remove(item);
    }
    Reload();
}

void TFormBaseFilter::done(int result)
{
    m_object->ReplacePicks(m_list);
    QDialog::done(result);
}
