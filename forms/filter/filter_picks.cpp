/*
 * Runs the pickers behind a filter row's buttons and writes the outcome back through TFilterRows:
 * the identifier or picked records first, then the text, then ChangeValue. A cancelled book
 * selection returns before the row is touched. The value-choice form and the file dialog go
 * through replaceable functions held in function-local statics, with the built-in form and dialog
 * used while these are empty.
 */
#include "filter_picks.h"

#include "filter_choice_form.h"
#include "filter_object.h"
#include "filter_rows.h"
#include "fw_variant.h"
#include "reference_pickers.h"

#include "editors/qrb_reference_edits.h"

#include <QAction>
#include <QFileDialog>

namespace {

TFilterChoiceRunner &ChoiceRunner()
{
    static TFilterChoiceRunner runner;
    return runner;
}

TFilterFileChooser &FileChooser()
{
    static TFilterFileChooser chooser;
    return chooser;
}

} // namespace

bool PickSingleReference(TFilterRows &rows, int index, int treeNum, const QString &displayField,
                         const QString &treeFilterName, const QString &condition, bool markEmpty)
{
    TSelectParams params;
    params.KeyField = QStringLiteral("ID;") + displayField;
    params.Condition = condition;
    params.MultiSelect = false;
    params.ListNumber = 0;
    params.Session = rows.Session();
    if (!SelectFromReferenceBook(treeNum, params, treeFilterName))
        return false;
    // Two key fields come back as a list; a lone value is wrapped into one. value(1) is then an
    // invalid QVariant rather than an out-of-range access, so the text counts as empty.
    const QVariantList values = params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList()
                                                                                    : QVariantList{params.KeyValue};
    rows.SetRowID(index, Variant::ToString(values.value(0)));
    QString shown = Variant::ToString(values.value(1));
    if (shown.isEmpty() && markEmpty)
        shown = QStringLiteral("ПУСТО");
    rows.SetText(index, shown);
    rows.ChangeValue(index);
    return true;
}

void PickMultipleReferences(TFilterRows &rows, int index, int button, const QString &condition,
                            TDMSession *session)
{
    TFilterObject *object = rows.Object(index);
    if (!object)
        return;
    // RunFilterChoice returns no result, so after button 1 the text is rebuilt from the object
    // whether or not the picks changed.
    if (button == 1) {
        RunFilterChoice(object, session, condition);
    } else {
        TSelectParams params;
        params.KeyField = QStringLiteral("ID");
        params.Condition = condition;
        params.MultiSelect = true;
        params.ListNumber = -100;
        params.Session = session;
        if (!SelectFromReferenceBook(object->TreeNum(), params))
            return;
        object->AddPicked(params.KeyValue);
    }
    rows.SetText(index, object->GetValuesText());
    rows.ChangeValue(index);
}

void SetFilterChoiceRunner(TFilterChoiceRunner runner)
{
    ChoiceRunner() = std::move(runner);
}

void RunFilterChoice(TFilterObject *object, TDMSession *session, const QString &condition)
{
    if (ChoiceRunner()) {
        ChoiceRunner()(object, session, condition);
        return;
    }
    TFormBaseFilter::Execute(object, session, condition);
}

void SetFilterFileChooser(TFilterFileChooser chooser)
{
    FileChooser() = std::move(chooser);
}

QString ChooseFilterFile(const QString &current)
{
    if (FileChooser())
        return FileChooser()(current);
    return QFileDialog::getOpenFileName(nullptr, QString(), current);
}

TqrbcxDBButtonEdit *CreateFilterButtonEdit(QWidget *parent, int buttons, const std::function<void(int button)> &onButton)
{
    auto *edit = new TqrbcxDBButtonEdit(parent);
    if (buttons > 1)
        edit->AddButton(QStringLiteral("Выбор значений"));
    for (int b = 0; b < edit->Buttons().size(); ++b) {
        QAction *button = edit->Buttons().at(b);
        // Drops the editor's own handlers, so that a press runs just onButton.
        QObject::disconnect(button, &QAction::triggered, edit, nullptr);
        // The lambda keeps its own copy of onButton, since the caller's function may be gone by
        // the time of a press; with edit as context the connection ends with the editor.
        QObject::connect(button, &QAction::triggered, edit, [onButton, b] {
            if (onButton)
                Guarded([&onButton, b] { onButton(b); });
        });
    }
    return edit;
}
