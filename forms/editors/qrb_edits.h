#pragma once

// The in-house editors of record dialogs and cards: text, mask, currency,
// memo, pick list, check box, time and date editors, each bound to one field
// of a dataset (or used unbound), with the family's read-only colour and tab
// rules, the refresh on exit and English input. The "cx" classes post every
// change to the field at once; the others post when they are left.

#include "qrb_base.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimeEdit>

// Text editor.
class TqrbDBEdit : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldRefresh READ SelectFieldRefresh WRITE SetSelectFieldRefresh)
    Q_PROPERTY(bool TabStopFreeze READ TabStopFreeze WRITE SetTabStopFreeze)
    Q_PROPERTY(bool IsEnglish READ IsEnglish WRITE SetIsEnglish)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    QRB_EDITOR_CORE_ACCESSORS

public:
    explicit TqrbDBEdit(QWidget *parent = nullptr);

protected:
    TqrbDBEdit(QWidget *parent, TqrbEditRules rules);
    // The text of the field's value and the value of the typed text.
    virtual QString FieldText(TField *field) const;
    virtual QVariant EditedValue() const;

    TqrbEditCore m_core;
};

class TqrbcxDBEdit : public TqrbDBEdit
{
    Q_OBJECT

public:
    explicit TqrbcxDBEdit(QWidget *parent = nullptr);
};

// Text editor with an edit mask (Qt's input mask syntax).
class TqrbDBMaskEdit : public TqrbDBEdit
{
    Q_OBJECT
    Q_PROPERTY(QString EditMask READ inputMask WRITE setInputMask)

public:
    explicit TqrbDBMaskEdit(QWidget *parent = nullptr);

protected:
    QVariant EditedValue() const override;
};

class TqrbcxDBMaskEdit : public TqrbDBMaskEdit
{
    Q_OBJECT

public:
    explicit TqrbcxDBMaskEdit(QWidget *parent = nullptr);
};

// Number editor for money: either decimal separator is taken.
class TqrbDBCurrencyEdit : public TqrbDBEdit
{
    Q_OBJECT
    Q_PROPERTY(int DecimalPlaces READ DecimalPlaces WRITE SetDecimalPlaces)

public:
    explicit TqrbDBCurrencyEdit(QWidget *parent = nullptr);

    int DecimalPlaces() const { return m_decimals; }
    void SetDecimalPlaces(int value);

protected:
    TqrbDBCurrencyEdit(QWidget *parent, TqrbEditRules rules);
    QString FieldText(TField *field) const override;

private:
    int m_decimals = 2;
};

class TqrbcxDBCurrencyEdit : public TqrbDBCurrencyEdit
{
    Q_OBJECT

public:
    explicit TqrbcxDBCurrencyEdit(QWidget *parent = nullptr);
};

// Multi-line text.
class TqrbDBMemo : public QPlainTextEdit
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldRefresh READ SelectFieldRefresh WRITE SetSelectFieldRefresh)
    Q_PROPERTY(bool IsEnglish READ IsEnglish WRITE SetIsEnglish)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    QRB_EDITOR_CORE_ACCESSORS

public:
    explicit TqrbDBMemo(QWidget *parent = nullptr);

protected:

    TqrbEditCore m_core;
};

class TqrbcxDBMemo : public TqrbDBMemo
{
    Q_OBJECT

public:
    using TqrbDBMemo::TqrbDBMemo;
};

// Text with a drop-down list of proposals (Items).
class TqrbDBPickEdit : public QComboBox
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldRefresh READ SelectFieldRefresh WRITE SetSelectFieldRefresh)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    QRB_EDITOR_CORE_ACCESSORS

public:
    explicit TqrbDBPickEdit(QWidget *parent = nullptr);
    void showPopup() override;

protected:

    TqrbEditCore m_core;
};

class TqrbcxDBPickEdit : public TqrbDBPickEdit
{
    Q_OBJECT

public:
    explicit TqrbcxDBPickEdit(QWidget *parent = nullptr);
};

// Check box over a boolean field; a read-only one keeps its colour.
class TqrbDBCheckEdit : public QCheckBox
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldRefresh READ SelectFieldRefresh WRITE SetSelectFieldRefresh)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    QRB_EDITOR_CORE_ACCESSORS

public:
    explicit TqrbDBCheckEdit(QWidget *parent = nullptr);

protected:
    void nextCheckState() override;

    TqrbEditCore m_core;
};

class TqrbcxDBCheckEdit : public TqrbDBCheckEdit
{
    Q_OBJECT

public:
    explicit TqrbcxDBCheckEdit(QWidget *parent = nullptr);
};

// Time in hours and minutes.
class TqrbDBTimeEdit : public QTimeEdit
{
    Q_OBJECT
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QString SelectFieldRefresh READ SelectFieldRefresh WRITE SetSelectFieldRefresh)
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    QRB_EDITOR_CORE_ACCESSORS

