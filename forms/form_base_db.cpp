/*
 * Gives data forms their OK/Cancel panel, one edited record shown through a dataset, and the rules
 * for closing. ExecuteEditDialog makes the form with CreateWithParams, which hands the parameters
 * to InitWithParams; that puts a working copy, or the object itself, into a one-class list behind
 * the dataset. OpenEditing then opens the dataset, and FormShow sets the caption, the locking and
 * the first focus. OK goes through PressOk to validation and saving, and every close passes
 * FormCloseQuery by way of done. The parameters, the list, the dataset and the working copy are
 * the shared state, so the dataset is closed before its list is emptied or freed.
 */
#include "form_base_db.h"

#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_ptr.h"
#include "lang_texts.h"
#include "list/list_services.h"
#include "reference_pickers.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <memory>

// Light yellow: in BGR order 0x99FFFF is blue 0x99, green 0xFF and red 0xFF, that is RGB (255,
// 255, 153).
const QColor TFormBaseDB::ReadOnlyColor = ColorFromBGR(0x99FFFF);

namespace {

// Runs an action on a double click of the widget it watches.
class TDoubleClickWatch : public QObject
{
public:
    // The watched widget is also the parent, so the watch is deleted with it and needs no owner of
    // its own.
    TDoubleClickWatch(QWidget *watched, std::function<void()> action) : QObject(watched), m_action(std::move(action))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick)
            m_action();
        // The inherited filter returns false, so the widget still receives the double click after
        // the action has run.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_action;
};

// A function-local static is built on first use, so the hook can be set even while other files'
// globals are still being initialised.
TFillReferenceEditHook &FillReferenceEditHook()
{
    static TFillReferenceEditHook hook;
    return hook;
}

// The first top-level QMainWindow, or null when the application has none; callers must allow for
// null.
QMainWindow *MainWindow()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *main = qobject_cast<QMainWindow *>(w))
            return main;
    }
    return nullptr;
}

// Dynamic property in which a control keeps the focus policy it had before it was first switched.
const char *const focusPolicyKey = "korvelFocusPolicy";

// The read-only switch of one control, by kind; false when the kind has none.
bool ApplyReadOnly(QWidget *control, bool readOnly)
{
    // Asking the meta-object covers line edits, spin boxes, text editors and any custom control
    // that declares a writable readOnly property, without naming their classes.
    const QMetaObject *meta = control->metaObject();
    const int index = meta->indexOfProperty("readOnly");
    if (index >= 0 && meta->property(index).isWritable()) {
        control->setProperty("readOnly", readOnly);
    } else if (qobject_cast<QComboBox *>(control)) {
        // A combo box declares no readOnly property, so it is disabled as a whole.
        control->setEnabled(!readOnly);
    } else if (auto *check = qobject_cast<QAbstractButton *>(control); check && check->isCheckable()) {
        // A check box stays enabled and keeps its normal look; the mouse is cut off here and the
        // keyboard by the NoFocus policy below.
        control->setAttribute(Qt::WA_TransparentForMouseEvents, readOnly);
    } else {
        return false;
    }
    // Unlocking takes the background from the application's palette for this kind of control, so a
    // Base colour set on the control by hand does not come back.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base,
                     readOnly ? TFormBaseDB::ReadOnlyColor : QApplication::palette(control).color(QPalette::Base));
    control->setPalette(palette);
    // Stored once only. On a second call the current policy may already be NoFocus, and saving
    // that would leave the control out of reach after unlocking. StrongFocus, for instance, is
    // saved as 11, replaced by NoFocus, and restored from 11.
    if (!control->property(focusPolicyKey).isValid())
        control->setProperty(focusPolicyKey, int(control->focusPolicy()));
    control->setFocusPolicy(readOnly ? Qt::NoFocus : Qt::FocusPolicy(control->property(focusPolicyKey).toInt()));
    return true;
}

