#pragma once
// File and folder names made safe, and folders emptied and removed, for the windows that save into folders of
// their own (trend files, graph folders, reports).
#include <QChar>
#include <QString>

namespace scada {

// Every character of \ / : * . ? " < > | replaced by c.
void CorrectFileName(const QString &text, QChar c, QString &result);
// Empties a folder (files and subfolders; links are removed, never followed); the folder itself stays.
void AllDelDir(const QString &folder);
// Empties and removes a folder; false when something could not be removed or the folder did not exist.
bool DelDir(const QString &folder);

} // namespace scada
