#pragma once

#include "db/db_connection.h"
#include "db/db_schema.h"

#include <QByteArray>

#include <functional>

// Test databases are copies of templates that every test process of the build
// shares. The first process that asks for a template makes it (under a file
// lock, so that processes running at the same time wait for it instead of
// making it again); the others copy the finished file. The key names
// everything the content depends on (for a schema, the text of its scripts),
// so an edited script makes a new template and never meets a stale one.
//
// Templates are made with the engine's forced writes off: a test database
// lives for one test, and waiting for the disk on every commit of a schema's
// hundreds of statements was most of the suite's time.
void MakeTestDatabase(const TDBConnectParams &params, const QByteArray &key,
                      const std::function<void(TDBConnection &)> &fill);

// The part of a key that a list of schema scripts makes: each one's module,
// order and text.
QByteArray SchemaScriptsKey(const QList<TSchemaScript> &scripts);