// Whether typing into the control changes the form's record: shown,
// enabled, reached by Tab, not read-only and no push button.
bool takesTyping(QWidget *control)
{
    // A control with a focus proxy passes the focus on to another widget, so it is not a target
    // itself.
    if (!control->isVisible() || !control->isEnabled() || !(control->focusPolicy() & Qt::TabFocus) ||
        control->focusProxy())
        return false;
    if (auto *button = qobject_cast<QAbstractButton *>(control); button && !button->isCheckable())
        return false;
    // A control without the property gives an invalid QVariant, which reads as false, so it counts
    // as editable.
    return !control->property("readOnly").toBool();
}

} // namespace

// An empty hook switches the filling off: FillReferenceEditTexts checks for one before it calls.
void SetFillReferenceEditHook(TFillReferenceEditHook hook)
{
    FillReferenceEditHook() = std::move(hook);
}

QChar DecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    return point.isEmpty() ? QLatin1Char('.') : point.at(0);
}

// Each dot and comma becomes the locale's separator: where that is a comma, "12.5" turns into
// "12,5". Other characters, spaces included, stay as they are.
QString WithDecimalSeparator(const QString &text)
{
    QString result = text;
    const QChar separator = DecimalSeparator();
    for (QChar &c : result) {
        if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && c != separator)
            c = separator;
    }
    return result;
}

// ---------------------------------------------------------------------------

TFormBaseDB::TFormBaseDB(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("FormBaseDB"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The fields belong in this area: FocusFirstField looks for its first control only inside it.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(m_client, 1);

    m_bottomPanel = new QFrame(this);
    m_bottomPanel->setObjectName(QStringLiteral("BottomPanel"));
    m_bottomPanel->setFrameShape(QFrame::NoFrame);
    auto *bottom = new QHBoxLayout(m_bottomPanel);
    bottom->addStretch(1);
    m_buttonPanel = new QFrame(m_bottomPanel);
    m_buttonPanel->setObjectName(QStringLiteral("ButtonPanel"));
    m_buttonPanel->setFrameShape(QFrame::NoFrame);
    auto *buttons = new QHBoxLayout(m_buttonPanel);
    buttons->setContentsMargins(0, 0, 0, 0);
    m_btnOk = new QPushButton(QStringLiteral("OK"), m_buttonPanel);
    m_btnOk->setObjectName(QStringLiteral("btnOk"));
    m_btnCancel = new QPushButton(QStringLiteral("Отмена"), m_buttonPanel);
    m_btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {m_btnOk, m_btnCancel}) {
        // In a QDialog an auto-default button is pressed by Enter from other controls; here Enter
        // has to stay free for moving between fields.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    bottom->addWidget(m_buttonPanel);
    layout->addWidget(m_bottomPanel);

    connect(m_btnOk, &QPushButton::clicked, this, [this] { Guarded([this] { btnOkClick(); }); });
    // Not wrapped in Guarded like the OK click, because done runs its close query through Guarded
    // itself.
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(erCancelled); });
    new TDoubleClickWatch(m_bottomPanel, [this] { Guarded([this] { BottomPanelDblClick(); }); });

    // The dataset has no parent to delete it; the destructor does.
    m_datasetHead = new TRecordDataset;
    m_datasetHead->StringWidth = 100;
}

TFormBaseDB::~TFormBaseDB()
{
    // The order matters: the dataset lets go of the list first, then an object edited in place
    // returns to its owner, and only then is the list freed. The caller's object must not be in
    // the list at that point.
    Guarded([this] { m_datasetHead->Close(); });
    delete m_datasetHead;
    m_datasetHead = nullptr;
    ReleaseEditedObject();
    if (m_list) {
        // Both members are cleared before Free, so anything that calls back into the form
        // meanwhile finds no list and no record.
        TPDList *list = m_list;
        m_list = nullptr;
        m_workingCopy = nullptr;
        list->Free();
    }
}

