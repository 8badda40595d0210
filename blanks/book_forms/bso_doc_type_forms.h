#pragma once

// The lists of the blank document types (6041), each with the number
// sequence its documents draw from, and of the write-off reasons (6043).

#include "form_ref_grid.h"

class TFormBsoDocType : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBsoDocType, TFormBaseCxGridNSI)

public:
    explicit TFormBsoDocType(QWidget *owner = nullptr);
    static int GetTreeID() { return 6041; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    // The inherited text and this form's, without the version keywords.
    static QString GetRevision();

    // "Нумератор": a sequence of book 6040.
    void SequencesNameButtonClick();
};

class TFormBsoReasonWOff : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBsoReasonWOff, TFormBaseCxGridNSI)

public:
    explicit TFormBsoReasonWOff(QWidget *owner = nullptr);
    static int GetTreeID() { return 6043; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

void RegisterBsoDocTypeForms();
void UnregisterBsoDocTypeForms();
