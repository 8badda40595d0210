#pragma once

// XSL transformations through libxslt, for exchange files and report pages
// shown as HTML. The files come from other offices, so every run is closed
// off: input and style sheets are parsed without network access, without
// loading DTDs or external entities and without substituting entities, and a
// style sheet may neither reach the network nor write or create anything
// (xsl:document and the like are refused). Internal entities are then
// expanded once, within a small budget per document (1 MB of text): a file
// whose declarations would grow beyond it is refused, and a reference to an
// external entity shows nothing. Extension libraries are not registered.

#include <QByteArray>
#include <QString>

// The xml text transformed by the style sheet text, as the sheet's output
// element asks (HTML, XML or text). baseUrl is where a sheet's imports and
// document() calls are resolved from (a file path; empty: nothing relative).
// A text that is not well formed, a sheet that does not compile or a run that
// fails raises with the XML or XSLT engine's own message.
QByteArray XsltTransform(const QByteArray &xml, const QByteArray &styleSheet, const QString &baseUrl = QString());

// xmlFile transformed by styleFile into outFile, written through a temporary
// file so that a failed run leaves no half-written page. Raises as above, and
// with the file's name when one cannot be read or written.
void XsltTransformFile(const QString &xmlFile, const QString &styleFile, const QString &outFile);
