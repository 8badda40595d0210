#pragma once

// The formula editor of a balance setting: one edit line and the list of
// the variables a formula may use.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class TpdBalanceSetting;

class TFormFormulaSum : public QDialog
{
    Q_OBJECT

public:
    explicit TFormFormulaSum(const QString &formula, QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }

    // The variables in the order the list offers them.
    static const QStringList &Variables();

    // The text after the last change of the edit.
    QString Result() const { return m_result; }
    // Puts the variable at the caret (a selection stays) and the caret
    // right after it.
    void InsertVariable(const QString &name);

    QLineEdit *Edit() const { return m_edit; }
    QComboBox *VariableList() const { return m_variables; }
    QPushButton *OkButton() const { return m_ok; }
    QPushButton *CancelButton() const { return m_cancel; }

private:
    QLineEdit *m_edit;
    QComboBox *m_variables;
    QPushButton *m_ok;
    QPushButton *m_cancel;
    QString m_result;
};

// The formula cells of a setting: tag 1 the debit one, tag 2 the credit one.
enum TFormulaTag
{
    ftDebit = 1,
    ftCredit = 2
};

// Opens the editor on the formula of the tag; OK writes the result into the
// setting, anything else changes nothing. True when OK was pressed.
bool EditSettingFormula(TpdBalanceSetting *setting, int tag, QWidget *owner = nullptr);
