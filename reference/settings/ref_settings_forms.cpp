/*
 * Edits the program's stored constants in two windows, one for settings shared by everybody and
 * one for the user's own, on a common base. The base supplies boxes that hold a picked record and
 * boxes with a chooser button, and reports user edits through Changed. LoadConstants fills the
 * boxes with the filling flag up, so that this does not count as an edit, and the FormShow methods
 * end by clearing the modified mark. SaveConstants makes its checks before the first write, so a
 * refused save leaves the constants as they were. In the shared window, membership of the
 * administrators decides which fields can be changed and written.
 */
#include "settings/ref_settings_forms.h"

#include "db/db_schema.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_services.h"
#include "fw_variant.h"
#include "rates/ref_currency.h"
#include "rates/ref_currency_dlg.h"
#include "staff/ref_employes.h"
#include "nsi/ref_nsi_books.h"
#include "org/ref_org.h"
#include "rates/ref_rates.h"
#include "staff/ref_staff_forms.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "shell_users.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The chooser lives inside the function, so it is built on first use and can be set from other
// start-up code whatever the order of static initialisation. Until one is set it tests as false.
TSettingsChooser &SettingsChooser()
{
    static TSettingsChooser chooser;
    return chooser;
}

// A chooser that was set replaces both dialogs. The Qt dialogs return an empty string on cancel,
// which AddChooserField takes as no choice.
QString Choose(TSettingsChoice kind, const QString &current, QWidget *owner)
{
    if (SettingsChooser())
        return SettingsChooser()(kind, current);
    if (kind == TSettingsChoice::Folder)
        return QFileDialog::getExistingDirectory(owner, QString(), current);
    return QFileDialog::getOpenFileName(owner, QString(), current, QStringLiteral("*.list"));
}

// The built-in group of the administrators.
constexpr qint64 AdministratorsGroupID = -2;

// Answers false when there is no session user or the group's record cannot be found, so in both
// cases the shared fields stay locked. The cast holds because the object was created from
// TpdUserGroup's own class.
bool MemberOfAdministrators(TDMSession *session)
{
    if (!SessionUser())
        return false;
    TFWPtr<TPDObject> group(LoadedOrEmpty(TpdUserGroup::Class(), session, TObjectID::fromInt(AdministratorsGroupID)));
    return group->HasID() && SessionUser()->IsMemberOf(static_cast<TpdUserGroup *>(group.get()));
}

// A number box's whole number, def when the text is none.
int BoxNumber(const QLineEdit *edit, int def)
{
    bool ok = false;
    // Spaces around the number are dropped, so " 25 " gives 25, while "", "12a" or a number too
    // large for int gives def.
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : def;
}

// Puts the editor and its button on one line, the editor taking the spare width. The row's parent
// is read from the editor before the editor moves into the row; afterwards it would be the row
// itself.
QWidget *Row(QWidget *editor, QWidget *button)
{
    auto *row = new QWidget(editor->parentWidget());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    editor->setParent(row);
    layout->addWidget(editor, 1);
    if (button) {
        button->setParent(row);
        layout->addWidget(button);
    }
    return row;
}

const QString SettingsError = QStringLiteral("Ошибка");

// Shows the box of a failed check and ends the save quietly.
[[noreturn]] void Refuse(const QString &text)
{
    FormMessage(SettingsError, text, TMsgKind::Error);
    // Abort leaves by an exception, so nothing after a Refuse call runs and the writes below the
    // checks are not reached.
    Abort();
}

} // namespace

// An empty chooser brings the Qt dialogs back.
void SetSettingsChooser(TSettingsChooser chooser)
{
    SettingsChooser() = std::move(chooser);
}

// An empty folder stays empty, or an unset one would turn into a lone separator, the root. Both
// kinds of slash count as an ending: "C:/Reports/" is kept, while "C:/Reports" gets the platform's
// separator.
QString WithTrailingSeparator(const QString &folder)
{
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QDir::separator();
}

// --- TSettingsPickEdit ---

