#pragma once

#include "dataset/fw_mem_dataset.h"
#include "editors/qrb_base.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>

#include <gtest/gtest.h>

#include <map>
#include <memory>

// Keyboard layouts that a test can watch: 0x419 is the user's layout, 0x409
// US English.
class FakeKeyboardLayouts : public IKeyboardLayouts
{
public:
    TKeyboardLayout Active() override { return active; }
    void Activate(TKeyboardLayout layout) override { active = layout; }
    void ActivateEnglish() override { active = 0x409; }

    TKeyboardLayout active = 0x419;
};

// A record being edited: one row of ID, Name, OrgID, Kod, Dat and Flag with
// fields that stay across reopening, so that their events can be counted.
class EditorsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetExceptionHandler([this](const QString &message) { errors.append(message); });
        SetKeyboardLayouts(&layouts);
        SavedKeyboardLayout = 0;
        const struct
        {
            const char *name;
            TFieldType type;
        } defs[] = {{"ID", TFieldType::Float},      {"Name", TFieldType::String}, {"OrgID", TFieldType::Float},
                    {"Kod", TFieldType::String},    {"Dat", TFieldType::Date},    {"Flag", TFieldType::Boolean},
                    {"Amount", TFieldType::Float}};
        for (const auto &def : defs) {
            const QString name = QString::fromLatin1(def.name);
            record.AddFieldDef(name, def.type, def.type == TFieldType::String ? 100 : 0);
            TField *field = record.AddField(name, def.type, def.type == TFieldType::String ? 100 : 0);
            field->OnChange = [this](TField *f) { ++writes[f->FieldName()]; };
        }
        record.SetRows({{1, QStringLiteral("Первая"), 20, QStringLiteral("A1"), QVariant(), false, 12.5}});
        record.AfterOpen = [this](TDataSet *) { ++opens; };
        record.Open();
    }
    void TearDown() override
    {
        SetKeyboardLayouts(nullptr);
        SetExceptionHandler(nullptr);
    }

    // Focus arrives by Tab and leaves by Tab, as in a dialog.
    static void Enter(QWidget *editor)
    {
        QFocusEvent event(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &event);
    }
    static void Leave(QWidget *editor)
    {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(editor, &event);
    }
    static void Press(QWidget *editor, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QApplication::sendEvent(editor, &event);
    }
    int Writes(const char *field) { return writes[QString::fromLatin1(field)]; }

    TMemDataset record;
    FakeKeyboardLayouts layouts;
    std::map<QString, int> writes;
    int opens = 0;
    QStringList errors;
};
