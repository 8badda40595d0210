#pragma once

// "Описание работы": one work of a work order, with its list price, the
// quantity, the discount, the price charged and the sum, and the remark.
// Who did the work and when shows only for a line already entered. A line
// that names its work keeps it; a price typed by hand stays as typed when
// the quantity or the discount change.

#include "form_base_db.h"

#include <QMap>

class TpdFinEntAccountsLine;
class TqrbDBEdit;

class TFormFinOrderDlgDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFinOrderDlgDlg, TFormBaseDB)

public:
    explicit TFormFinOrderDlgDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static QString Caption() { return QStringLiteral("Описание работы"); }
    static constexpr int WorksBook = 18001;
    static constexpr int EmployesBook = 6039;

    TpdFinEntAccountsLine *Line() const;
    // In add mode the value given is the work of the new line.
    void OpenEditing() override;
    // The price charged typed by hand: the line keeps it from now on.
    void CostEdited();

    // The editors by their field names.
    TqrbDBEdit *Editor(const QString &field) const { return m_editors.value(field); }

private:
    // Every editor shows the line's values again.
    void ShowLine();

    QMap<QString, TqrbDBEdit *> m_editors;
};

// The card among the dialogs; safe to call again.
void RegisterFinOrderDlgDlg();
