#pragma once

// The unit dialog (a unit with its ratios) and the ratio dialog.

#include "nsi/ref_nsi_dlg.h"
#include "fw_types.h"

class TDMSession;

class QCheckBox;
class QPushButton;
class TDataSet;
class TGridView;
class TPDListDataset;
class TqrbDBButtonEdit;
class TpdEDIZ;
class TpdEDIZRecalc;

// One ratio: numerator and denominator units and the two numbers.
class TFormEdizRecalcDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormEdizRecalcDlg, TFormNsiDlg)

public:
    explicit TFormEdizRecalcDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 7012; }
    static QString GetRevision() { return TFormNsiDlg::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // Both units are needed, and a denominator of 0 would divide by zero.
    bool ValidateInput() override;
};

// A unit with its ratios below it. The ratios can be changed only while the
// unit is divisible ("Делимое").
class TFormEDIZDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormEDIZDlg, TFormNsiDlg)

public:
    explicit TFormEDIZDlg(QWidget *owner = nullptr);
    ~TFormEDIZDlg() override;
    static int GetTreeID() { return 7011; }
    static QString GetRevision() { return TFormNsiDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    void AfterOpenEditing() override;
    // Saves the unit, then its ratios.
    bool ApplyChanges() override;

    TpdEDIZ *Unit() const;
    TGridView *RatioGrid() const { return m_grid; }
    QCheckBox *DivisibleBox() const { return m_divisible; }
    // The read-only choice of the base unit (its button picks one).
    TqrbDBButtonEdit *BaseUnitEdit() const { return m_base; }
    bool RatiosEditable() const;

    // Picks the base unit among the other units.
    void PickBaseUnit();
    // Picks the unit of the current ratio's numerator or denominator column.
    void PickRatioUnit(int column);

    // The ratio commands (the buttons under the grid).
    void AddRatio();
    void EditRatio();
    void DeleteRatio();

private:
    void ShowRatios();
    void SetRatiosEditable(bool editable);
    int EditRatioObject(TpdEDIZRecalc *ratio, int mode);

    QCheckBox *m_divisible;
    TqrbDBButtonEdit *m_base;
    TGridView *m_grid;
    TPDListDataset *m_ratios;
    QPushButton *m_add;
    QPushButton *m_edit;
    QPushButton *m_delete;
};

// Picks a unit from the units reference book (task-tree node 7011), writing
// the chosen unit's "id;namefull" into the target fields (such as
// "NominatorID;NomName"); a target that only shows what its identifier
// names follows the identifier. condition narrows the units offered. False
// when nothing was chosen; a missing node is an error.
bool PickUnitOfMeasure(TDMSession *session, TDataSet *data, const QString &targetFields,
                       const QString &condition = QString());
// Every unit but that one (none left out for a unit not saved yet).
QString OtherUnitsCondition(TObjectID unitId);

void RegisterUnitDialogs();
