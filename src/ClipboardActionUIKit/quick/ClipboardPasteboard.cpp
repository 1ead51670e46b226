#include "ClipboardPasteboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

using namespace Dorvale;

void ClipboardPasteboard::setPlainText(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Plain text only: no rich-text flavour that another program could prefer.
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    clipboard->setMimeData(data);
}
