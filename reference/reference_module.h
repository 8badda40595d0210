#pragma once

// Registration of the reference books' classes, mappers, forms and schema
// scripts. The program's module table calls it once at start.
void RegisterReferenceModule();
