#pragma once

// "Журнал-ордер": the entry journal of one account shown as a grid with one
// column pair per correspondent account in the two turnover bands, and
// printed through the form's template. The by-dates form breaks every
// analytic combination down by day.

#include "report/flow_report_forms.h"

#include <QHash>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QToolButton;
class TpdWireJournal;

class TFormWireRepJournalOrder : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormWireRepJournalOrder, TFormBaseReport)

public:
    // The grid's bands.
    enum TBand
    {
        bnAnalytics = 0,
        bnNumber = 1,
        bnSaldoBeg = 2,
        bnKtLines = 3,
        bnKt = 4,
        bnDtLines = 5,
        bnDt = 6,
        bnSaldoEnd = 7
    };

    explicit TFormWireRepJournalOrder(QWidget *owner = nullptr);
    ~TFormWireRepJournalOrder() override;

    static int GetTreeID() { return 51083; }
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.0$"); }

    virtual bool ByDates() const { return false; }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    int GetVisiblePages() const override { return PageGridBit | PageTemplateBit; }
    // The period check, then "Не заполнена начальная дата периода ",
    // "Не заполнена конечная дата периода " and "Не выбран счет".
    bool CheckSettings() override;
    void BuildReportList() override;
    // "PDR", "JournalNumb", "WorkMonth", "WorkYear".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    // The refresh, after which every correspondent column takes the widest
    // one's width ("Обновить" does the same).
    void RefreshAndFit();
    void EqualizeLineWidths();

    // --- settings ---
    void SetPeriod(TDateTime begin, TDateTime end);
    TDateTime DatBeg() const;
    TDateTime DatEnd() const;
    // The exit of the account edit: the code looked up, the grouping list
    // rebuilt for the account's books; an unknown code empties the edit.
    void ApplyAccountKod(const QString &kod);
    TObjectID AccountId() const { return m_accountId; }
    // The exit of the currency edit: the code looked up; an unknown one empties it.
    void ApplyCurrencyKod(const QString &kod);
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetAnalyticValue(TObjectID bookId, TObjectID valueId);
    TObjectID AnalyticValueId() const { return m_valueId; }
    // Moves the selected grouping item one place up or down.
    void MoveGroupingItem(bool up);
    // "CurrencyId", "Dat", then "An<n>ID" of each ticked grouping item in list order.
    QString GroupingKey() const;
    // The value of a correspondent field ("LNDTNDE62", "LNKTCUR90") of a row.
    QVariant CorrespondentValue(TpdWireJournal *row, const QString &fieldName) const;
    // Whether currency columns show: a chosen currency other than the national one.
    bool ShowsCurrency() const;

    QLineEdit *AccountEdit() const { return m_account; }
    QLineEdit *CurrencyEdit() const { return m_currency; }
    QLineEdit *OwnerEdit() const { return m_owner; }
    QLineEdit *NumberEdit() const { return m_number; }
    QListWidget *GroupingList() const { return m_grouping; }
    QCheckBox *JournalTick() const { return m_journal; }
    QCheckBox *StatementTick() const { return m_statement; }
    QCheckBox *WithoutSpravkaTick() const { return m_withoutSpravka; }
    QDateEdit *DatBegEdit() const { return m_datBeg; }
    QDateEdit *DatEndEdit() const { return m_datEnd; }

protected:
    void FormShow() override;

private:
    void CreateGridLayout();
    void ApplyCurrencyLayout();
    void Stale() { InvalidateData(); }
    void PickAccount();
    void PickCurrency();
    void PickBook();
    void PickValue();
    void PickOwner();

    QDateEdit *m_datBeg = nullptr;
    QDateEdit *m_datEnd = nullptr;
    QLineEdit *m_currency = nullptr;
    QLineEdit *m_account = nullptr;
    QListWidget *m_grouping = nullptr;
    QToolButton *m_up = nullptr;
    QToolButton *m_down = nullptr;
    QWidget *m_groupingBox = nullptr;
    QLineEdit *m_book = nullptr;
    QLineEdit *m_value = nullptr;
    QLineEdit *m_owner = nullptr;
    QCheckBox *m_statement = nullptr;
    QCheckBox *m_journal = nullptr;
    QLineEdit *m_number = nullptr;
    QCheckBox *m_withoutSpravka = nullptr;
    TObjectID m_accountId;
    TObjectID m_currencyId;
    TObjectID m_bookId;
    TObjectID m_valueId;
    // The correspondent fields of the last build.
    QStringList m_lineFields;
    // The accounts' codes by identifier and back, read once per build.
    QHash<TObjectID, QString> m_codes;
    QHash<QString, TObjectID> m_codeIds;
};

class TFormWireRepJournalOrderDat : public TFormWireRepJournalOrder
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormWireRepJournalOrderDat, TFormWireRepJournalOrder)

public:
    explicit TFormWireRepJournalOrderDat(QWidget *owner = nullptr);

    static int GetTreeID() { return 51084; }
    bool ByDates() const override { return true; }
};

// The name of a month in the nominative, 1..12 ("январь"); empty otherwise.
QString WireMonthName(int month);
