#pragma once

// "Выбор значений": the records picked for a reference-book filter parameter
// as a small list, where the user adds more from the reference book and
// removes some. The form works on its own copy and writes it back into the
// filter object when it closes, whatever the close reason.

#include "list/form_base_cx_grid.h"

class TDMSession;
class TFilterObject;

class TFormBaseFilter : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormBaseFilter, TFormBaseCxGrid)

public:
    explicit TFormBaseFilter(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.0$ "); }

    // Opens the form modally for the object (through the class-level selection).
    static void Execute(TFilterObject *object, TDMSession *session, const QString &condition);

    // The filter object of the open parameters.
    TFilterObject *FilterObject() const;
    void done(int result) override;

protected:
    void InitWithParams(TParamsBase *params, const QString &key) override;
    // The list is the form's own copy of the picks: the reference book adds
    // records to it (a record already listed is not added again), a delete
    // removes the current one after "Удалить запис(и)ь?", nothing is edited.
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};
