/*
 * Ties an editor widget to one field of a dataset and moves values both ways. Dataset
 * notifications lead to Reload, which shows the field through ShowValue; a user's change marks the
 * core dirty in UserChanged, and Commit fetches it through TakeValue and writes it. An event
 * filter on the widget turns focus changes into the enter and exit handlers, and on leaving the
 * commit comes before the refresh of dependent fields. The loading and writing flags keep the two
 * directions from setting each other off. Layout switching goes through one replaceable object,
 * with the layout saved on entry kept in a program-wide variable.
 */
#include "qrb_base.h"

#include "fw_variant.h"

#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPalette>

#include <cmath>

QColor ReadOnlyColor(bool readOnly)
{
    if (readOnly)
        return QColor(255, 255, 153);
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

// --- Keyboard layouts --------------------------------------------------------

namespace {

// Without a platform switch there is no layout to remember or restore.
class TNoKeyboardLayouts : public IKeyboardLayouts
{
public:
    TKeyboardLayout Active() override { return 0; }
    void Activate(TKeyboardLayout) override {}
    void ActivateEnglish() override {}
};

IKeyboardLayouts *NoLayouts()
{
    static TNoKeyboardLayouts none;
    return &none;
}

// Returns a reference so that SetKeyboardLayouts can replace the pointer. The local static is set
// on first use, so the slot holds a valid object however early it is asked.
IKeyboardLayouts *&LayoutsSlot()
{
    static IKeyboardLayouts *slot = NoLayouts();
    return slot;
}

} // namespace

TKeyboardLayout SavedKeyboardLayout = 0;

void SetKeyboardLayouts(IKeyboardLayouts *layouts)
{
    // Null turns into the do-nothing object, so the functions below use the slot without a test.
    // The slot does not own what it holds: an installed object must live until it is replaced.
    LayoutsSlot() = layouts ? layouts : NoLayouts();
}

void SwitchToEnglishLayout()
{
    LayoutsSlot()->ActivateEnglish();
}

void ActivateNamedLayout(const QString &name)
{
    LayoutsSlot()->ActivateNamed(name);
}

TKeyboardLayout GetKeyboardLayoutHandle()
{
    return LayoutsSlot()->Active();
}

void ActivateSavedLayout(TKeyboardLayout layout)
{
    LayoutsSlot()->Activate(layout);
}

// --- Shared routines ---------------------------------------------------------

bool IsDataSetEditing(const TDataSet *dataSet)
{
    return dataSet && dataSet->IsEditing();
}

namespace {

// Writes the current value of each named field back onto itself.
void ReassignFields(TDataSet *dataSet, const QString &names)
{
    // Empty parts are dropped and blanks trimmed: "A; B;" gives "A" and "B".
    for (const QString &name : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        TField *field = dataSet->FieldByName(name.trimmed());
        // The value stays the same; the assignment itself is what matters, so it must not be
        // dropped as having no effect.
        field->SetAsVariant(field->AsVariant());
    }
}

} // namespace

void RefreshEditFields(QObject *sender, TDataSet *dataSet, const QString &refresh, bool english,
                       const QString &idField)
{
    Q_UNUSED(sender);
    if (!IsDataSetEditing(dataSet))
        return;
    // Stands before the test of the refresh text, so the key is written back even when that text
    // is empty.
    if (!idField.isEmpty())
        ReassignFields(dataSet, idField);
    if (refresh.isEmpty())
        Abort();
    if (refresh == QLatin1String("1")) {
        ReopenKeepingEntered(dataSet, false);
    } else {
        ReassignFields(dataSet, refresh);
    }
    // Relies on one editor being left before the next is entered, since both use the same saved
    // slot; Qt sends the focus-out first.
    if (english)
        ActivateSavedLayout(SavedKeyboardLayout);
}

void ReopenKeepingEntered(TDataSet *dataSet, bool relocate)
{
    // Place, key and entered values must all be read before Close, which cancels the edit.
    const int recNo = dataSet->RecNo();
    const TField *idField = relocate ? dataSet->FindField(QStringLiteral("ID")) : nullptr;
    const QVariant id = idField ? idField->AsVariant() : QVariant();
    QList<std::pair<QString, QVariant>> entered;
    if (dataSet->IsEditing()) {
        for (int i = 0; i < dataSet->FieldCount(); ++i) {
            const TField *field = dataSet->Field(i);
            // Read-only fields are left out: their values should come fresh from the reopened
            // record, not from before.
            if (!field->ReadOnly())
                entered.append({field->FieldName(), field->AsVariant()});
        }
    }
    dataSet->Close();
    dataSet->Open();
    // The old record number is the fallback when no ID was read or the ID is no longer found.
    if (id.isNull() || !dataSet->Locate(QStringLiteral("ID"), id))
        dataSet->SetRecNo(recNo);
    // Runs even if the dataset was only browsing before; the list is then empty and nothing is
    // written back.
    dataSet->Edit();
    for (const auto &[name, value] : std::as_const(entered)) {
        TField *field = dataSet->FindField(name);
        // Fields are looked up again by name after the reopening, and one that is gone or has
        // become read-only is skipped. Only differences are set: with 10 reread and 12 entered, 12
        // is written; with 12 reread, nothing is.
        if (field && !field->ReadOnly() && field->AsVariant() != value)
            field->SetAsVariant(value);
    }
}

bool IsReferencePathField(const TField *field)
{
    return field && field->ReadOnly() && field->FieldName().contains(QLatin1Char('.'));
}

void EnterEnglishEdit(QObject *sender, TDataSet *dataSet, bool english)
{
    Q_UNUSED(sender);
    if (!english || !IsDataSetEditing(dataSet))
        return;
    // Must come before the switch, or the saved layout would be the English one and leaving the
    // editor would restore that.
    SavedKeyboardLayout = GetKeyboardLayoutHandle();
    SwitchToEnglishLayout();
}

void WriteFieldValue(TDataSet *dataSet, const QString &fieldName, const QVariant &value)
{
    // Looked up before Edit, so an unknown name raises its error while the dataset is still
    // browsing.
    TField *field = dataSet->FieldByName(fieldName);
    if (!dataSet->IsEditing())
        dataSet->Edit();
    field->SetAsVariant(value);
}

QString IDValueText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    if (value.metaType().id() == qMetaTypeId<TObjectID>())
        return IDToStr(value.value<TObjectID>());
    bool ok = false;
    const double number = Variant::ToFloat(value, &ok);
    if (!ok)
        return value.toString();
    // Up to 15 significant digits without trailing zeros, so 12.0 gives "12". From 1e15 upwards
    // the format turns to exponents: "1e+15".
    return QString::number(number, 'g', 15);
}