void TFormBaseDB::ReleaseEditedObject()
{
    // Does nothing when the form works on a copy or the object was already given back, so it can
    // be called repeatedly.
    if (!m_editsInPlace)
        return;
    m_editsInPlace = false;
    if (m_workingCopy) {
        // The handler captures this form; left in place, a later change of the caller's object
        // would call into a form that may be gone.
        m_workingCopy->OnChange = nullptr;
        m_workingCopy->SetParent(m_editedOwner);
    }
    m_editedOwner = nullptr;
}

TFormBaseDB *TFormBaseDB::CreateWithParams(const TFormClass &formClass, TParamsBase *params, const QString &key,
                                           TDMSession *session)
{
    // A session named in the parameters wins over the argument, the same preference FormSession
    // applies later.
    TFormBase *form = formClass.CreateKeyed(MainWindow(), key, params && params->Session ? params->Session : session);
    auto *dbForm = qobject_cast<TFormBaseDB *>(form);
    if (!dbForm) {
        delete form;
        throw Exception(formClass.ClassName() + QStringLiteral(" не является формой данных"));
    }
    // A form made only for its caption gets no parameters, no list and no working copy.
    if (key != TempForCaptionKey) {
        // Holds the form until its set-up succeeds: if InitWithParams throws, the half-prepared
        // form is deleted.
        std::unique_ptr<TFormBaseDB> owned(dbForm);
        owned->InitWithParams(params, key);
        owned.release();
    }
    return dbForm;
}

void TFormBaseDB::InitWithParams(TParamsBase *params, const QString &key)
{
    Q_UNUSED(key);
    // Must come first: GetSession below finds the session through these parameters.
    m_params = params;
    if (auto *edit = dynamic_cast<TParamsEdit *>(params); edit && edit->EditObject) {
        TPDObject *object = edit->EditObject;
        // The form can be set up again, so whatever it held is released in the destructor's order
        // before a new list is made.
        m_datasetHead->Close();
        ReleaseEditedObject();
        if (m_list) {
            m_list->Free();
            m_list = nullptr;
            m_workingCopy = nullptr;
        }
        m_list = TPDList::CreateFromDM<TPDList>(GetSession(), nullptr, &object->GetClass());
        m_datasetHead->SetList(m_list);
        if (EditsObjectItself()) {
            // The list shows the object; the object stays the caller's.
            m_editsInPlace = true;
            // The owner is read before SetParent replaces it; ReleaseEditedObject needs it to put
            // the object back.
            m_editedOwner = object->Parent();
            object->SetParent(m_list);
            m_workingCopy = object;
        } else {
            // Edits go to the copy and reach the caller's object only in ApplyChanges after a
            // save, so Cancel leaves that object as it was.
            m_workingCopy = object->GetClass().Create(m_list);
            m_workingCopy->CopyFrom(object, false, false);
        }
        // Attached after the copying, so that filling the copy cannot put the star into the
        // caption.
        m_workingCopy->OnChange = [this](TFWObject *) { MarkModified(); };
    }
    if (params)
        params->Form = this;
}

void TFormBaseDB::ShowListRecord(TDMSession *session, const TPDClass &objectClass, TObjectID id)
{
    m_datasetHead->Close();
    ReleaseEditedObject();
    // The list is made on the first call and reused later, so the session and the class matter for
    // the list only then.
    if (!m_list) {
        m_list = TPDList::CreateFromDM<TPDList>(session, nullptr, &objectClass);
        m_datasetHead->SetList(m_list);
    }
    m_workingCopy = nullptr;
    // Counts down so that items leaving the list do not shift those still to be freed.
    for (int i = m_list->GetCount() - 1; i >= 0; --i)
        m_list->GetItem(i)->Free();
    // A null id leaves the form standing on no record; OpenEditing accepts a null working copy.
    if (id.isNull())
        return;
    TFWPtr<TPDObject> object(objectClass.Create(m_list));
    object->Load(id);
    // Set only after Load has returned: a load that throws leaves m_workingCopy null rather than
    // pointing at a half-filled object.
    m_workingCopy = object.release();
    m_workingCopy->OnChange = [this](TFWObject *) { MarkModified(); };
}

