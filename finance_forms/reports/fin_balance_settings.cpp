/*
 * Collects the filters of a balance report in one widget and tells its owner about changes through
 * two callbacks. A value comes from a reference book picker, from typing or from a control, is
 * kept in the widgets and the two id members, and is read back through the getters. Changed() is
 * the common path to OnChange, while OnTaskChosen follows it when a task is set. The chosen group
 * is held twice, here and in the organisation filter, and both copies have to change together.
 */
#include "reports/fin_balance_settings.h"

#include "form_services.h"
#include "fw_errors.h"
#include "org/ref_org_filter.h"
#include "reference_pickers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int GroupBook = 6004;
constexpr int UserBook = 6060;
constexpr int TaskBook = 19003;

// A read-only text with a picker button.
QLineEdit *PickerRow(QWidget *parent, QFormLayout *form, const QString &caption, const std::function<void()> &pick)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *edit = new QLineEdit(row);
    auto *button = new QToolButton(row);
    button->setText(QStringLiteral("..."));
    layout->addWidget(edit, 1);
    layout->addWidget(button);
    QObject::connect(button, &QToolButton::clicked, row, [pick] { Guarded(pick); });
    form->addRow(caption, row);
    return edit;
}

// The key and the text of a pick by "ID;Name" columns.
bool PickKeyAndName(int book, TDMSession *session, const QString &columns, TObjectID &id, QString &name)
{
    // When the picker returns false, id and name keep the caller's values.
    TSelectParams params;
    params.KeyField = columns;
    params.Session = session;
    if (!SelectFromReferenceBook(book, params))
        return false;
    // Two requested columns are expected back as a list: (15, "North") gives id 15 and name
    // "North". A bare value 15 has no list form and serves as both, giving id 15 and name "15".
    const QVariantList values = params.KeyValue.toList();
    if (values.isEmpty()) {
        id = StrToID(params.KeyValue.toString());
        name = params.KeyValue.toString();
    } else {
        id = StrToID(values.value(0).toString());
        name = values.value(1).toString();
    }
    return true;
}

} // namespace