public:
    explicit TqrbDBTimeEdit(QWidget *parent = nullptr);

protected:

    TqrbEditCore m_core;
};

// Date typed through the mask "dd.mm.yyyy". An empty text is date 0 (no
// date); a date below 0 becomes 0; a text that is no date is refused with
// "Неверный формат даты!" and stays for the user to mend.
class TqrbDBDateEdit : public TqrbDBEdit
{
    Q_OBJECT
    Q_PROPERTY(TDateTime Date READ Date WRITE SetDate)

public:
    explicit TqrbDBDateEdit(QWidget *parent = nullptr);

    TDateTime Date() const { return m_date; }
    void SetDate(TDateTime value);
    // The date of the typed text; raises "Неверный формат даты!".
    TDateTime ParseText() const;

protected:
    QString FieldText(TField *field) const override;
    QVariant EditedValue() const override;

private:
    void TextEdited();
    TDateTime m_date;
};

class TqrbcxDBDateEdit : public TqrbDBDateEdit
{
    Q_OBJECT

public:
    explicit TqrbcxDBDateEdit(QWidget *parent = nullptr);
};

// The message of a text that is no date.
extern const QString BadDateFormatText;

// --- Labeled editors -----------------------------------------------------------

// moc does not expand macros, so each labeled class is written out.
class TqrbDBEditLabeled : public TqrbLabeled<TqrbDBEdit>
{
    Q_OBJECT
    Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    QRB_LABELED_ACCESSORS

public:
    explicit TqrbDBEditLabeled(QWidget *parent = nullptr) : TqrbLabeled<TqrbDBEdit>(parent) {}
};

class TqrbDBCurrencyEditLabeled : public TqrbLabeled<TqrbDBCurrencyEdit>
{
    Q_OBJECT
    Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    QRB_LABELED_ACCESSORS

public:
    explicit TqrbDBCurrencyEditLabeled(QWidget *parent = nullptr) : TqrbLabeled<TqrbDBCurrencyEdit>(parent) {}
};

class TqrbDBMaskEditLabeled : public TqrbLabeled<TqrbDBMaskEdit>
{
    Q_OBJECT
    Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    QRB_LABELED_ACCESSORS

public:
    explicit TqrbDBMaskEditLabeled(QWidget *parent = nullptr) : TqrbLabeled<TqrbDBMaskEdit>(parent) {}
};

class TqrbDBMemoLabeled : public TqrbLabeled<TqrbDBMemo>
{
    Q_OBJECT
    Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    QRB_LABELED_ACCESSORS

public:
    explicit TqrbDBMemoLabeled(QWidget *parent = nullptr) : TqrbLabeled<TqrbDBMemo>(parent) {}
};

class TqrbDBPickEditLabeled : public TqrbLabeled<TqrbDBPickEdit>
{
    Q_OBJECT
    Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    QRB_LABELED_ACCESSORS

public:
    explicit TqrbDBPickEditLabeled(QWidget *parent = nullptr) : TqrbLabeled<TqrbDBPickEdit>(parent) {}
};

class TqrbDBTimeEditLabeled : public TqrbLabeled<TqrbDBTimeEdit>
{
    Q_OBJECT
    Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    QRB_LABELED_ACCESSORS

public:
    explicit TqrbDBTimeEditLabeled(QWidget *parent = nullptr) : TqrbLabeled<TqrbDBTimeEdit>(parent) {}
};

class TqrbDBDateEditLabeled : public TqrbLabeled<TqrbDBDateEdit>
{
    Q_OBJECT
    Q_PROPERTY(int LabelPosition READ LabelPositionValue WRITE SetLabelPositionValue)
    Q_PROPERTY(int LabelSpacing READ LabelSpacing WRITE SetLabelSpacing)
    QRB_LABELED_ACCESSORS

public:
    explicit TqrbDBDateEditLabeled(QWidget *parent = nullptr) : TqrbLabeled<TqrbDBDateEdit>(parent) {}
};

// --- Unbound editors -------------------------------------------------------------
// Filter frames and other forms use the same editors without a dataset.
using TqrbEdit = TqrbDBEdit;
using TqrbMaskEdit = TqrbDBMaskEdit;
using TqrbMemo = TqrbDBMemo;
using TqrbDateEdit = TqrbDBDateEdit;
using TqrbCheckEdit = TqrbDBCheckEdit;
using TqrbTimeEdit = TqrbDBTimeEdit;
using TqrbCurrencyEdit = TqrbDBCurrencyEdit;
using TqrbcxEdit = TqrbcxDBEdit;
using TqrbcxMaskEdit = TqrbcxDBMaskEdit;
using TqrbcxDateEdit = TqrbcxDBDateEdit;
using TqrbcxCheckEdit = TqrbcxDBCheckEdit;
using TqrbcxTimeEdit = TqrbDBTimeEdit;