TPDList *TFormBaseDB::FindByValue(int listNumber, const QVariant &value)
{
    Q_UNUSED(listNumber);
    Q_UNUSED(value);
    return TFWObject::Create<TPDList>(GetSession());
}

TObjectID TFormBaseDB::AddNotFoundValue(const QVariant &value, const QVariant &extraValue)
{
    Q_UNUSED(value);
    Q_UNUSED(extraValue);
    return TObjectID();
}

// Asks three sources in turn: the parameters, the edited object, then the session handed over by
// the opener. The result may be null; GetSession is for code that cannot go on without one.
TDMSession *TFormBaseDB::FormSession() const
{
    if (m_params && m_params->Session)
        return m_params->Session;
    // A record dialog opened with no session named edits its object where
    // the object lives.
    if (TParamsEdit *edit = EditParams(); edit && edit->EditObject && edit->EditObject->SessionOrNull())
        return edit->EditObject->GetSession();
    return TFormBase::FormSession();
}

TDMSession *TFormBaseDB::GetSession() const
{
    return RequireSession(FormSession());
}

// Without edit parameters the answer is emView, so OpenEditing does not switch such a form's
// dataset into editing.
int TFormBaseDB::GetEditMode() const
{
    TParamsEdit *edit = EditParams();
    return edit ? edit->EditMode : emView;
}

// Without edit parameters the value is dropped and GetEditMode goes on answering emView.
void TFormBaseDB::SetEditMode(int mode)
{
    if (TParamsEdit *edit = EditParams())
        edit->EditMode = mode;
}

QVariant TFormBaseDB::GetParamValue() const
{
    TParamsEdit *edit = EditParams();
    return edit ? edit->ParamValue : QVariant();
}

void TFormBaseDB::SetParamValue(const QVariant &value)
{
    if (TParamsEdit *edit = EditParams())
        edit->ParamValue = value;
}

TFWObject *TFormBaseDB::GetContextObject() const
{
    TParamsEdit *edit = EditParams();
    return edit ? edit->ContextObject : nullptr;
}

// Rests on the object's own flag, not on the star in the caption.
bool TFormBaseDB::IsModified() const
{
    return m_workingCopy && m_workingCopy->GetModified();
}

void TFormBaseDB::MarkModified()
{
    const QString caption = windowTitle();
    // The star is added once: "Card" becomes "*Card", and further changes leave it so.
    if (!caption.startsWith(QLatin1Char('*')))
        setWindowTitle(QLatin1Char('*') + caption);
}

void TFormBaseDB::OpenEditing()
{
    if (!m_list)
        return;
    m_datasetHead->Open();
    const int mode = GetEditMode();
    // A docked form may stand on no record at all.
    if (m_workingCopy && (mode == emAdd || mode == emEdit || mode == emCopy))
        m_datasetHead->Edit();
    // Only emAdd fills in initial values; emCopy keeps those it was given. This comes before the
    // reference texts, so that they show the new values.
    if (mode == emAdd && m_workingCopy)
        m_workingCopy->InitNew();
    FillReferenceEditTexts(this);
}

void TFormBaseDB::FillReferenceEditTexts(QWidget *control)
{
    // The hook needs a current record to read from, so a closed or empty dataset ends the walk at
    // its first step.
    if (!m_datasetHead->Active() || m_datasetHead->IsEmpty() || !FillReferenceEditHook())
        return;
    FillReferenceEditHook()(this, control);
    // Only direct children are listed because the recursion reaches the deeper ones; a full search
    // here would visit them again and again.
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        FillReferenceEditTexts(child);
}