TSettingsPickEdit::TSettingsPickEdit(const QString &name, QWidget *parent) : QLineEdit(parent)
{
    // The box is read-only for typing, so its text changes through code alone. The lock is tested
    // at the moment of the click; the action itself stays enabled.
    setObjectName(name);
    setReadOnly(true);
    m_pick = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    m_pick->setObjectName(name + QStringLiteral("Pick"));
    m_pick->setToolTip(QStringLiteral("Выбрать"));
    connect(m_pick, &QAction::triggered, this, [this] {
        if (!m_locked)
            emit pickRequested();
    });
}

// Typing is already barred by the constructor, so the lock needs just the flag, which stops
// picking and clearing, and the colour that shows it.
void TSettingsPickEdit::SetLocked(bool locked)
{
    m_locked = locked;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ReadOnlyColor(locked));
    setPalette(colours);
}

void TSettingsPickEdit::keyPressEvent(QKeyEvent *event)
{
    // Delete is consumed even when the box is locked, so it does not travel on to the parent
    // window. Other keys keep their usual meaning, such as moving the cursor or copying.
    if (event->key() == Qt::Key_Delete) {
        if (!m_locked)
            emit clearRequested();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

// --- TFormSettingsBase ---

TFormSettingsBase::TFormSettingsBase(QWidget *owner) : TFormBaseConstants(owner) {}

TFormSettingsBase::~TFormSettingsBase() = default;

QString TFormSettingsBase::CloseQuestion() const
{
    return QStringLiteral("Документ был изменён.\r\nСохранить изменения?");
}

// m_picks owns the field, and the returned pointer stays valid when more fields are added because
// each one is allocated on its own. The edit belongs to the client area. The class is kept by
// address, so pdClass must live as long as the form.
TFormSettingsBase::TPickField *TFormSettingsBase::AddPickField(const QString &objectName, const TPDClass &pdClass,
                                                               std::function<QString(TPDObject *)> name,
                                                               std::function<void()> pick)
{
    auto field = std::make_unique<TPickField>();
    field->edit = new TSettingsPickEdit(objectName, ClientArea());
    field->pdClass = &pdClass;
    field->name = std::move(name);
    TPickField *result = field.get();
    m_picks.push_back(std::move(field));
    connect(result->edit, &TSettingsPickEdit::pickRequested, this, [pick] { Guarded(pick); });
    connect(result->edit, &TSettingsPickEdit::clearRequested, this, [this, result] {
        Guarded([this, result] {
            // Clearing loads with an empty ID, which leaves an object without an ID rather than a
            // null pointer, so PickInto and the save can go on using field->object.
            SetPickedID(result, TObjectID());
            Changed();
        });
    });
    return result;
}

TPDObject *LoadedOrEmpty(const TPDClass &pdClass, TDMSession *session, TObjectID id)
{
    // A record removed since the constant named it shows as none.
    TFWPtr<TPDObject> object(pdClass.Create(session));
    // The outcome is not reported here: callers ask HasID. The guard frees the object if Load
    // throws; otherwise release hands it to the caller, who must own it.
    object->Load(id);
    return object.release();
}

// Replaces the held object and its text together, so the box shows the record that a save would
// pass on. The name function is called for a found record alone, and gets an object of the field's
// own class.
void TFormSettingsBase::SetPickedID(TPickField *field, TObjectID id)
{
    field->object.reset(LoadedOrEmpty(*field->pdClass, ConstantsSession(), id));
    field->edit->setText(field->object->HasID() ? field->name(field->object.get()) : QString());
}

// Takes just the ID from the source and loads a separate object, so the field does not depend on
// the lifetime of the source. A null source empties the field.
void TFormSettingsBase::SetPicked(TPickField *field, const TPDObject *source)
{
    SetPickedID(field, source ? source->GetID() : TObjectID());
}

// The button goes back through the out parameter, so that the caller can lay it beside the edit
// with Row and disable it when the fields are locked.
QLineEdit *TFormSettingsBase::AddChooserField(const QString &objectName, TSettingsChoice kind, QWidget **button)
{
    auto *edit = new QLineEdit(ClientArea());
    edit->setObjectName(objectName);
    auto *choose = new QToolButton(ClientArea());
    choose->setObjectName(objectName + QStringLiteral("Button"));
    choose->setText(QStringLiteral("..."));
    // textEdited reports typing but not setText. Loading therefore raises no change here, and the
    // button's handler below has to call Changed itself.
    connect(edit, &QLineEdit::textEdited, this, [this] { Changed(); });
    connect(choose, &QToolButton::clicked, this, [this, edit, kind] {
        Guarded([this, edit, kind] {
            const QString chosen = Choose(kind, edit->text(), this);
            if (chosen.isEmpty())
                return;
            // The separator is added to a chosen folder; a typed one is kept as typed.
            edit->setText(kind == TSettingsChoice::Folder ? WithTrailingSeparator(chosen) : chosen);
            Changed();
        });
    });
    *button = choose;
    return edit;
}

// Boxes wired to textChanged or valueChanged also report values set by code. Without the flag,
// loading the constants would mark the form as modified.
void TFormSettingsBase::Changed()
{
    if (!m_filling)
        SetModified(true);
}

// Opens a book on the current record and takes the chosen one. With a form class the book opens
// directly and the tree node may be absent; without one the node is the sole way in, so its
// absence is an error. A cancelled choice changes nothing. The field must already hold an object,
// even an empty one, because its ID is read first.
void TFormSettingsBase::PickInto(TPickField *field, int bookNum, const TFormClass *formClass, const QString &keyField)
{
    TSelectParams params;
    params.KeyField = keyField;
    params.KeyValue = IDToStr(field->object->GetID());
    params.Session = ConstantsSession();
    params.TreeNode = ReferenceFormServices().FindTreeNode(bookNum, QString());
    if (!formClass && !params.TreeNode)
        throw Exception(QStringLiteral("Не доступен справочник № ") + QString::number(bookNum));
    if (!(formClass ? SelectWithFormClass(formClass, params) : SelectFromTreeNode(params)))
        return;
    const QVariant &value = params.KeyValue;
    // The key may come back as a list, of which the first entry counts. value(0) on an empty list
    // gives an invalid QVariant instead of reading past the end.
    const QVariant first = value.typeId() == QMetaType::QVariantList ? value.toList().value(0) : value;
    SetPickedID(field, StrToID(Variant::ToString(first)));
    Changed();
}

// --- TFormConstantsGlobal ---

TFormConstantsGlobal::TFormConstantsGlobal(QWidget *owner) : TFormSettingsBase(owner)
{
    setWindowTitle(QStringLiteral("Общие настройки"));
    // Reads the property by its name, so one function serves organisations, employees and rate
    // types alike. fullName below casts instead and fits currencies alone.
    auto nameOf = [](TPDObject *object) { return GetPropValueByPath(object, QStringLiteral("Name")).toString(); };
    m_org = AddPickField(QStringLiteral("edOrg"), TpdOrg::Class(), nameOf, [this] { PickOrg(); });
    auto fullName = [](TPDObject *object) { return static_cast<TpdCurrency *>(object)->FullName(); };
    // The handler reads m_currency when it is clicked, not when it is made, so it may name the
    // member that this very call is about to set.
    m_currency = AddPickField(QStringLiteral("edCurrency"), TpdCurrency::Class(), fullName,
                              [this] { PickInto(m_currency, TFormCurrency::GetTreeID(), &TFormCurrency::Class()); });
    m_baseCurrency = AddPickField(QStringLiteral("edBaseCurrency"), TpdCurrency::Class(), fullName, [this] {
        PickInto(m_baseCurrency, TFormCurrency::GetTreeID(), &TFormCurrency::Class());
    });
    // The head and the chief accountant are both employees.
    m_boss = AddPickField(QStringLiteral("edBoss"), TpdMol::Class(), nameOf,
                          [this] { PickInto(m_boss, TFormEmployesq::GetTreeID(), &TFormEmployesq::Class()); });
    m_bookKeeper = AddPickField(QStringLiteral("edBookKeeper"), TpdMol::Class(), nameOf, [this] {
        PickInto(m_bookKeeper, TFormEmployesq::GetTreeID(), &TFormEmployesq::Class());
    });
    // No form class is given, so picking a rate type depends on the tree node being found.
    m_kursType = AddPickField(QStringLiteral("edKursType"), TpdKursType::Class(), nameOf,
                              [this] { PickInto(m_kursType, TpdKursType::GetTreeNodeID(), nullptr); });
    // These are second names for edits created above; the pick fields and the named members point
    // to the same widgets.
    edOrg = m_org->edit;
    edCurrency = m_currency->edit;
    edBaseCurrency = m_baseCurrency->edit;
    edBoss = m_boss->edit;
    edBookKeeper = m_bookKeeper->edit;
    edKursType = m_kursType->edit;

    edDateClose = new TqrbDateEdit(ClientArea());
    edDateClose->setObjectName(QStringLiteral("edDateClose"));
    // Unlike textEdited, textChanged also fires when SetDate fills the box, so LoadConstants must
    // keep the filling flag up.
    connect(edDateClose, &QLineEdit::textChanged, this, [this] { Changed(); });
    // The boxes accept any text; what is not a whole number is replaced by a default in BoxNumber
    // on saving.
    auto numberBox = [this](const char *name) {
        auto *edit = new QLineEdit(ClientArea());
        edit->setObjectName(QLatin1String(name));
        connect(edit, &QLineEdit::textEdited, this, [this] { Changed(); });
        return edit;
    };
    edMaxWindows = numberBox("edMaxWindows");
    edIncObjectId = numberBox("edIncObjectId");
    edCurrentId = numberBox("edCurrentId");
    // Shown for information: LoadConstants fills it and SaveConstants does not write it.
    edCurrentId->setReadOnly(true);
    edReportsFolder = AddChooserField(QStringLiteral("edReportsFolder"), TSettingsChoice::Folder, &btnReportsFolder);
    edReportsFolderSave =
        AddChooserField(QStringLiteral("edReportsFolderSave"), TSettingsChoice::Folder, &btnReportsFolderSave);
    edReportsList = AddChooserField(QStringLiteral("edReportsList"), TSettingsChoice::ListFile, &btnReportsList);
    cbOpenForms = new QCheckBox(QStringLiteral("Восстанавливать формы при открытии"), ClientArea());
    cbOpenForms->setObjectName(QStringLiteral("cbOpenForms"));
    cbReverseCourse = new QCheckBox(QStringLiteral("Использовать обратный курс"), ClientArea());
    cbReverseCourse->setObjectName(QStringLiteral("cbReverseCourse"));
    // The box is hidden, yet it is loaded and saved like the others, which carries the stored
    // setting through a save unchanged.
    cbReverseCourse->setVisible(false);
    cbReverseCourse->setEnabled(false);
    for (QCheckBox *box : {cbOpenForms, cbReverseCourse})
        connect(box, &QCheckBox::clicked, this, [this] { Changed(); });
    cbIdKind = new QComboBox(ClientArea());
    cbIdKind->setObjectName(QStringLiteral("cbIdKind"));
    // The position is the stored value, 0 to 2, so new kinds belong at the end and the bound in
    // LoadConstants must grow with them.
    cbIdKind->addItems({QStringLiteral("Стандарт"), QStringLiteral("Раздельные"), QStringLiteral("Автоматические")});
    connect(cbIdKind, &QComboBox::activated, this, [this] { Changed(); });
    cbOptimizerMode = new QComboBox(ClientArea());
    cbOptimizerMode->setObjectName(QStringLiteral("cbOptimizerMode"));
    cbOptimizerMode->setEditable(true);
    cbOptimizerMode->addItems({QString(), QStringLiteral("rule"), QStringLiteral("all rows"), QStringLiteral("default"),
                               QStringLiteral("first rows"), QStringLiteral("choose")});
    connect(cbOptimizerMode, &QComboBox::activated, this, [this] { Changed(); });
    // editingFinished also fires when the box merely loses the focus, so the text is compared with
    // the stored mode before it counts as a change.
    connect(cbOptimizerMode->lineEdit(), &QLineEdit::editingFinished, this, [this] {
        if (cbOptimizerMode->currentText() != GetOptimizerMode())
            Changed();
    });

    auto *layout = new QVBoxLayout(ClientArea());
    auto *org = new QFormLayout;
    org->addRow(QStringLiteral("Название организации"), edOrg);
    layout->addLayout(org);
    auto *currencies = new QGroupBox(QStringLiteral("Валюты"), ClientArea());
    auto *currencyRows = new QFormLayout(currencies);
    currencyRows->addRow(QStringLiteral("Национальная"), edCurrency);
    currencyRows->addRow(QStringLiteral("Базовая"), edBaseCurrency);
    layout->addWidget(currencies);
    auto *rows = new QFormLayout;
    rows->addRow(QStringLiteral("Директор"), edBoss);
    rows->addRow(QStringLiteral("Главный бухгалтер"), edBookKeeper);
    rows->addRow(QStringLiteral("Тип курса по умолчанию"), edKursType);
    rows->addRow(QStringLiteral("Дата закрытия операций в базе"), edDateClose);
    rows->addRow(QStringLiteral("Макс. число открытых окон"), edMaxWindows);
    rows->addRow(QStringLiteral("Шаг приращения идентификатора"), edIncObjectId);
    rows->addRow(QStringLiteral("Текущее значение идентификатора"), edCurrentId);
    rows->addRow(QStringLiteral("Директория с отчетами"), Row(edReportsFolder, btnReportsFolder));
    rows->addRow(QStringLiteral("Дир. для сохранения отчетов"), Row(edReportsFolderSave, btnReportsFolderSave));
    rows->addRow(QStringLiteral("Файл с отчетами"), Row(edReportsList, btnReportsList));
    rows->addRow(QStringLiteral("Тип ИД"), cbIdKind);
    rows->addRow(QString(), cbOptimizerMode);
    rows->addRow(cbOpenForms);
    rows->addRow(cbReverseCourse);
    layout->addLayout(rows);
    layout->addStretch();
}

void TFormConstantsGlobal::LoadConstants(TDMSession *session)
{
    SetFilling(true);
    // Lowers the flag on every way out, including an exception; a flag left up would silence
    // Changed for the rest of the form's life.
    const QScopeGuard filled([this] { SetFilling(false); });
    // Stays null when the read below fails, and SetPicked then shows an empty organisation.
    const TPDObject *org = nullptr;
    try {
        org = GetOrg(session);
    } catch (const Exception &) {
        // The organisation's book cannot be read here: the reports folder is
        // taken for the reason and set to the program's own.
        ShowTrayHint(QStringLiteral("Ошибка"),
                     QStringLiteral("Директория ") + GetReportsFolder() + QStringLiteral(" не найдена"), 3);
        TTransactionGuard transaction(session);
        // For a program folder /opt/app this stores /opt/app/Reports/.
        SetReportsFolder(WithTrailingSeparator(QDir(ProgramFolder()).filePath(QStringLiteral("Reports"))));
        transaction.Commit();
        // The running program's folder is renewed at once, since the stored constant has just
        // changed outside the save that leads to AfterSave.
        ReportsFolder = GetReportsFolder();
        // The text is built now and copied into the timer's function, whose context is the
        // application and not the form. The notice therefore still appears if the form is closed
        // within the five seconds.
        const QString notice = QStringLiteral("Директория для сохранения отчетов изменена на ") + GetReportsFolder();
        // The second notice follows without holding the window up.
        QTimer::singleShot(5000, QCoreApplication::instance(),
                           [notice] { ShowTrayHint(QStringLiteral("Внимание"), notice, 2); });
    }
    SetPicked(m_org, org);
    SetPickedID(m_currency, GetCurrencyId());
    SetPickedID(m_baseCurrency, GetBaseCurrencyId());
    SetPicked(m_boss, GetBoss(session));
    SetPicked(m_bookKeeper, GetBookKeeper(session));
    SetPicked(m_kursType, GetDefaultKursType(session));
    const TDateTime dateClose = GetDateClose();
    // A date without a positive value means none and is shown as an empty box.
    edDateClose->SetDate(dateClose.value() > 0 ? dateClose : TDateTime());
    edMaxWindows->setText(QString::number(GetMaxMDIWindows()));
    edIncObjectId->setText(QString::number(GetIncObjectId()));
    edReportsFolder->setText(GetReportsFolder());
    edReportsFolderSave->setText(GetReportsFolderSave());
    edReportsList->setText(GetReportsList());
    cbOpenForms->setChecked(GetOpenForms());
    cbReverseCourse->setChecked(GetUseReverseCourse());
    // A stored value outside the list is moved to the nearest end: 5 shows as 2 and -1 as 0.
    // Unbounded, the combo box would have no current item and a save would write -1.
    cbIdKind->setCurrentIndex(qBound(0, GetUseSeparateId(), 2));
    edCurrentId->setText(IDToStr(session->GetSequenceValue(QStringLiteral("OBJECTID"), 0)));
}

// The optimizer mode is filled here rather than in LoadConstants, so it needs the filling flag for
// itself. The modified mark is cleared last, after all that touches the widgets.
void TFormConstantsGlobal::FormShow()
{
    TFormSettingsBase::FormShow();
    SetFilling(true);
    cbOptimizerMode->setCurrentText(GetOptimizerMode());
    SetFilling(false);
    LockSharedFields(!MemberOfAdministrators(ConstantsSession()));
    SetModified(false);
}

// Besides the look, this sets the flag by which SaveConstants skips the shared constants. The
// check boxes are left out, as their values are saved for every user.
void TFormConstantsGlobal::LockSharedFields(bool locked)
{
    m_sharedLocked = locked;
    for (TSettingsPickEdit *edit : {edOrg, edCurrency, edBaseCurrency, edBoss, edBookKeeper, edKursType})
        edit->SetLocked(locked);
    // What every user's program reads and runs is shared too.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(edDateClose), edMaxWindows, edIncObjectId, edReportsFolder,
                            edReportsFolderSave, edReportsList}) {
        // Read-only rather than disabled, so the text can still be selected and copied.
        edit->setReadOnly(locked);
        QPalette colours = edit->palette();
        colours.setColor(QPalette::Base, ReadOnlyColor(locked));
        edit->setPalette(colours);
    }
    // A read-only edit still accepts setText, so its chooser button has to be disabled separately.
    for (QWidget *widget : {btnReportsFolder, btnReportsFolderSave, btnReportsList, static_cast<QWidget *>(cbIdKind),
                            static_cast<QWidget *>(cbOptimizerMode)})
        widget->setEnabled(!locked);
}

