/*
 * Edits one formula as text in a modal dialog and, through a free function, carries the accepted
 * text into a balance setting. Every change of the edit line, typed or inserted from the variable
 * list, lands in the stored result, so a caller runs the dialog first and reads the result after
 * acceptance. No syntax check is made on the way.
 */
#include "operations/fin_formula_form.h"

#include "operations/fin_type_calc.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// The result starts as the formula passed in, because the edit is filled before its signal is
// connected; OK without typing therefore returns the original text.
TFormFormulaSum::TFormFormulaSum(const QString &formula, QWidget *owner) : QDialog(owner), m_result(formula)
{
    setWindowTitle(QStringLiteral("Формула"));
    auto *layout = new QVBoxLayout(this);
    auto *line = new QHBoxLayout;
    m_edit = new QLineEdit(formula, this);
    m_variables = new QComboBox(this);
    m_variables->addItems(Variables());
    m_variables->setCurrentIndex(-1);
    line->addWidget(m_edit, 1);
    line->addWidget(m_variables);
    layout->addLayout(line);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    layout->addLayout(buttons);

    connect(m_edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_result = text; });
    connect(m_variables, &QComboBox::activated, this,
            [this](int index) { InsertVariable(m_variables->itemText(index)); });
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

const QStringList &TFormFormulaSum::Variables()
{
    static const QStringList names{QStringLiteral("Сум"),  QStringLiteral("СумУч"), QStringLiteral("СумНДС"),
                                   QStringLiteral("Tax1"), QStringLiteral("Tax2"),  QStringLiteral("Tax3"),
                                   QStringLiteral("Tax4")};
    return names;
}

void TFormFormulaSum::InsertVariable(const QString &name)
{
    // Text and caret are read first, since setText moves the caret to the end. With "Сум+" and the
    // caret at 4, inserting "Tax1" gives "Сум+Tax1" and the caret goes to 4 + 4 = 8.
    const QString text = m_edit->text();
    const int caret = m_edit->cursorPosition();
    m_edit->setText(text.left(caret) + name + text.mid(caret));
    m_edit->setFocus();
    m_edit->setCursorPosition(caret + name.size());
}

bool EditSettingFormula(TpdBalanceSetting *setting, int tag, QWidget *owner)
{
    if (!setting || (tag != ftDebit && tag != ftCredit))
        return false;
    TFormFormulaSum editor(tag == ftDebit ? setting->FormulaSr() : setting->FormulaOb(), owner);
    if (editor.exec() != QDialog::Accepted)
        return false;
    if (tag == ftDebit)
        setting->SetFormulaSr(editor.Result());
    else
        setting->SetFormulaOb(editor.Result());
    return true;
}
