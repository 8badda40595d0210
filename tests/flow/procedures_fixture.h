#pragma once

// The engine's own procedures over the lifecycle fixture: scripts written
// into a folder of the test that is the reports folder (disk mode).

#include "life_fixture.h"

#include "procedures/flow_procedures.h"
#include "script/shared_data.h"
#include "script/korvel_bin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

// A create procedure that gives nothing and does not abort.
inline void CreateNothing(const TSessionContext &, TpdFlowDoc *&doc, bool &abort, TObjectID, TObjectID)
{
    doc = nullptr;
    abort = false;
}

class FlowProceduresTest : public FlowLifeTest
{
protected:
    void RegisterModules() override
    {
        FlowLifeTest::RegisterModules();
        static const bool registered = [] {
            TFlowCreateFactory::Instance()->RegisterProc(QStringLiteral("CreateNothing"), CreateNothing);
            return true;
        }();
        Q_UNUSED(registered);
    }
    void SetUp() override
    {
        FlowLifeTest::SetUp();
        savedFolder = ReportsFolder;
        ReportsFolder = folder.path();
        PackedMode = false;
    }
    void TearDown() override
    {
        PackedMode = true;
        ReportsFolder = savedFolder;
        FlowLifeTest::TearDown();
    }

    // A script file of the test folder; its path.
    QString Script(const QString &name, const QString &text)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    QString StoredInfo(TObjectID id)
    {
        return Scalar(QStringLiteral("select info from test_flow_doc where test_flow_doc_id = ") + IDToStr(id))
            .toString();
    }

    QTemporaryDir folder;
    QString savedFolder;
};