// The node is looked up beforehand so that a missing book ends in a message box and not in the
// exception PickInto would throw.
void TFormConstantsGlobal::PickOrg()
{
    TFormTreeNode *node = ReferenceFormServices().FindTreeNode(TpdOrg::GetTreeNodeID(), QString());
    if (!node) {
        FormMessage(SettingsError, QStringLiteral("Не могу найти справочник организаций - 6001"), TMsgKind::Error);
        return;
    }
    PickInto(m_org, TpdOrg::GetTreeNodeID(), nullptr, QStringLiteral("id"));
}

void TFormConstantsGlobal::SaveConstants(TDMSession *session)
{
    const TDateTime dateClose = edDateClose->ParseText();
    // The date is checked even when the shared fields are locked. An empty date passes, and so
    // does the working date itself: with a working date of 10 May, 11 May is refused and 10 May
    // accepted.
    if (dateClose.value() > 0 && dateClose > GetDateWork())
        Refuse(QStringLiteral("Дата закрытия операций в базе не может быть больше рабочей даты!"));
    // Locked fields are not written at all, rather than written back from the boxes, so the stored
    // values stay as they are.
    if (!m_sharedLocked) {
        SetDateClose(dateClose);
        try {
            SetOrg(session, m_org->object.get());
        } catch (const Exception &) {
            // The organisation is kept as it was; the other settings are saved.
        }
        SetCurrencyId(m_currency->object->GetID());
        SetBaseCurrencyId(m_baseCurrency->object->GetID());
        SetBoss(session, m_boss->object.get());
        SetBookKeeper(session, m_bookKeeper->object.get());
        SetDefaultKursType(session, m_kursType->object.get());
        // Text that is not a whole number is saved as 10, here and for the identifier step.
        SetMaxMDIWindows(BoxNumber(edMaxWindows, 10));
        SetIncObjectId(BoxNumber(edIncObjectId, 10));
        SetReportsFolder(edReportsFolder->text());
        SetReportsFolderSave(edReportsFolderSave->text());
        SetReportsList(edReportsList->text());
    }
    SetUseReverseCourse(cbReverseCourse->isChecked());
    SetOpenForms(cbOpenForms->isChecked());
    if (!m_sharedLocked) {
        SetUseSeparateId(cbIdKind->currentIndex());
        SetOptimizerMode(cbOptimizerMode->currentText());
    }
}

