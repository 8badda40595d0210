/*
 * Connects the grid list forms to the filter frames. An adapter for each list form builds one of
 * two frame kinds, answers the form's requests for condition, parameters and caption from it, and
 * passes the frame's requests to enable, reload or focus the list back to the form. Condition and
 * parameter values come from the same evaluation, which also resets the pending-reload flag.
 * Installing registers the factory, the session values, the pick hook and the value-choice form
 * class; removing takes them back.
 */
#include "filter_list.h"

#include "filter_choice_form.h"
#include "filter_frame.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "grid/grid_view.h"
#include "list/form_base_cx_grid.h"
#include "list/list_filter_hook.h"
#include "list/list_services.h"
#include "sql/sql_params.h"

#include <QPointer>

namespace {

// A filter frame as the list form sees it, and the list form as the frame sees it.
class TListFilterFrame : public IListFilterFrame, public IFilterOwner
{
public:
    TListFilterFrame(TFormBaseCxGrid *form, const TListFilterFrameSetup &setup) : m_form(form)
    {
        TcxFrameFilter *frame = nullptr;
        if (setup.ControlKind)
            frame = new TcxFrameFilterControl(form);
        else
            frame = new TcxFrameFilterGrid(form);
        m_frame = frame;
        // BuildFilter takes no arguments, so the file names and the owner have to be on the frame
        // before it is called.
        frame->ParamsFileName = setup.DefinitionFile;
        frame->ScriptFileName = setup.ScriptFile;
        frame->ValuesFileName = setup.ValuesFile;
        frame->OwnerForm = this;
        // Hiding the frame reloads the list only after a change of its values.
        frame->OnChanged = [this] { RefreshOnClose = true; };
        frame->hide();
        frame->BuildFilter();
    }
    ~TListFilterFrame() override
    {
        // The pointer turns null when the frame was destroyed before this adapter, for instance
        // along with the form; then there is nothing left to save or delete.
        if (!m_frame)
            return;
        // Saving needs a live frame that can still call its owner, so it comes before the delete.
        Guarded([this] { m_frame->SaveAndRelease(); });
        delete m_frame.data();
    }

    QWidget *Widget() override { return m_frame; }
    QString Condition() override { return Run(); }
    // The values of the condition as it stands now, whether or not the
    // condition was asked for first.
    QVariantMap Params() override
    {
        Run();
        return m_params;
    }
    QString Description() override { return m_frame->GetFilterCaption(); }
    void Prepare() override { m_frame->ActivateFilter(); }

    void SetListEnabled(bool enabled) override { m_form->ListController().ListEnabled = enabled; }
    void RefreshList() override { m_form->RefreshExecute(true); }
    void FocusGrid() override { m_form->Grid()->setFocus(); }
    TDMSession *FilterSession() override { return m_form->GetSession(); }

private:
    QString Run()
    {
        TSQLParams params;
        const QString condition = m_frame->GetFilterCondition(params);
        // Reset only after the condition was built: if that throws, the reload stays pending and
        // the previous parameter values are kept.
        RefreshOnClose = false;
        m_params.clear();
        // The map holds one value per name, so of several parameters with the same name the last
        // one wins.
        for (int i = 0; i < params.Count(); ++i)
            m_params.insert(params.GetItem(i)->Name(), params.GetItem(i)->Value);
        return condition;
    }

    TFormBaseCxGrid *m_form;
    QPointer<TcxFrameFilter> m_frame;
    QVariantMap m_params;
};

} // namespace

void InstallListFilterFrames()
{
    SetListFilterFrameFactory([](TFormBaseCxGrid *form, const TListFilterFrameSetup &setup) {
        return std::unique_ptr<IListFilterFrame>(new TListFilterFrame(form, setup));
    });
    SetFilterProgramValuesProvider([](TDMSession *session) {
        const TListUserValues user = ListServices().UserValues();
        TFilterProgramValues values;
        values.UserID = IDToStr(user.UserId);
        // Without a session the work date stays empty, while the identifiers are still filled in.
        values.DateWork = session ? session->DateToStrSession(user.DateWork) : QString();
        values.CurrentOrgID = IDToStr(user.OrgId);
        values.CurrencyID = IDToStr(user.BaseCurrencyId);
        return values;
    });
    InstallFilterPickHook();
    // Installing twice (a module started again) keeps the one registration.
    if (!FindFormClass(TFormBaseFilter::Class().ClassName()))
        RegisterFormClass(TFormBaseFilter::Class(), QStringLiteral("Выбор значений"));
}

void RemoveListFilterFrames()
{
    SetListFilterFrameFactory(nullptr);
    SetFilterProgramValuesProvider(nullptr);
    RemoveFilterPickHook();
    UnRegisterFormClass(TFormBaseFilter::Class());
}
