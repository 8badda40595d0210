/*
 * Registers the DBF export form and one schema script that adds the export and browser nodes to
 * the task tree, all under the export form's package name.
 */
#include "form_glue/shell_form_tools.h"

#include "db/db_schema.h"
#include "form_exp_dbf.h"
#include "shell_schema.h"
#include "../public/shell_tree.h"

void RegisterShellFormTools()
{
    RegisterExpDbfForm();
    const QString package = TFormBaseExpDbf::GetPackageName();
    struct TNode
    {
        int num;
        const char *name;
        const char *form;
    };
    const TNode nodes[] = {
        {6118, "Выгрузка в DBF", "TFormBaseExpDbf"},
        {220012, "Web-браузер", "TFormBrowser"},
        {22006, "Браузер", "TFormBrowserAutoLog"},
        {220013, "Справка", "TFormBrowserAutoLogHelp"},
    };
    QString script;
    // Each node takes its number negated as identifier, so 6118 becomes -6118. Titles hold
    // Cyrillic text and are decoded as UTF-8; class names are plain ASCII.
    for (const TNode &node : nodes)
        script += TreeNodeInsertSQL(-node.num, TreeRootID, QString::fromUtf8(node.name), package,
                                    QString::fromLatin1(node.form), node.num, node.num);
    RegisterSchemaScript(QStringLiteral("shell.forms.tools"), 267, script);
}