// The folders are read back from the constants and not from the boxes, so they are also right
// after a save that skipped the locked fields.
void TFormConstantsGlobal::AfterSave()
{
    // The running program reads its query files and reports from the new folders.
    ReportsFolder = GetReportsFolder();
    ReportsFolderSave = GetReportsFolderSave();
}

// --- TFormConstantsBso ---

TFormConstantsBso::TFormConstantsBso(QWidget *owner) : TFormSettingsBase(owner)
{
    setWindowTitle(QStringLiteral("Настройки пользователя"));
    auto dateBox = [this](const char *name) {
        auto *edit = new TqrbDateEdit(ClientArea());
        edit->setObjectName(QLatin1String(name));
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
        return edit;
    };
    edDateWork = dateBox("edDateWork");
    edPeriodBegin = dateBox("edPeriodBegin");
    edPeriodEnd = dateBox("edPeriodEnd");
    // A plain read-only edit with no picking: the employee is shown here but cannot be changed.
    edMol = new QLineEdit(ClientArea());
    edMol->setObjectName(QStringLiteral("edMol"));
    edMol->setReadOnly(true);
    m_orgTree = AddPickField(
        QStringLiteral("edOrgTree"), TpdOrgTree::Class(),
        [](TPDObject *object) { return static_cast<TpdOrgTree *>(object)->Name(); },
        [this] { PickInto(m_orgTree, TpdOrgTree::GetTreeNodeID(), nullptr); });
    edOrgTree = m_orgTree->edit;
    edFormFolder = AddChooserField(QStringLiteral("edFormFolder"), TSettingsChoice::Folder, &btnFormFolder);
    seFont = new QSpinBox(ClientArea());
    seFont->setObjectName(QStringLiteral("seFont"));
    // The spin boxes pull a value outside their range to the nearest end, so a stored font size of
    // 4 shows as 6 and a scale of 500 as 400.
    seFont->setRange(6, 48);
    seScale = new QSpinBox(ClientArea());
    seScale->setObjectName(QStringLiteral("seScale"));
    seScale->setRange(50, 400);
    for (QSpinBox *box : {seFont, seScale})
        connect(box, &QSpinBox::valueChanged, this, [this] { Changed(); });

    auto *layout = new QFormLayout(ClientArea());
    layout->addRow(QStringLiteral("Рабочая дата"), edDateWork);
    auto *period = new QGroupBox(QStringLiteral("Рабочий период"), ClientArea());
    auto *periodRows = new QFormLayout(period);
    periodRows->addRow(QStringLiteral("С"), edPeriodBegin);
    periodRows->addRow(QStringLiteral("По"), edPeriodEnd);
    layout->addRow(period);
    layout->addRow(QStringLiteral("Сотрудник"), edMol);
    auto *groupLabel = new QLabel(QStringLiteral("Группа\nорганизаций"), ClientArea());
    layout->addRow(groupLabel, edOrgTree);
    layout->addRow(QStringLiteral("Директория с настройками"), Row(edFormFolder, btnFormFolder));
    layout->addRow(QStringLiteral("Размер шрифта"), seFont);
    layout->addRow(QStringLiteral("Масштаб, %"), seScale);
}

