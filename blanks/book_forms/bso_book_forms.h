#pragma once

// The list forms of the blank books: the printed forms of blanks (6047) and
// the blank types (6025) with the airline pick, and the airline filter frame
// of the blank reports.

#include "form_ref_grid.h"
#include "org/ref_org_filter.h"

class TpdBSOType;

class TFormBsoForm : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBsoForm, TFormBaseCxGridNSI)

public:
    explicit TFormBsoForm(QWidget *owner = nullptr);
    static int GetTreeID() { return 6047; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
};

class TFormBsoType : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBsoType, TFormBaseCxGridNSI)

public:
    explicit TFormBsoType(QWidget *owner = nullptr);
    static int GetTreeID() { return 6025; }
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    // The airline button: one organisation of the airlines' list; the type
    // takes its digital code and the organisation and is stored at once.
    void TableView1KodAviaPropertiesButtonClick();
    // The printed-form button: a form of book 6047.
    void TableView1BSOFormNamePropertiesButtonClick();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;
    TpdBSOType *CurrentType() const;
};

// The airlines of a blank report: the organisations' airline list (6).
class TFrameBsoAkFilter : public TFrameOrgFilter
{
    Q_OBJECT

public:
    explicit TFrameBsoAkFilter(QWidget *parent = nullptr);
    int GetListNumber() const override { return 6; }
};

// The forms of these books in the form registry, and out of it again.
void RegisterBlankBookForms();
void UnregisterBlankBookForms();
