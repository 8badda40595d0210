#pragma once

// Filter parameters as free-standing editors with labels, placed at the
// coordinates stored in each parameter, above the list.

#include "filter_rows.h"

#include <QList>
#include <QObject>

#include <functional>

class QKeyEvent;
class QWidget;
class TDMSession;

class TFilterControls : public QObject, public TFilterRows
{
    Q_OBJECT

public:
    explicit TFilterControls(QObject *parent = nullptr);
    ~TFilterControls() override;

    // Builds a label and an editor per parameter on parent (the companions
    // first: a bad reference-book setting raises). Drop-down items are read
    // in session (null: the program's session).
    void BuildControls(TpdReportInfoBaseList *params, QWidget *parent, TDMSession *session);
    // Frees the editors and their labels.
    void FreeControls();

    const QList<QWidget *> &Editors() const { return m_editors; }
    QWidget *Editor(int index) const { return m_editors.value(index); }

    // --- TFilterRows ---
    QString Text(int index) const override;
    void SetText(int index, const QString &text) override;
    bool Checked(int index) const override;
    void SetChecked(int index, bool value) override;
    QStringList Items(int index) const override;
    void ClearValue(int index) override;
    void ChangeValue(int index) override { emit valueChanged(index); }

    // Button index of an editor pressed (0 the first, 1 the added one).
    std::function<void(int param, int button)> OnButton;

signals:
    void valueChanged(int param);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QWidget *> m_editors;
    QList<QWidget *> m_labels;
};

// Single pick of a kind-2 editor: the setting must have 2 or 3 items.
void PickFilterControlObject(TFilterControls &controls, int param);
// Multiple pick of a kind-7 editor (button 0 the book, button 1 the value-choice form).
void PickFilterControlObjects(TFilterControls &controls, int param, int button, TDMSession *session);
// Alt+Down or Enter press the first button; Delete or Backspace clear the
// reference (picks of kind 7, stored identifier of the others) and the text.
// True when the key was taken.
bool HandleFilterControlKey(TFilterControls &controls, int param, QKeyEvent *event);
// Every editor empty, check boxes unchecked, identifiers "0", picks emptied.
void ClearFilterControlValues(TFilterControls &controls);
// Empties one control of any kind the filters and forms use.
void ClearFilterControl(QWidget *control);
// The text of a filter editor (combo box, time, line and date editors; a
// date or time never typed is empty), and setting it.
QString FilterEditorText(const QWidget *editor);
void SetFilterEditorText(QWidget *editor, const QString &text);
// The items of a combo-box editor (none for other editors).
QStringList FilterEditorItems(const QWidget *editor);
