#pragma once

// The older generation's filter rows: one caption cell and one value cell
// per parameter, with a label above showing the focused parameter's value.

#include "filter_rows.h"

#include <QTableWidget>

#include <functional>

class QLabel;
class TDMSession;

class TFilterTreeList : public QTableWidget, public TFilterRows
{
    Q_OBJECT

public:
    explicit TFilterTreeList(QWidget *parent = nullptr);

    // Builds a caption and a value cell per parameter (no categories,
    // numbers, required marks or hints); drop-down items are read in session.
    void BuildRows(TpdReportInfoBaseList *params, TDMSession *session);
    QWidget *Editor(int index) const { return cellWidget(index, 1); }
    // The value text of the focused parameter goes here.
    void SetValueLabel(QLabel *label) { m_label = label; }

    // --- TFilterRows ---
    QString Text(int index) const override;
    void SetText(int index, const QString &text) override;
    QStringList Items(int index) const override;
    void ClearValue(int index) override;
    void ChangeValue(int index) override { emit valueChanged(index); }

    std::function<void(int param, int button)> OnButton;

signals:
    void valueChanged(int param);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowValue(int index);
    QLabel *m_label = nullptr;
};

// Single pick of a kind-2 cell: 2 to 4 setting items; the chosen record's
// display value goes into the cell as it is.
void PickFilterTreeObject(TFilterTreeList &rows, int param);
