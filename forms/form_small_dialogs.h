#pragma once

// Small modal dialogs shared by many forms: the one-value prompt, the text
// viewer with search, the column search of the older grid lists with its
// wildcard matcher, and the question asked when an imported object meets a
// stored one.

#include "form_base_db.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;
class TDataSet;

// "%" any run of characters, "_" one character; without macros the pattern is
// found anywhere in the text. Case is ignored unless matchCase.
bool MatchText(const QString &text, const QString &pattern, bool matchCase, bool useMacros);

// The one-value prompt ("Введите параметр").
class TFormBaseParameter : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormBaseParameter, TFormBaseDB)

public:
    explicit TFormBaseParameter(QWidget *owner = nullptr);
    QLineEdit *edParam;
};

// Asks for one value: value takes the edited text whatever the answer (with
// every "." and "," made the decimal separator when asked). Returns 1 for OK, 2 otherwise.
int InputParameter(const QString &caption, QString &value, bool password, bool replaceDecimalSeparators);

// The text viewer ("Сообщение") with XML highlighting, search and saving.
class TFormBaseMessage : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseMessage, TFormBase)

public:
    explicit TFormBaseMessage(QWidget *owner = nullptr);

    // Search options: match case 1, whole word 2, backwards 4.
    int SearchOptions() const;
    // "Найти": the whole text with the chosen options; false when not found (reported).
    bool Find();
    // "Найти далее": forward from the cursor, exact comparison; false when not found (reported).
    bool FindNext();
    void SaveToFile(const QString &fileName) const;

    QPlainTextEdit *mText;
    QComboBox *edSearch;
    QCheckBox *cbWholeWord;
    QCheckBox *cbMatchCase;
    QRadioButton *rbForward;
    QRadioButton *rbBackward;
    QPushButton *btnOk;
    QPushButton *btnSave;

protected:
    void FormShow() override;

private:
    void RememberSearch();
};

// The column search of a list ("Поиск").
class TFormBaseListSearch : public QDialog
{
    Q_OBJECT

public:
    explicit TFormBaseListSearch(QWidget *owner = nullptr);

    // The dataset searched and its columns (caption, field name).
    void SetDataSet(TDataSet *dataSet);
    void AddColumn(const QString &caption, const QString &fieldName);

    // "&Вперед" / "&Назад": a new search or a continuation; true when found.
    bool SearchForward() { return Search(true); }
    bool SearchBackward() { return Search(false); }

    QComboBox *cbColumn;
    QLineEdit *edPattern;
    QCheckBox *cbMatchCase;
    QCheckBox *cbMacros;
    QPushButton *btnForward;
    QPushButton *btnBackward;
    QPushButton *btnClose;

private:
    bool Search(bool forward);
    bool Matches() const;
    bool Scan(bool forward);
    void StartNewSearch();

    TDataSet *m_dataSet = nullptr;
    bool m_newSearch = true;
};

// The question asked when an incoming object meets a stored one: 1 keep the
// stored one, 2 take the incoming one, 3 add it as new; "Отмена" stops the
// import with "Операция прервана пользователем". Objects that do not differ
// give 1 without a question. forAll is the state of "Для всех".
int AskObjectCopy(TPDObject *existing, TPDObject *incoming, bool &forAll);

class TFormAskType : public QDialog
{
    Q_OBJECT

public:
    TFormAskType(TPDObject *existing, TPDObject *incoming, QWidget *owner = nullptr);
    // Rebuilds the rows; true when the objects differ.
    bool Compare();
    // Writes text into the incoming object's property of a row, saves it,
    // reloads the existing object by the incoming key and compares again.
    void EditIncoming(int row, const QString &text);

    QTreeWidget *lwObjects;
    QPushButton *btnYes;
    QPushButton *btnNo;
    QPushButton *btnNew;
    QPushButton *btnCancel;
    QCheckBox *cbForAll;

private:
    TPDObject *m_existing;
    TPDObject *m_incoming;
    bool m_filling = false;
};
