#pragma once

// "Настройка БСО": which flow type of business processes stands for each of
// the five movements of blanks (the settings BSO1 to BSO5). Each row shows
// its type's name; the button picks a type from book 1001, the Delete key
// clears the row.

#include "form_constants.h"
#include "fw_ptr.h"

#include <array>

class QLabel;
class TSettingsPickEdit;
class TpdFlowType;

class TFormBsoConst : public TFormBaseConstants
{
    Q_OBJECT
    FORM_CLASS(TFormBsoConst, TFormBaseConstants)

public:
    explicit TFormBsoConst(QWidget *owner = nullptr);
    ~TFormBsoConst() override;
    static int GetTreeID() { return 10007; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }

    static constexpr int RowCount = 5;

    void LoadConstants(TDMSession *session) override;
    void SaveConstants(TDMSession *session) override;
    // Stores the flag; Save follows it only when the flag changes.
    void SetModified(bool modified);

    TSettingsPickEdit *RowEdit(int row) const { return m_rows[row].edit; }
    QLabel *RowLabel(int row) const { return m_rows[row].label; }
    TpdFlowType *RowType(int row) const { return m_rows[row].type.get(); }
    // The button of a row: picks a type with the row's one preselected.
    void PickRow(int row);
    // The Delete key of a row: no type.
    void ClearRow(int row);

protected:
    void FormShow() override;

private:
    struct TRow
    {
        QLabel *label = nullptr;
        TSettingsPickEdit *edit = nullptr;
        TFWPtr<TpdFlowType> type;
    };
    void ShowRow(int row, TObjectID id);

    std::array<TRow, RowCount> m_rows;
};

void RegisterBsoConstForm();
void UnregisterBsoConstForm();
