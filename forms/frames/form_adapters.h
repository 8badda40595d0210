#pragma once

// A record form docked under a list form: it shows the list's current record
// in place, borderless and without its OK and Cancel buttons, in view mode
// when the list is read-only and in edit mode otherwise.

#include "detail_adapter.h"

class TFormBaseDB;
class TFormBaseDBGrid;
class TFormClass;
class TParamsEdit;

// What both record-form adapters share.
class TRecordFormAdapter : public TDetailAdapter
{
public:
    ~TRecordFormAdapter() override;

    TFormBaseDB *DataForm() const;
    TParamsEdit *EditParams() const { return m_editParams.get(); }
    // Nothing while hidden or while the list refreshes; otherwise the form's
    // object is the list's current record loaded anew (none for an empty list).
    void RefreshDetail() override;

protected:
    TRecordFormAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFormClass &formClass);
    void AfterAttach() override;

private:
    std::unique_ptr<TParamsEdit> m_editParams;
};

// On a list form of the DB-grid generation.
class TFormFormAdapter : public TRecordFormAdapter
{
public:
    TFormFormAdapter(TFormBaseDBGrid *listForm, bool readOnly, const TFormClass &formClass);
};

// On a grid list form; the record form takes a quarter of the list's height.
class TFormcxFormAdapter : public TRecordFormAdapter
{
public:
    TFormcxFormAdapter(TFormBaseCxGrid *listForm, bool readOnly, const TFormClass &formClass);

protected:
    int DetailHeight() const override;
};