void TFormConstantsBso::LoadConstants(TDMSession *session)
{
    SetFilling(true);
    const QScopeGuard filled([this] { SetFilling(false); });
    auto shown = [](TDateTime date) { return date.value() > 0 ? date : TDateTime(); };
    edDateWork->SetDate(shown(GetDateWork()));
    edPeriodBegin->SetDate(shown(GetDateWPeriodBegin()));
    edPeriodEnd->SetDate(shown(GetDateWPeriodEnd()));
    const TPDObject *mol = GetMol(session);
    // The form keeps its own loaded object for the save, and an employee that is missing becomes
    // an empty object, so m_mol can be used without a null check.
    m_mol.reset(LoadedOrEmpty(TpdMol::Class(), session, mol ? mol->GetID() : TObjectID()));
    edMol->setText(m_mol->HasID() ? static_cast<TpdMol *>(m_mol.get())->Name() : QString());
    const TPDObject *pdr = GetPdr(session);
    // This record has no box on the form; it is held so that SaveConstants can pass it back.
    m_pdr.reset(LoadedOrEmpty(TpdPdr::Class(), session, pdr ? pdr->GetID() : TObjectID()));
    SetPicked(m_orgTree, GetOrgTree(session));
    edFormFolder->setText(GetFormFolder());
    seFont->setValue(GetDefaultFont());
    bool ok = false;
    const int scale = GetUserConstStr(QStringLiteral("SCALE_TO")).trimmed().toInt(&ok);
    // A scale that is missing or not a number shows as 100 percent.
    seScale->setValue(ok ? scale : 100);
}

