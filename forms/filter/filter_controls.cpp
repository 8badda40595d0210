/*
 * Builds a label and an editor for every filter parameter and carries values between the editors
 * and the filter rows. BuildControls appends one of each per parameter, so a position in the lists
 * is also the parameter index, which signal handlers capture and the key handling looks up. Button
 * clicks leave through OnButton, while keys pressed in button editors pass through eventFilter to
 * HandleFilterControlKey. The text and clearing helpers at the end choose their action by the
 * widget's Qt class, not by the parameter kind.
 */
#include "filter_controls.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "filter_object.h"
#include "filter_picks.h"
#include "select_builders.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>

namespace {

// A date editor's text without its mask: empty when no digit was typed.
QString LineText(const QLineEdit *edit)
{
    // A date mask keeps its dots even when nothing is typed, so ".." counts as empty, whereas a
    // partly typed "12.." still holds digits and is returned whole.
    if (qobject_cast<const TqrbDBDateEdit *>(edit)) {
        QString digits = edit->text();
        if (digits.remove(QLatin1Char('.')).trimmed().isEmpty())
            return QString();
    }
    return edit->text();
}

} // namespace

TFilterControls::TFilterControls(QObject *parent) : QObject(parent), TFilterRows(TFilterLayout::Control) {}

TFilterControls::~TFilterControls()
{
    FreeControls();
}

void TFilterControls::FreeControls()
{
    // The widgets are children of the parent passed to BuildControls, so they would not go away
    // with this object and are deleted by hand.
    qDeleteAll(m_editors);
    qDeleteAll(m_labels);
    m_editors.clear();
    m_labels.clear();
}

void TFilterControls::BuildControls(TpdReportInfoBaseList *params, QWidget *parent, TDMSession *session)
{
    // Old controls go first, since their handlers hold indexes into the previous parameters. The
    // new rows must be in place before the loop, which reads Count(), Kind() and DropDownIDs().
    FreeControls();
    SetParams(params);
    SetSession(session);
    BuildCompanions();
    for (int i = 0; i < Count(); ++i) {
        auto *param = static_cast<TpdReportInfoLine *>(Param(i));
        auto *label = new QLabel(param->Name(), parent);
        label->move(param->LeftLabel(), param->Top() + 7);
        label->show();
        m_labels.append(label);
        QWidget *editor = nullptr;
        auto buttonEdit = [this, parent, i](int buttons) {
            TqrbcxButtonEdit *edit = CreateFilterButtonEdit(parent, buttons, [this, i](int b) {
                if (OnButton)
                    OnButton(i, b);
            });
            edit->installEventFilter(this);
            // textEdited fires for typing but not for setText(), so text written by SetText() does
            // not come back as a user change.
            connect(edit, &QLineEdit::textEdited, this, [this, i] { ChangeValue(i); });
            return edit;
        };
        switch (Kind(i)) {
        case rpReference:
        case rpURL:
            editor = buttonEdit(1);
            break;
        case rpReferenceMulti:
            editor = buttonEdit(2);
            break;
        case rpDate: {
            auto *edit = new TqrbcxDateEdit(parent);
            connect(edit, &QLineEdit::textEdited, this, [this, i] { ChangeValue(i); });
            editor = edit;
            break;
        }
        case rpTime: {
            auto *edit = new TqrbcxTimeEdit(parent);
            edit->setDisplayFormat(QStringLiteral("HH:mm"));
            // Unlike textEdited, timeChanged also fires when code sets a different time. The
            // toggled and currentIndexChanged signals below do the same, so SetText(),
            // SetChecked() and ClearValue() can reach ChangeValue through them.
            connect(edit, &QTimeEdit::timeChanged, this, [this, i] { ChangeValue(i); });
            editor = edit;
            break;
        }
        case rpCheck: {
            auto *edit = new TqrbcxCheckEdit(parent);
            connect(edit, &QCheckBox::toggled, this, [this, i] { ChangeValue(i); });
            editor = edit;
            break;
        }
        case rpEnum:
        case rpReferenceDropDown: {
            auto *combo = new QComboBox(parent);
            const QString setting = param->Setting();
            // For rpEnum the setting is the item list itself: "A,B" gives two entries, and blanks
            // around commas are kept. For rpReferenceDropDown its first two parts are trimmed and
            // passed to FillComboFromTable; a missing second part becomes an empty string.
            if (!setting.isEmpty()) {
                if (Kind(i) == rpEnum) {
                    combo->addItems(setting.split(QLatin1Char(',')));
                    combo->setCurrentIndex(0);
                } else {
                    const QStringList items = setting.split(QLatin1Char(','));
                    FillComboFromTable(session, combo, items.value(0).trimmed(), items.value(1).trimmed(),
                                       param->Filter(), DropDownIDs(i));
                }
            }
            // Connected after the filling, so the initial items and selection do not count as
            // changes.
            connect(combo, &QComboBox::currentIndexChanged, this, [this, i] { ChangeValue(i); });
            editor = combo;
            break;
        }
        case rpMask: {
            auto *edit = new TqrbcxMaskEdit(parent);
            edit->setInputMask(param->Setting());
            connect(edit, &QLineEdit::textEdited, this, [this, i] { ChangeValue(i); });
            editor = edit;
            break;
        }
        default: {
            auto *edit = new TqrbcxEdit(parent);
            editor = edit;
            break;
        }
        }
        // A width of zero or less falls back to the editor's size hint; the height comes from the
        // hint in either case.
        editor->setGeometry(param->Left(), param->Top(), param->Width() > 0 ? param->Width() : editor->sizeHint().width(),
                            editor->sizeHint().height());
        editor->setToolTip(param->Hint());
        editor->setProperty("tag", i);
        editor->show();
        m_editors.append(editor);
    }
}

