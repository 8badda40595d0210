#pragma once

// The administrator's browsers of what the running program has registered:
// the class trees of domain and form classes, the grid browsers of the
// registered items (also the pickers of forms, dialogs, report forms and
// procedures for the node and process editors) and the description of a
// domain class.

#include "form_base.h"
#include "list/form_base_db_grid.h"

#include <QPointer>

class QTreeWidget;
class QTreeWidgetItem;
class TpdKorvelObject;
class TpdKorvelObjectList;
class TpdKorvelInfoList;

// Shows a form of the class modally without its creation and show handlers
// (its controls as they are built), owned by owner, and frees it.
void ShowFormBare(const TFormClass &formClass, QWidget *owner);

// The tree of registered domain classes ("Class Browser").
class TFormClassBrowser : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormClassBrowser, TFormBase)

public:
    explicit TFormClassBrowser(QWidget *owner = nullptr);
    static int GetTreeID() { return 6106; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }

    QTreeWidget *Tree() const { return m_tree; }
    // "Обновить" (Ctrl+R): the tree built anew, the focused class kept.
    void RefreshTree();

protected:
    void FormShow() override;

private:
    QTreeWidget *m_tree;
};

// The tree of registered form and dialog classes ("Form Browser").
class TFormFormBrowser : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormFormBrowser, TFormBase)

public:
    explicit TFormFormBrowser(QWidget *owner = nullptr);
    static int GetTreeID() { return 6109; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }

    QTreeWidget *Tree() const { return m_tree; }
    void RefreshTree();
    // "Показать": a form of the focused class shown bare.
    void ShowExecute();

protected:
    void FormShow() override;

private:
    QTreeWidget *m_tree;
};

// The grid browsers of registered items. Nothing is inserted, edited or
// deleted; "Только неиспользуемые" keeps what nothing uses.
class TFormKorvelObjectBase : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelObjectBase, TFormBaseDBGrid)

public:
    explicit TFormKorvelObjectBase(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    bool NotInUse() const { return m_notInUse; }
    void SetNotInUse(bool value);
    QAction *NotInUseAction() const { return m_notInUseAction; }
    TpdKorvelObject *CurrentItem() const;
    // "Просмотр" of the current item.
    void ViewExecute();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The items of a list number; none in the base.
    virtual TpdKorvelObjectList *CreateItems(int listNumber, const QVariant &filter);
    virtual void ViewItem(TpdKorvelObject *item) { Q_UNUSED(item); }
    void FormShow() override;
    // The domain class named by a filter value; an unknown name raises
    // "ПД объект <name> не найден.".
    static const TPDClass *RequiredClass(const QVariant &name);
    void ShowColumn(const QString &field, bool visible);

private:
    bool m_notInUse = false;
    QAction *m_notInUseAction = nullptr;
};

// The browsers list the items of their list number (1 without one), with
// the filter value of the list parameters.
class TFormKorvelObjectBase::TBehaviour : public TFormBehaviour<TFormKorvelObjectBase>
{
public:
    using TFormBehaviour::TFormBehaviour;

    TPDList *CreateNumberedList() override;
};

class TFormKorvelFormDlg : public TFormKorvelObjectBase
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelFormDlg, TFormKorvelObjectBase)

public:
    using TFormKorvelObjectBase::TFormKorvelObjectBase;
    static int GetTreeID() { return 6103; }
    static QString GetRevision() { return TFormKorvelObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    TpdKorvelObjectList *CreateItems(int listNumber, const QVariant &filter) override;
    void ViewItem(TpdKorvelObject *item) override;
};

class TFormKorvelMdi : public TFormKorvelObjectBase
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelMdi, TFormKorvelObjectBase)

public:
    explicit TFormKorvelMdi(QWidget *owner = nullptr);
    static int GetTreeID() { return 6100; }
    static QString GetRevision() { return TFormKorvelObjectBase::GetRevision() + QStringLiteral("$Revision:1.1$"); }

protected:
    TpdKorvelObjectList *CreateItems(int listNumber, const QVariant &filter) override;
    void ViewItem(TpdKorvelObject *item) override;
};

class TFormKorvelReport : public TFormKorvelObjectBase
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelReport, TFormKorvelObjectBase)

public:
    using TFormKorvelObjectBase::TFormKorvelObjectBase;
    static int GetTreeID() { return 6111; }
    static QString GetRevision() { return TFormKorvelObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    TpdKorvelObjectList *CreateItems(int listNumber, const QVariant &filter) override;
};

class TFormKorvelPDs : public TFormKorvelObjectBase
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelPDs, TFormKorvelObjectBase)

public:
    explicit TFormKorvelPDs(QWidget *owner = nullptr);
    static int GetTreeID() { return 6101; }
    static QString GetRevision() { return TFormKorvelObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    TpdKorvelObjectList *CreateItems(int listNumber, const QVariant &filter) override;
    void ViewItem(TpdKorvelObject *item) override;
    void FormShow() override;
};

class TFormKorvelProcs : public TFormKorvelObjectBase
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelProcs, TFormKorvelObjectBase)

public:
    using TFormKorvelObjectBase::TFormKorvelObjectBase;
    static int GetTreeID() { return 6102; }
    static QString GetRevision() { return TFormKorvelObjectBase::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    TpdKorvelObjectList *CreateItems(int listNumber, const QVariant &filter) override;
    void FormShow() override;
};

class TFormKorvelObject : public TFormKorvelMdi
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelObject, TFormKorvelMdi)

public:
    using TFormKorvelMdi::TFormKorvelMdi;
    static int GetTreeID() { return 6104; }
    static QString GetRevision() { return TFormKorvelMdi::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // Rows without a class (or of the root class) or without a caption.
    static bool IsFlaggedRow(const QString &pdClass, const QString &info);

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    TpdKorvelObjectList *CreateItems(int listNumber, const QVariant &filter) override;
    void FormShow() override;

private:
    class TBehaviour;
};

// The description of one domain class, from a list's information window.
class TFormKorvelPdInfo : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelPdInfo, TFormBaseDBGrid)

public:
    explicit TFormKorvelPdInfo(QWidget *owner = nullptr);
    static int GetTreeID() { return 6113; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // "Корвел3 - описание пд-объекта: " + class, its table, form and number.
    static QString DescriptionCaption(const QString &className, const QString &table, const QString &formName,
                                      const QVariant &number);

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;

    QPointer<TGridView> m_describedGrid;
};

void RegisterShellBrowsers();
