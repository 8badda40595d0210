#pragma once

#include <QString>

#include <type_traits>

class QWidget;
class TDMSession;
class TFormBase;
class TFormTreeNode;

// The class of a form as an object: the shell, the registries and the pickers
// learn through it what a form class shows and create forms by class name.
// Every form class has exactly one, returned by its static Class().
class TFormClass
{
public:
    virtual ~TFormClass() = default;
    virtual QString ClassName() const = 0;
    virtual const TFormClass *ParentClass() const = 0;
    // Task-tree node number of a form that stands for a reference book; 0 otherwise.
    virtual int GetTreeID() const = 0;
    // File name of the module that holds the class.
    virtual QString GetPackageName() const = 0;
    // "$Revision:x.y$" texts of the class and its ancestors, root first.
    virtual QString GetRevision() const = 0;

    bool InheritsFrom(const TFormClass &other) const;

    // A form with its state kept under its class name followed by key,
    // working in session; with none, in the session of the form that owns it
    // (the opener's).
    TFormBase *CreateKeyed(QWidget *owner, const QString &key, TDMSession *session = nullptr) const;
    // A child window opened from the task tree (key "MDI").
    TFormBase *CreateMDI(QWidget *owner, TFormTreeNode *node, const QString &key = QString()) const;
    // The same, working in session (the shell hands its work session).
    TFormBase *CreateMDI(QWidget *owner, TFormTreeNode *node, TDMSession *session) const;
    // The caption of a form of the class, read from a temporary form.
    QString ReadCaption() const;
    // A form as its constructor builds it: no state bound, no creation
    // handler run (the browsers show such a form for a look at its controls).
    TFormBase *CreateBare(QWidget *owner) const;

protected:
    // The bare widget, before its state is bound.
    virtual TFormBase *NewInstance(QWidget *owner) const = 0;
};

// The class object of form class F with parent class P (void for the root).
// F provides static GetTreeID(), GetPackageName() and GetRevision(); a class
// that does not define one inherits its parent's. Kinds of forms with
// class-level operations of their own give their class-object base as Base.
template<class F, class P, class Base = TFormClass>
class TFormClassOf : public Base
{
public:
    QString ClassName() const override { return QString::fromLatin1(F::staticMetaObject.className()); }
    const TFormClass *ParentClass() const override
    {
        if constexpr (std::is_void_v<P>)
            return nullptr;
        else
            return &P::Class();
    }
    int GetTreeID() const override { return F::GetTreeID(); }
    QString GetPackageName() const override { return F::GetPackageName(); }
    QString GetRevision() const override { return F::GetRevision(); }

protected:
    TFormBase *NewInstance(QWidget *owner) const override { return new F(owner); }
};

// Declares the class object of a form class; write it after Q_OBJECT.
#define FORM_CLASS(Self, Parent)                                                                   \
public:                                                                                            \
    static const TFormClass &Class()                                                               \
    {                                                                                              \
        static const TFormClassOf<Self, Parent> instance;                                          \
        return instance;                                                                           \
    }                                                                                              \
    const TFormClass &FormClass() const override { return Self::Class(); }                         \
                                                                                                   \
private:
