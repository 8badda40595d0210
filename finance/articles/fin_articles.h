#pragma once

// The financial articles and the expense budget: classes, mappers, their
// tables and task-tree nodes. Safe to call again.
void RegisterArticleBooks();