bool TabStop(const QWidget *widget)
{
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

void SetTabStop(QWidget *widget, bool tabStop)
{
    widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
}

// --- The editor core -----------------------------------------------------------

namespace {

// Passes the editor's events to the core. It is the editor's child, so parent() is the watched
// widget, and its plain pointer to the core stays valid because the core deletes the filter in its
// own destructor.
class TqrbEditFilter : public QObject
{
public:
    TqrbEditFilter(TqrbEditCore *core, QWidget *editor) : QObject(editor), m_core(core) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return watched == parent() && m_core->FilterEvent(event);
    }

private:
    TqrbEditCore *m_core;
};

// Arrow, page and end keys, which move a closed list to another entry.
bool IsListMoveKey(const QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
        // With Alt the key does not move the entry; Alt+Down opens a combo box's list.
        return !(event->modifiers() & Qt::AltModifier);
    default:
        return false;
    }
}

} // namespace

TqrbEditCore::TqrbEditCore(QWidget *editor, TqrbEditRules rules) : m_editor(editor), m_rules(rules)
{
    // Owned by the editor as a child but also deleted by the core; the QPointer turns null if the
    // editor deletes it first, so it is never deleted twice.
    m_filter = new TqrbEditFilter(this, editor);
    editor->installEventFilter(m_filter);
    OnEnter = [this](QObject *) { DefaultEnter(); };
    OnExit = [this](QObject *) { DefaultExit(); };
}

TqrbEditCore::~TqrbEditCore()
{
    // The editor outlives its core while its own destructor runs; the focus
    // it gives up then must not reach a core and a form already gone.
    delete m_filter.data();
}

void TqrbEditCore::SetDataSource(TDataSet *dataSet)
{
    SetDataSet(dataSet);
    Reload();
}

void TqrbEditCore::SetDataField(const QString &name)
{
    m_dataField = name;
    Reload();
}

TField *TqrbEditCore::Field() const
{
    TDataSet *dataSet = DataSet();
    if (!dataSet || !dataSet->Active() || m_dataField.isEmpty())
        return nullptr;
    return dataSet->FindField(m_dataField);
}

void TqrbEditCore::SetReadOnly(bool value)
{
    m_readOnly = value;
    if (ApplyReadOnly)
        ApplyReadOnly(value);
    if (m_rules.Colour) {
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Base, ReadOnlyColor(value));
        // A closed list is painted with the button colour.
        if (qobject_cast<QComboBox *>(m_editor))
            palette.setColor(QPalette::Button,
                             value ? ReadOnlyColor(true) : QApplication::palette().color(QPalette::Button));
        m_editor->setPalette(palette);
    }
    // Setting read-only takes the tab stop away in any case; with the freeze on, clearing it again
    // does not bring the tab stop back.
    if (m_rules.FreezeRule && !value && TabStopFreeze)
        return;
    SetTabStop(m_editor, !value);
}

void TqrbEditCore::SetIsEnglish(bool value)
{
    m_english = value;
    m_editor->setInputMethodHints(value ? (m_editor->inputMethodHints() | Qt::ImhLatinOnly | Qt::ImhPreferLatin)
                                        : (m_editor->inputMethodHints() & ~(Qt::ImhLatinOnly | Qt::ImhPreferLatin)));
}

void TqrbEditCore::DefaultEnter()
{
    if (m_rules.EnterRoutine)
        EnterEnglishEdit(m_editor, DataSet(), m_english);
}

