#pragma once

#include "grid/grid_types.h"
#include "list/form_base_cx_grid.h"

// The administrator's list of numbering sequences, edited in the grid's own
// cells. It shows the numbering rows of `sequences` and, to developers only,
// the identifier rows of single tables; only developers add, copy and delete
// rows, since documents and the identifier generator depend on them by name.
class TFormSequences : public TFormBaseCxGrid
{
    Q_OBJECT
    FORM_CLASS(TFormSequences, TFormBaseCxGrid)

public:
    explicit TFormSequences(QWidget *owner = nullptr);

    static int GetTreeID() { return 6040; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGrid::GetRevision() + QStringLiteral("$Revision:1.2$"); }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
    void AddColumn(const QString &caption, const QString &field, int band, TGridColumnKind kind, bool editable,
                   int width = 0);
    void RowValueChanged();
};

// Registers the form class and gives a new database its task-tree node.
void RegisterSequencesForm();
