#pragma once

// A drop-down of the own organisation's employees by their people's names.
// The employees keep their names with their people, so the list reads both,
// with the employees' table under the alias "a" that a filter may name
// ("a.dat_out is null": those still employed).

#include "editors/qrb_reference_edits.h"

class TEmployesLookupEdit : public TqrbDBLookupEdit
{
    Q_OBJECT

public:
    explicit TEmployesLookupEdit(QWidget *parent = nullptr);

    // The filter of those still employed.
    static QString EmployedFilter() { return QStringLiteral("a.dat_out is null"); }

    // Reads the employees of the filter into the list (columns ID, Kod,
    // Name, by name).
    void LoadList();
    // The first drop-down loads the list.
    void showPopup() override;
};