void TFormBaseDB::FormShow()
{
    TFormBase::FormShow();
    if (IsMdiChild())
        m_bottomPanel->hide();
    // The suffix is added to the title as it stands, so each run of this block adds one more.
    if (TParamsEdit *edit = EditParams()) {
        switch (edit->EditMode) {
        case emAdd: setWindowTitle(windowTitle() + sfmAddCaption); break;
        case emEdit: setWindowTitle(windowTitle() + sfmEditCaption); break;
        case emView:
            setWindowTitle(windowTitle() + sfmViewCaption);
            SetReadOnly(true);
            break;
        case emCopy: setWindowTitle(windowTitle() + sfmCopyCaption); break;
        default: break;
        }
        // Locks the form in any mode; after emView the call returns at once because the state is
        // already set.
        if (edit->ReadOnly)
            SetReadOnly(true);
    }
    for (QFrame *panel : {m_bottomPanel, m_buttonPanel}) {
        QPalette p = panel->palette();
        p.setColor(QPalette::Window, SchemeColor);
        panel->setPalette(p);
        // A child widget does not paint its own background by default, so without this the scheme
        // colour would not show.
        panel->setAutoFillBackground(true);
    }
    // Record cards only: a list entered at once would start its first row.
    if (!IsMdiChild() && EditParams())
        FocusFirstField();
}

void TFormBaseDB::FocusFirstField()
{
    // The buttons are made before the fields of a form: without this Tab
    // would reach them first, and a form would open with OK focused, where
    // Space presses it instead of starting the first value. A panel taken
    // out of the window and put back comes last in the Tab order.
    if (previousInFocusChain() != m_btnCancel && !m_bottomPanel->isAncestorOf(previousInFocusChain())) {
        // setParent hides a widget, so the state is noted first and restored at the end. A panel
        // hidden on purpose stays hidden.
        const bool shown = !m_bottomPanel->isHidden();
        layout()->removeWidget(m_bottomPanel);
        m_bottomPanel->setParent(nullptr);
        m_bottomPanel->setParent(this);
        layout()->addWidget(m_bottomPanel);
        m_bottomPanel->setVisible(shown);
    }
    // Focus already placed on a field is respected; only the two buttons, or no focus at all, lead
    // to a search.
    QWidget *current = focusWidget();
    if (current && current != m_btnOk && current != m_btnCancel && isAncestorOf(current))
        return;
    // The focus chain is a ring, so arriving back at the form ends the search. If no control takes
    // typing, the focus stays where it was.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (m_client->isAncestorOf(w) && takesTyping(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void TFormBaseDB::SetReadOnly(bool value)
{
    if (m_readOnly == value)
        return;
    m_readOnly = value;
    // The bottom panel is left out, so OK and Cancel keep working in a locked form.
    for (QWidget *child : findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child != m_bottomPanel)
            SetControlReadOnly(value, child);
    }
}