TFinBalanceSettings::TFinBalanceSettings(QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    m_group = PickerRow(this, form, QStringLiteral("По группе организаций"), [this] { PickGroup(); });
    m_group->setObjectName(QStringLiteral("edOrgTree"));
    m_owner = PickerRow(this, form, QStringLiteral("Владелец"), [this] { PickOwner(); });
    m_owner->setObjectName(QStringLiteral("edOwner"));
    m_task = PickerRow(this, form, QStringLiteral("По задаче"), [this] { PickTask(); });
    m_task->setObjectName(QStringLiteral("edTask"));
    // The task is locked against typing because its id can come from SetTask alone; the owner may
    // be typed freely, and emptying the group text drops the group.
    m_task->setReadOnly(true);
    m_debtor = new QCheckBox(QStringLiteral("Вывести только должников"), this);
    form->addRow(m_debtor);
    m_typeX = new QComboBox(this);
    m_typeX->setObjectName(QStringLiteral("cbTypeX"));
    m_typeX->addItems({QStringLiteral("Белые"), QStringLiteral("Серые"), QStringLiteral("Все")});
    m_typeX->setCurrentIndex(0);
    // Hidden explicitly, so showing the parent form does not reveal it. Index 0 still counts as
    // the choice while the box is out of sight.
    m_typeX->setVisible(false);
    form->addRow(m_typeX);

    m_orgs = new TFrameOrgFilter(this);
    m_orgs->setTitle(QStringLiteral("Организации"));
    layout->addWidget(m_orgs, 1);
    auto *buttons = new QHBoxLayout;
    auto *add = new QPushButton(QStringLiteral("Добавить"), this);
    auto *remove = new QPushButton(QStringLiteral("Удалить"), this);
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            // The frame's own changes are not connected to anything here, so the handler reports
            // them itself after the click.
            m_orgs->pmInsertClick();
            Changed();
        });
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        Guarded([this] {
            m_orgs->pmDelClick();
            Changed();
        });
    });

    m_typeXAction = new QAction(this);
    m_typeXAction->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    m_typeXAction->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works only once the action belongs to a widget; with the window context it then
    // fires wherever the focus is in that window.
    addAction(m_typeXAction);
    connect(m_typeXAction, &QAction::triggered, this, [this] { ToggleTypeX(); });

    // A cleared group text clears the group.
    connect(m_group, &QLineEdit::textEdited, this, [this](const QString &text) {
        // textEdited comes from typing and not from setText(), so SetGroup() does not pass through
        // here and calls Changed() itself.
        if (text.isEmpty()) {
            m_groupId = TObjectID();
            m_orgs->GroupID = TObjectID();
        }
        Changed();
    });
    // textChanged also fires for setText(), which is why SetOwner() has no Changed() call of its
    // own. Setting the same text again gives no signal.
    connect(m_owner, &QLineEdit::textChanged, this, [this] { Changed(); });
    connect(m_debtor, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(m_typeX, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
}

void TFinBalanceSettings::Changed()
{
    // Calling an empty std::function throws, so an owner that sets no callback is allowed for.
    if (OnChange)
        OnChange();
}

void TFinBalanceSettings::SetGroup(TObjectID id, const QString &name)
{
    m_groupId = id;
    // The filter gets the same id, so that its organisations and GroupID() speak of one group.
    m_orgs->GroupID = id;
    m_group->setText(name);
    Changed();
}

QString TFinBalanceSettings::Owner() const
{
    // An owner typed as spaces counts as empty.
    return m_owner->text().trimmed();
}

void TFinBalanceSettings::SetOwner(const QString &name)
{
    m_owner->setText(name);
}

void TFinBalanceSettings::SetTask(TObjectID id, const QString &name)
{
    // The id is stored before either callback runs, so a report started from OnTaskChosen reads
    // the new task. Changed() goes first to let the owner mark its data stale before the refresh.
    // Choosing the same task again still sends both.
    m_taskId = id;
    m_task->setText(name);
    Changed();
    if (OnTaskChosen)
        OnTaskChosen();
}

QString TFinBalanceSettings::OrgIDList() const
{
    return m_orgs->GetIDList();
}

bool TFinBalanceSettings::OnlyDebtors() const
{
    return m_debtor->isChecked();
}

int TFinBalanceSettings::TypeX() const
{
    // The index is returned whether or not the box is shown: with "Все" chosen and the box hidden
    // again, the result stays 2.
    return m_typeX->currentIndex();
}

void TFinBalanceSettings::PickGroup()
{
    TObjectID id;
    QString name;
    if (PickKeyAndName(GroupBook, FormSessionOf(this), QStringLiteral("ID;Name"), id, name))
        SetGroup(id, name);
}

void TFinBalanceSettings::PickOwner()
{
    TSelectParams params;
    // The owner is kept as a name with no id, so the name itself is requested as the key.
    params.KeyField = QStringLiteral("Name");
    params.Session = FormSessionOf(this);
    if (SelectFromReferenceBook(UserBook, params))
        SetOwner(params.KeyValue.toString());
}

void TFinBalanceSettings::PickTask()
{
    TObjectID id;
    QString name;
    if (PickKeyAndName(TaskBook, FormSessionOf(this), QStringLiteral("ID;name"), id, name))
        SetTask(id, name);
}

void TFinBalanceSettings::ToggleTypeX()
{
    // isHidden() reads the box's own flag. isVisible() would also be false while a parent is
    // hidden, and the toggle would then show a box that is already switched on.
    m_typeX->setHidden(!m_typeX->isHidden());
}

void TFinBalanceSettings::HideTypeX()
{
    m_typeX->setVisible(false);
}
