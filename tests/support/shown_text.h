#pragma once

// What a label, a message box or a tool tip shows of its text: the toolkit
// reads a text as markup whenever it looks like markup, unless told that it
// is plain.

#include <QTextDocument>
#include <string>

namespace marlowen::testing {

inline std::string ShownText(const QString& text, Qt::TextFormat format = Qt::AutoText)
{
    if (format == Qt::PlainText || (format == Qt::AutoText && !Qt::mightBeRichText(text)))
        return text.toStdString();
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText().toStdString();
}

}  // namespace marlowen::testing