void TqrbEditCore::DefaultExit()
{
    RefreshEditFields(m_editor, DataSet(), SelectFieldRefresh, m_rules.ExitEnglish && m_english, ExitIDField);
}

void TqrbEditCore::UserChanged(bool post)
{
    // Filling the widget can raise its own change signals; without this test a mere reload would
    // count as the user's edit.
    if (m_loading)
        return;
    m_dirty = true;
    if (m_rules.ImmediatePost && post)
        Commit();
}

void TqrbEditCore::Commit()
{
    if (!m_dirty || m_readOnly)
        return;
    TDataSet *dataSet = DataSet();
    // The change stays pending here, as the dirty flag is not cleared.
    if (!dataSet || m_dataField.isEmpty() || !dataSet->Active() || !TakeValue)
        return;
    // What was typed over a value reached through a reference is not
    // written: it is left for the editor's exit to resolve.
    if (IsReferencePathField(dataSet->FindField(m_dataField))) {
        m_dirty = false;
        return;
    }
    // Taken before any flag changes: if the check raises, the change is still dirty and the text
    // can be mended.
    const QVariant value = TakeValue();
    // The write can notify this same core; while the flag is set Reload returns at once and leaves
    // the editor's text alone.
    m_writing = true;
    try {
        WriteFieldValue(dataSet, m_dataField, value);
    } catch (...) {
        // Left set, the flag would block every later Reload. The dirty flag stays, so the next
        // commit tries again.
        m_writing = false;
        throw;
    }
    m_writing = false;
    m_dirty = false;
}

void TqrbEditCore::Reload()
{
    if (m_writing || !ShowValue)
        return;
    // An open dataset without records still has its fields, so emptiness is tested apart and shown
    // as no field.
    TField *field = Field();
    if (field && DataSet()->IsEmpty())
        field = nullptr;
    m_loading = true;
    ShowValue(field);
    m_loading = false;
    // The field's value has replaced whatever was typed, so nothing is left to commit.
    m_dirty = false;
}

void TqrbEditCore::DataSetChanged()
{
    if (m_rules.FollowsRecord)
        Reload();
}

void TqrbEditCore::RecordChanged(int row, TField *field)
{
    Q_UNUSED(field);
    // Which field changed does not matter: any change in the current row reloads the editor, one
    // in another row does not.
    if (m_rules.FollowsRecord && DataSet() && row == DataSet()->CurrentRow())
        Reload();
}

void TqrbEditCore::DataSetScrolled(int row)
{
    Q_UNUSED(row);
    if (m_rules.FollowsRecord)
        Reload();
}

namespace {

// Serves entry and exit alike, so switching to another window and back runs neither handler. A
// null event counts as a real change of focus.
bool IsLeavingControl(const QFocusEvent *event)
{
    return !event || (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason);
}

} // namespace

void TqrbEditCore::FocusIn(const QFocusEvent *event)
{
    if (!IsLeavingControl(event))
        return;
    Guarded([this] {
        if (OnEnter)
            OnEnter(m_editor);
    });
}

bool TqrbEditCore::FilterEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        FocusIn(static_cast<QFocusEvent *>(event));
        return false;
    case QEvent::FocusOut:
        FocusOut(static_cast<QFocusEvent *>(event));
        return false;
    // A combo box has no read-only mode of its own, so the events that would change its entry are
    // swallowed by returning true. Focus events return false and still reach the widget.
    case QEvent::Wheel:
        return m_readOnly && qobject_cast<QComboBox *>(m_editor);
    case QEvent::KeyPress:
        return m_readOnly && qobject_cast<QComboBox *>(m_editor) && IsListMoveKey(static_cast<QKeyEvent *>(event));
    default:
        return false;
    }
}

void TqrbEditCore::FocusOut(const QFocusEvent *event)
{
    if (!IsLeavingControl(event))
        return;
    // A value the editor cannot take stops here: the text stays for the user
    // to mend and nothing is refreshed.
    if (!Guarded([this] { Commit(); }))
        return;
    // Runs after the commit, so the exit handler works with the new field value.
    Guarded([this] {
        if (OnExit)
            OnExit(m_editor);
    });
}

// --- Labels --------------------------------------------------------------------

QPoint LabelPlace(const QRect &editor, const QSize &label, TLabelPosition position, int spacing)
{
    // Uses left plus width because QRect::right() is one less. For an editor at (100, 50) sized
    // 200 by 24, a 60 by 16 label and spacing 3, above gives (100, 31) and right gives (303, 54).
    switch (position) {
    case lpAbove:
        return QPoint(editor.left(), editor.top() - label.height() - spacing);
    case lpBelow:
        return QPoint(editor.left(), editor.top() + editor.height() + spacing);
    case lpLeft:
        return QPoint(editor.left() - label.width() - spacing, editor.top() + (editor.height() - label.height()) / 2);
    case lpRight:
        return QPoint(editor.left() + editor.width() + spacing,
                      editor.top() + (editor.height() - label.height()) / 2);
    }
    // Reached only by a number outside the enumeration, which a cast from int can produce.
    return editor.topLeft();
}
