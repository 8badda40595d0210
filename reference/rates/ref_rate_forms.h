#pragma once

// The exchange-rate list forms: the current rates (6024), the rate history
// of one currency and type code (6010) and the rate types (6065).

#include "form_head_db_grid.h"
#include "list/form_base_cx_grid.h"
#include "list/form_base_db_grid.h"

class QLineEdit;
class QToolButton;
class TDMSession;
class TpdCurrencyKursList;
class TqrbDBDateEdit;

// The current rates: every currency's latest rates on the working date,
// read-only; the day's rates, a currency's history and the import.
class TFormCurrencyKurs : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormCurrencyKurs, TFormBaseCxGrid)

public:
    explicit TFormCurrencyKurs(QWidget *owner = nullptr);
    static int GetTreeID() { return 6024; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // Edit, delete and copy stay off.
    void UpdateListActions() override;
    // "Курсы по валюте": book 6010, list 1, for the current row's currency
    // and type code; then the list again on the same row.
    void DetailsExecute();
    // "Импорт курсов": the import dialog in the form's session.
    void ImportExecute();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
};

// The rate history of one currency and type code over the working period
// (list 1 with the filter value (currency identifier, type code));
// read-only when opened otherwise.
class TFormCurrencyDetails : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormCurrencyDetails, TFormBaseCxGrid)

public:
    explicit TFormCurrencyDetails(QWidget *owner = nullptr);
    static int GetTreeID() { return 6010; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    TObjectID FilterCurrencyId() const;
    int FilterKursTypeKod() const;
    // The day the history insert proposes: after the latest rate of the
    // currency and the type the filter's code names (the currency's own type
    // of that code, else the general one).
    TDateTime NextKursDate();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;
    void FormShow() override;

private:
    class TBehaviour;
};

// The rate types.
class TFormKursType : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormKursType, TFormBaseDBGrid)

public:
    explicit TFormKursType(QWidget *owner = nullptr);
    static int GetTreeID() { return 6065; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
};

// The edit parameters of the day's rates: the rate, the mode, the session
// and two numbers.
class TParamsKurs : public TParamsEdit
{
public:
    int Value1 = 0;
    int Value2 = 0;
};

// "Ежедневные курсы валют": the rates of the model currencies for a date and
// a rate type, entered in one grid.
class TFormCurrencyKursDayAdd : public TFormBaseGridDetails
{
    Q_OBJECT
    FORM_CLASS(TFormCurrencyKursDayAdd, TFormBaseGridDetails)

public:
    explicit TFormCurrencyKursDayAdd(QWidget *owner = nullptr);
    static QString GetRevision() { return QStringLiteral("2"); }

    // "Не введена дата!" without a date.
    bool ValidateInput() override;
    // Stores the rows for the date (SaveDayRates).
    bool ApplyChanges() override;
    // The rows are shown as the dialog opens.
    void AfterOpenEditing() override;
    // The rows, not the rate handed in, are what the dialog edits: a change
    // in them (or another type) is what OK saves.
    bool IsModified() const override;
    void MarkModified() override;

    // The type button: a rate type from book 6065 for every row.
    void PickKursType();
    void SetKursType(TObjectID id);
    TObjectID KursTypeId() const { return m_kursTypeId; }
    TpdCurrencyKursList *Rows() const { return m_rows; }

    TqrbDBDateEdit *EdDat;
    QLineEdit *edKursType;
    QToolButton *edKursTypeButton;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
    TObjectID m_kursTypeId;
    TpdCurrencyKursList *m_rows = nullptr;
    bool m_rowsChanged = false;
};

// The day's rates dialog for a new rate in the session; true for OK.
bool ExecuteDayRates(TDMSession *session);

void RegisterRateForms();