QString TFilterControls::Text(int index) const
{
    return FilterEditorText(Editor(index));
}

void TFilterControls::SetText(int index, const QString &text)
{
    SetFilterEditorText(Editor(index), text);
}

bool TFilterControls::Checked(int index) const
{
    auto *check = qobject_cast<QCheckBox *>(Editor(index));
    return check && check->isChecked();
}

void TFilterControls::SetChecked(int index, bool value)
{
    if (auto *check = qobject_cast<QCheckBox *>(Editor(index)))
        check->setChecked(value);
}

QStringList TFilterControls::Items(int index) const
{
    return FilterEditorItems(Editor(index));
}

// Empties the widget only; the row ID or picks behind it are reset by ClearFilterControlValues or
// the Delete key.
void TFilterControls::ClearValue(int index)
{
    ClearFilterControl(Editor(index));
}

bool TFilterControls::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        // BuildControls installs this filter on button editors only. Returning true keeps a
        // handled key from the editor itself, so Delete does not also remove a character.
        const int index = m_editors.indexOf(qobject_cast<QWidget *>(watched));
        if (index >= 0 && HandleFilterControlKey(*this, index, static_cast<QKeyEvent *>(event)))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

// --- routines ---

void PickFilterControlObject(TFilterControls &controls, int param)
{
    if (param < 0 || !qobject_cast<TqrbcxButtonEdit *>(controls.Editor(param)))
        return;
    TpdReportInfoBase *info = controls.Param(param);
    TFilterSetting setting = TFilterSetting::Parse(info->Setting(), 2, 3);
    if (setting.ItemCount == 3 && controls.Object(param))
        setting = controls.Object(param)->Setting();
    const QString condition = ApplyControlTemplate(info->Filter(), controls.Text(param));
    PickSingleReference(controls, param, setting.TreeNum, setting.DisplayField, QString(), condition, false);
}

void PickFilterControlObjects(TFilterControls &controls, int param, int button, TDMSession *session)
{
    if (param < 0 || !qobject_cast<TqrbcxButtonEdit *>(controls.Editor(param)))
        return;
    const QString condition = ApplyControlTemplate(controls.Param(param)->Filter(), controls.Text(param));
    PickMultipleReferences(controls, param, button, condition, session);
}

bool HandleFilterControlKey(TFilterControls &controls, int param, QKeyEvent *event)
{
    auto *edit = qobject_cast<TqrbcxButtonEdit *>(controls.Editor(param));
    if (!edit)
        return false;
    const bool altDown = event->key() == Qt::Key_Down && (event->modifiers() & Qt::AltModifier);
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (altDown || enter) {
        if (!edit->Buttons().isEmpty())
            edit->Buttons().first()->trigger();
        return true;
    }
    if (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace) {
        if (controls.Kind(param) == rpReferenceMulti) {
            if (TFilterObject *object = controls.Object(param))
                object->ClearPicks();
        } else {
            controls.SetRowID(param, QStringLiteral("0"));
        }
        // clear() does not emit textEdited, so ChangeValue is called explicitly, and only after
        // the ID or picks are reset, so that it meets the new state.
        edit->clear();
        controls.ChangeValue(param);
        return true;
    }
    return false;
}

void ClearFilterControlValues(TFilterControls &controls)
{
    // The visible value and the stored reference are separate: clearing the editor alone would
    // leave the old ID or picks in the filter.
    for (int i = 0; i < controls.Count(); ++i) {
        controls.ClearValue(i);
        if (controls.Kind(i) == rpReference)
            controls.SetRowID(i, QStringLiteral("0"));
        if (controls.Kind(i) == rpReferenceMulti && controls.Object(i))
            controls.Object(i)->ClearPicks();
    }
}

void ClearFilterControl(QWidget *control)
{
    // A cleared combo box has no selection (-1), and a cleared time is midnight, which
    // FilterEditorText reads back as empty. A null control matches no cast and is left alone.
    if (auto *check = qobject_cast<QCheckBox *>(control))
        check->setChecked(false);
    else if (auto *combo = qobject_cast<QComboBox *>(control))
        combo->setCurrentIndex(-1);
    else if (auto *time = qobject_cast<QTimeEdit *>(control))
        time->setTime(QTime(0, 0));
    else if (auto *line = qobject_cast<QLineEdit *>(control))
        line->clear();
}

QString FilterEditorText(const QWidget *editor)
{
    if (auto *combo = qobject_cast<const QComboBox *>(editor))
        return combo->currentText();
    // Midnight stands for no time: 00:00 gives an empty string, 00:05 gives "00:05".
    if (auto *time = qobject_cast<const QTimeEdit *>(editor))
        return time->time() == QTime(0, 0) ? QString() : time->text();
    if (auto *line = qobject_cast<const QLineEdit *>(editor))
        return LineText(line);
    return QString();
}

void SetFilterEditorText(QWidget *editor, const QString &text)
{
    // Text not among the combo items makes findText return -1, which deselects. The H:mm format
    // takes both "9:05" and "09:05".
    if (auto *combo = qobject_cast<QComboBox *>(editor))
        combo->setCurrentIndex(combo->findText(text));
    else if (auto *time = qobject_cast<QTimeEdit *>(editor))
        time->setTime(QTime::fromString(text, QStringLiteral("H:mm")));
    else if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setText(text);
}

QStringList FilterEditorItems(const QWidget *editor)
{
    QStringList items;
    if (auto *combo = qobject_cast<const QComboBox *>(editor)) {
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
    }
    return items;
}
