// Every list form of the program, whichever registry opens it, makes its
// list's behaviour for its own class: the behaviour is made when the list is
// first asked, never while the form is being made (a constructor that asked
// would have got its base class's behaviour for good), and it serves the
// form it was made for.
#include "flow_forms_module.h"
#include "flow_module.h"
#include "form_registry.h"
#include "list/form_base_cx_grid.h"
#include "list/list_behaviour.h"
#include "reference_module.h"
#include "shell_module.h"

#include <gtest/gtest.h>

#include <memory>

TEST(ListBehaviours, EveryListFormMakesItsOwnAfterItIsMade)
{
    RegisterShellModule();
    RegisterReferenceModule();
    RegisterFlowModule();
    RegisterFlowFormsModule();

    int checked = 0;
    for (TFormClassRegistry *registry : {&FormClassRegistry(), &DialogFormRegistry(), &DocDialogFormRegistry()}) {
        for (const TFormClass *formClass : registry->Classes()) {
            if (!formClass->InheritsFrom(TFormBaseCxGrid::Class()))
                continue;
            SCOPED_TRACE(formClass->ClassName().toStdString());
            std::unique_ptr<TFormBase> form(formClass->CreateBare(nullptr));
            auto *list = qobject_cast<TFormBaseCxGrid *>(form.get());
            ASSERT_NE(list, nullptr);
            EXPECT_FALSE(list->ListController().BehaviourMade());
            EXPECT_EQ(list->ListController().Behaviour().Form(), list);
            ++checked;
        }
    }
    // The modules' list forms were found at all.
    EXPECT_GT(checked, 40);
}
