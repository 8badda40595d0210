#pragma once

// The blank packs held on one date: the act of a presence check, the
// presence sheet and the inventory list. Each builds a condition of
// identifiers, ending with the order, for the packs held on the date.

#include "report_forms/bso_report_shared.h"

class QCheckBox;
class QToolButton;

// Kinds of the reports on the holder kind.
constexpr int BsoKindInternal = 13;
constexpr int BsoKindExternal = 14;
constexpr int BsoKindPresenceSheet = 10;

// The date group with its editor, on a blank report's settings.
TqrbDBDateEdit *AddBsoDateGroup(TBsoReportSettings *picks, const QString &name);

class TFormRepActPresence : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepActPresence, TFormBsoReport)

public:
    explicit TFormRepActPresence(QWidget *owner = nullptr);

    static int GetTreeID() { return 51002; }
    static QString GetRevision() { return TFormBsoReport::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    bool CheckSettings() override;
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // "DateAt" and "Filtr".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    // The condition of the kind over the chosen records.
    static QString PresenceCondition(int kind, const QStringList &orgIDs, const QStringList &molIDs);
    // Enables the chosen holder kind's group and empties the other's list.
    void rgPdrOrgClick();
    // Opens the template editor on the form's template.
    void ToolButton9Click();

    TqrbDBDateEdit *DateAt;
    TBsoRadioGroup *rgPdrOrg;
    TBsoChosenRecords *Mols;
    TBsoChosenRecords *Orgs;
    QGroupBox *MolGroup = nullptr;
    QGroupBox *OrgGroup = nullptr;
    QToolButton *ToolButton9;

protected:
    void ApplyHolderKind();
};

class TFormRepVedPresence : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepVedPresence, TFormBsoReport)

public:
    explicit TFormRepVedPresence(QWidget *owner = nullptr);

    static int GetTreeID() { return 51015; }
    // The own text takes the place of the inherited one.
    static QString GetRevision() { return QStringLiteral("3"); }

    bool CheckSettings() override;
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageGridBit; }
    // "Дата" and "Тип".
    QString GetTitleValue(const QString &name) override;

    // The chosen holder filter's part, then the order.
    static QString SheetCondition(const QString &holderPart);
    // Enables only the chosen filter's group; the lists stay.
    void rgFilterClick();

    TqrbDBDateEdit *DateAt;
    TBsoHolderFilters Holders;

protected:
    void FormShow() override;
};

class TFormInventarizationOpis : public TFormBsoReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormInventarizationOpis, TFormBsoReport)

public:
    explicit TFormInventarizationOpis(QWidget *owner = nullptr);

    static int GetTreeID() { return 51024; }

    bool CheckSettings() override;
    void BuildReportList() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    // The actual presence of the row being printed: "NumFrom", "NumTo",
    // "Seria", "Nominal", "Kol", "Sum".
    bool GetTemplateVariable(const QString &name, QVariant &value) override;

    static QString InventoryCondition(int kind, const QStringList &molIDs, const QStringList &typeIDs);
    // The actual presence of a pack, from the accounting data or empty.
    static QVariant PresenceValue(const QString &name, TpdBSOObj *pack, bool fromAccounting);
    void rgPdrOrgClick();

    TqrbDBDateEdit *DateAt;
    TBsoRadioGroup *rgPdrOrg;
    TBsoChosenRecords *Mols;
    TBsoChosenRecords *Types;
    QGroupBox *MolGroup = nullptr;
    QCheckBox *cbInputHaving;

protected:
    void FormShow() override;
};

void RegisterBsoPresenceReports();
void UnregisterBsoPresenceReports();
