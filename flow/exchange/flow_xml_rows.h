#pragma once

// The XML document that the rows of a query describe, shared by the update
// procedure that prepares files for sending and by the report runner's web
// page. The columns of the rows say how the tree is built:
// - column 0, "ROOT0": its value in the first row names the root element;
// - a column whose name holds "_ROOT" followed by its own position (Doc_ROOT1
//   at position 1): a top-level group; a value other than the last such value
//   starts a new element under the root (named without "_ROOT<n>");
// - Name + "_CHILD" + level: a group at that nesting level (level 1 first);
//   a changed value starts a new element Name under the current one, an
//   unchanged one goes back to the parent of the last group element made;
// - Name + "_CDATA": element Name holding the value as a CDATA section;
// - any other column: an element of its name holding the value's text.
// Plain and CDATA columns are written only after a group column switched
// writing on (an unchanged top-level value switches it off again).

#include "xml/fw_xml.h"

#include <QString>

class TDataSet;

// The product comment every prepared document carries before its root.
QString XmlRowsProductComment();

// The document of the rows of data: the declaration, the comment infoComment
// when it is not empty, the product comment, then the root element and the
// rows by the rules above. A nil node when data has no rows. A root name or
// column name that cannot name an XML element raises with the column's name.
// The cursor of data is put back where it was.
TXmlNode BuildXmlFromRows(TDataSet *data, const QString &infoComment = QString());
