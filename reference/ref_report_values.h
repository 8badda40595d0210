#pragma once

// The values report templates read from the reference books: installed for
// the report forms when the reference books start.
void InstallReferenceReportValues();