void TFormBaseDB::SetControlReadOnly(bool readOnly, QWidget *control)
{
    TParamsEdit *edit = EditParams();
    const int mode = GetEditMode();
    // Returning here exempts the whole subtree, because the children are visited only further
    // down.
    if (edit && (mode == emEdit || mode == emView) && KeepControlEditable(control->objectName()))
        return;
    bool apply = true;
    // With a nonzero tag in emEdit, SetReadOnly(true) leaves the control alone while the
    // parameters' ReadOnly is false. In emView the tag makes no difference.
    if (control->property("tag").toInt() != 0 && edit && mode != emView)
        apply = edit->ReadOnly && readOnly; // only ever made read-only, and only when the parameters ask
    if (apply)
        ApplyReadOnly(control, readOnly);
    // Children are visited even when their parent was skipped for its tag; each is judged by its
    // own tag and name.
    for (QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        SetControlReadOnly(readOnly, child);
}

// Failure is reported by an exception, never by false.
bool TFormBaseDB::ApplyChanges()
{
    TParamsEdit *edit = EditParams();
    try {
        if (m_datasetHead->Active() && m_datasetHead->IsEditing())
            m_datasetHead->Post();
        else if (m_workingCopy)
            m_workingCopy->Save();
        // Reached only when the save has not thrown, so the caller's object never receives unsaved
        // values. With in-place editing both pointers are equal and nothing is copied.
        if (edit && edit->EditObject && m_workingCopy && edit->EditObject != m_workingCopy)
            edit->EditObject->CopyFrom(m_workingCopy, false, false);
    } catch (const EAbort &) {
        // Caught ahead of the other handlers so that an abort passes on without the save-error
        // text.
        throw;
    } catch (const Exception &e) {
        throw Exception(sMs_Error_Save + QLatin1Char('\n') + e.message());
    } catch (const std::exception &e) {
        throw Exception(sMs_Error_Save + QLatin1Char('\n') + QString::fromLocal8Bit(e.what()));
    }
    return true;
}

void TFormBaseDB::CheckRequiredFields()
{
    if (!m_datasetHead || !m_datasetHead->Active())
        return;
    // Captions are labels of their editors (form rows and labeled editors
    // alike); the order they were made in is the order they show in.
    const QList<QLabel *> labels = findChildren<QLabel *>();
    for (QLabel *label : labels) {
        QString caption = label->text().trimmed();
        QWidget *editor = label->buddy();
        // isHidden concerns the editor itself: one on a tab page that is not in front is still
        // checked.
        if (!caption.endsWith(QLatin1Char('*')) || !editor || editor->isHidden())
            continue;
        QString fieldName = editor->property("DataField").toString();
        if (fieldName.isEmpty())
            fieldName = editor->property("DataFieldID").toString();
        // Editors bound to no field of the dataset are skipped, so the star has no effect on them.
        const TField *field = fieldName.isEmpty() ? nullptr : m_datasetHead->FindField(fieldName);
        if (!field)
            continue;
        // Text typed but not yet written into the field counts as well.
        const auto *line = qobject_cast<QLineEdit *>(editor);
        // In a composite editor the typed text sits in an inner line edit.
        if (!line)
            line = editor->findChild<QLineEdit *>();
        if (!field->AsString().trimmed().isEmpty() || (line && !line->text().trimmed().isEmpty()))
            continue;
        // The focus moves before the throw, so the user lands on the empty field. Only the first
        // one is reported: the caption "Name *" loses its star and the space, and the message
        // quotes "Name".
        editor->setFocus();
        caption.chop(1);
        throw Exception(QStringLiteral("Заполните сначала \"") + caption.trimmed() + QLatin1Char('"'));
    }
}

// False means the form stays open; true means it may close with result, which is erSaved only when
// saving or confirming went through.
bool TFormBaseDB::PressOk(int &result)
{
    if (EditParams()) {
        BeforeCloseEdit();
        // OK on a new card asks for its required values even when nothing
        // was typed: it must not close as if the record had been added.
        if (GetEditMode() == emView || (!IsModified() && GetEditMode() != emAdd)) {
            result = erCancelled;
            return true;
        }
        CheckRequiredFields();
        // Only an unmodified new card gets this far: its required values are present but nothing
        // was changed, so it closes as cancelled without saving.
        if (!IsModified()) {
            result = erCancelled;
            return true;
        }
        if (!ValidateInput() || !ApplyChanges())
            return false;
        result = erSaved;
        return true;
    }
    // A form without edit parameters saves nothing here; CanConfirm alone decides.
    if (!CanConfirm())
        return false;
    result = erSaved;
    return true;
}

void TFormBaseDB::BottomPanelDblClick()
{
    // Does nothing without a current record, or for users who are neither developers nor
    // administrators.
    TPDObject *object = m_datasetHead->Active() ? m_datasetHead->CurrentObject() : nullptr;
    if (!object || !(ListServices().DeveloperMode() || ListServices().IsAdministrator()))
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.ReadOnly = true;
    params.MultiSelect = false;
    params.ListNumber = 1;
    // The filter carries two class names in this order: the record's, then the form's.
    params.FilterValue = QVariantList{QString::fromLatin1(object->GetClass().MetaObject()->className()),
                                      QString::fromLatin1(metaObject()->className())};
    SelectFromReferenceBook(6113, params);
}

void TFormBaseDB::btnOkClick()
{
    int result = erCancelled;
    // done still runs FormCloseQuery, which lets erSaved through without a question.
    if (PressOk(result))
        done(result);
}

// result comes in as the requested outcome and goes out as the final one; false keeps the form
// open and stops the close.
bool TFormBaseDB::FormCloseQuery(int &result)
{
    // Leaving the current control lets it finish its input, so the last typed value can count in
    // IsModified below.
    FocusNextControl();
    if (EditParams() && (result == mrNone || result == erCancelled)) {
        if (IsModified() && GetEditMode() != emView) {
            if (RefusesCloseWhenModified())
                return false;
            const int answer =
                FormAsk(sMs_Question, sMs_Save_Changes_Question, TMsgKind::Confirmation, mbYes | mbNo | mbCancel);
            // Cancel, or closing the box without an answer, keeps the form open with its changes.
            if (answer != mrYes && answer != mrNo)
                return false;
            if (answer == mrYes) {
                int okResult = erCancelled;
                // A failed save raises: the close stops and the error is shown.
                if (PressOk(okResult) && okResult == erSaved) {
                    result = erSaved;
                    return true;
                }
            }
        }
        BeforeCloseEdit();
        result = erCancelled;
        return true;
    }
    // Other codes are folded into erCancelled, so a caller sees one of two outcomes.
    if (result != erSaved)
        result = erCancelled;
    return true;
}

void TFormBaseDB::done(int result)
{
    // A done call that arrives while the inherited one is still closing the form goes straight
    // through, so the question is not asked twice.
    if (m_closing) {
        TFormBase::done(result);
        return;
    }
    bool allowed = false;
    int finalResult = result;
    // If the query throws, allowed is still false and the form stays open.
    Guarded([&] { allowed = FormCloseQuery(finalResult); });
    if (!allowed)
        return;
    m_closing = true;
    TFormBase::done(finalResult);
    // Cleared so that a form shown again asks its question at the next close.
    m_closing = false;
}

void TFormBaseDB::Localize()
{
    TFormBase::Localize();
    const QString ok = GetResString(QStringLiteral("OK"));
    const QString cancel = GetResString(QStringLiteral("Cancel"));
    // A missing translation leaves the text set by the constructor.
    if (!ok.isEmpty())
        m_btnOk->setText(ok);
    if (!cancel.isEmpty())
        m_btnCancel->setText(cancel);
}

bool TFormBaseDB::IsFloatControl(QWidget *control) const
{
    // Climbs from the focused widget, because in a composite editor the focus may sit on an inner
    // part while the float mark is on an outer one.
    for (QWidget *w = control; w && w != this; w = w->parentWidget()) {
        if (qobject_cast<QDoubleSpinBox *>(w) || w->property("floatField").toBool())
            return true;
    }
    return false;
}

bool TFormBaseDB::ControlKey(QKeyEvent *event)
{
    QWidget *focus = QApplication::focusWidget();
    // Keys are left alone when the focus is outside this form.
    if (!focus || !(focus == this || isAncestorOf(focus)))
        return false;
    return HandleKey(focus, event);
}

bool TFormBaseDB::HandleKey(QWidget *focus, QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier) && !DisablesCtrlEnter()) {
        btnOkClick();
        return true;
    }
    if (event->matches(QKeySequence::Paste) && IsFloatControl(focus)) {
        // The pasted text is converted on its way in; the clipboard stays the user's.
        auto *edit = qobject_cast<QLineEdit *>(focus);
        if (!edit)
            edit = focus->findChild<QLineEdit *>();
        // Returning false leaves the paste to the control itself.
        if (!edit || edit->isReadOnly())
            return false;
        edit->insert(WithDecimalSeparator(QApplication::clipboard()->text()));
        return true;
    }
    const QString typed = event->text();
    const QChar separator = DecimalSeparator();
    // Where the separator is a comma, a typed "." in a float field is sent on as ",". The
    // replacement already equals the separator, so it fails this test if it comes through here
    // again and cannot loop.
    if (typed.size() == 1 && (typed == QLatin1String(".") || typed == QLatin1String(",")) && typed.at(0) != separator &&
        IsFloatControl(focus)) {
        const int key = separator == QLatin1Char(',') ? Qt::Key_Comma : Qt::Key_Period;
        QKeyEvent replaced(QEvent::KeyPress, key, event->modifiers(), QString(separator));
        QCoreApplication::sendEvent(focus, &replaced);
        return true;
    }
    return false;
}

