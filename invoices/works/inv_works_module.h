#pragma once

// Works, price lists, discounts and service contracts: their classes, the
// tables and seed rows of a new database, and their forms.
void RegisterWorksAndContracts();

// The rows a new database gets: the nodes, the price list's process with
// its numbering and print entry.
QString WorksSeedSQL();