void TFormConstantsBso::FormShow()
{
    TFormSettingsBase::FormShow();
    SetModified(false);
}

void TFormConstantsBso::SaveConstants(TDMSession *session)
{
    const TDateTime work = edDateWork->ParseText();
    const TDateTime begin = edPeriodBegin->ParseText();
    const TDateTime end = edPeriodEnd->ParseText();
    const bool hasBegin = begin.value() > 0;
    const bool hasEnd = end.value() > 0;
    // A period may be open at either end, so the order is checked when both dates are given.
    if (hasBegin && hasEnd && begin > end)
        Refuse(QStringLiteral("Начальная дата периода не может быть больше конечной"));
    const TDateTime dateClose = GetDateClose();
    // Equality passes: with operations closed up to 31 March, a working date of 30 March is
    // refused and 31 March accepted.
    if (dateClose.value() > 0 && dateClose > work)
        Refuse(QStringLiteral("Дата закрытия операций в базе не может быть больше рабочей даты"));
    // Each given bound is tested by itself and belongs to the period. For 1 to 31 May, 31 May is
    // accepted and 1 June refused; with no end date, 1 June passes.
    if ((hasBegin && work < begin) || (hasEnd && work > end))
        Refuse(QStringLiteral("Рабочая дата должна попадать в рабочий период"));

    SetDateWork(work);
    // A missing bound is stored as an empty date, which LoadConstants shows as an empty box.
    SetDateWPeriod(hasBegin ? begin : TDateTime(), hasEnd ? end : TDateTime());
    SetMol(session, m_mol.get());
    SetPdr(session, m_pdr.get());
    SetOrgTree(session, m_orgTree->object.get());
    SetFormFolder(edFormFolder->text());
    SetDefaultFont(seFont->value());
    // The text holds plain digits because the spin box has no prefix or suffix. With a "%" suffix,
    // toInt in LoadConstants would fail and the scale would fall back to 100.
    SetUserConstStr(QStringLiteral("SCALE_TO"), seScale->text());
}

// The flag makes repeated calls harmless: the form classes and the script are registered once per
// run.
void RegisterSettingsForms()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormConstantsGlobal::Class(), QStringLiteral("Общие настройки"));
    RegisterFormClass(TFormConstantsBso::Class(), QStringLiteral("Настройки пользователя"));
    const QString package = TFormConstantsGlobal::GetPackageName();
    // Both tree nodes are inserted by one script, the two statements joined into a single text
    // under one name.
    RegisterSchemaScript(QStringLiteral("reference.settings"), 361,
                         TreeNodeInsertSQL(-6051, ReferenceBooksFolderID, QStringLiteral("Общие настройки"), package,
                                           QStringLiteral("TFormConstantsGlobal"), 6051, 6051) +
                             TreeNodeInsertSQL(-6050, ReferenceBooksFolderID, QStringLiteral("Настройки пользователя"),
                                               package, QStringLiteral("TFormConstantsBso"), 6050, 6050));
}