void TFormBaseDB::changeEvent(QEvent *event)
{
    TFormBase::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Minimising a form takes the main window with it, unless the form sits inside the main
        // window.
        if (QMainWindow *main = MainWindow(); main && main != window())
            main->showMinimized();
    }
}

// ---------------------------------------------------------------------------

int ExecuteEditDialog(const TFormClass &dialogClass, TParamsEdit *params)
{
    // Without an object no dialog is made and the answer is erCancelled.
    if (!params || !params->EditObject)
        return erCancelled;
    TFormBaseDB *dialog = TFormBaseDB::CreateWithParams(dialogClass, params, QStringLiteral("DEF"));
    // The dialog must outlive its own closing, because the guard below deletes it when this
    // function ends.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // The dialog goes on every way out, unless something deleted it first.
    QPointer<TFormBaseDB> guard(dialog);
    // Also covers exceptions from the opening steps. If the dialog was deleted elsewhere the
    // QPointer is null, and deleting null does nothing.
    const auto end = qScopeGuard([&guard] { delete guard.data(); });
    dialog->SetTreeNode(params->TreeNode);
    dialog->OpenEditing();
    dialog->AfterOpenEditing();
    // Changes made while opening an existing record are not the user's, so they must not trigger
    // the save question. emAdd and emCopy keep their flag.
    if (!dialog->KeepsModifiedOnOpen() && (params->EditMode == emEdit || params->EditMode == emView) &&
        dialog->WorkingCopy())
        dialog->WorkingCopy()->SetModified(false);
    // Comes before exec, so FormShow adds its mode suffix after this one.
    if (!params->CaptionSuffix.isEmpty())
        dialog->setWindowTitle(dialog->windowTitle() + QStringLiteral(" - ") + params->CaptionSuffix);
    const int result = dialog->exec() == erSaved ? erSaved : erCancelled;
    // When something was saved during the dialog, a plain cancel would mislead the caller, so it
    // is told that the record changed before the cancel.
    return result == erCancelled && params->DialogSaved ? erCancelledAfterSave : result;
}

// Names no session, so the form works in the object's own session if it has one.
int ShowEditDialog(const TFormClass &dialogClass, TPDObject *object, int mode, const QVariant &value,
                   TFormTreeNode *treeNode)
{
    TParamsEdit params;
    params.EditObject = object;
    params.EditMode = mode;
    params.ParamValue = value;
    params.TreeNode = treeNode;
    return ExecuteEditDialog(dialogClass, &params);
}

// The given session takes precedence over the object's; null falls back to the object's. The
// parameters can live on the stack because ExecuteEditDialog returns only after the dialog is
// gone.
int ShowEditDialogInSession(const TFormClass &dialogClass, TPDObject *object, int mode, TDMSession *session,
                            const QVariant &value, TFWObject *contextObject)
{
    TParamsEdit params;
    params.EditObject = object;
    params.EditMode = mode;
    params.Session = session;
    params.ParamValue = value;
    params.ContextObject = contextObject;
    return ExecuteEditDialog(dialogClass, &params);
}
