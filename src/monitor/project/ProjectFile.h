#pragma once
// The project file ".pro" and its tree file ".tre": the [RootPro] header read with the settings-file rules, the
// [Item_i] sections read as text. The system reads these files and never writes them.
#include "tags/ItemRec.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace scada {

// LoadSectionValues: the lines of [section] in `source`, searched from SectionCursor on (exact header line, in
// that case, without blanks), each line trimmed of blanks and control characters, up to the next line that
// begins with "[". SectionCursor is left where copying stopped.
void LoadSectionValues(const QString &section, const QStringList &source, QStringList &result);

// The lines of a project file with the place of every section header, found in one pass: a section is then
// taken without searching the file again. Equal to LoadSectionValues with the cursor at 0.
class ProjectSections {
public:
    explicit ProjectSections(QStringList lines);
    // The first section whose header line is exactly "[" + name + "]"; empty when there is none.
    QStringList section(const QString &name) const;
    // The first section named `name` without regard to case (the settings-file rule), as its raw lines.
    QStringList iniSection(const QString &name) const;
    const QStringList &lines() const { return lines_; }

private:
    QStringList copyFrom(qsizetype header, bool trimmed) const;

    QStringList lines_;
    QHash<QString, qsizetype> exact_; // header line -> first line index
    QHash<QString, qsizetype> folded_; // lower-cased section name -> first line index
};

// Fills a node's record from the lines of its [Item_i] section (keys without regard to case; the first of two
// equal keys counts; a line without "=" is skipped, so an empty line neither ends the section nor adds a key).
void ItemSectionToRec(const QStringList &lines, TItemRec &r);

struct RootProHeader {
    QString Name, Caption;
    bool Protect = false;
    int IPRO = 0, ServerCount = 0, ItemsCount = 0, IndxDumpSCADA = 0;
    int StateIndex = -1, ImageIndex = -1, SelectedIndex = -1;
};
// [RootPro] with the settings-file rules (a missing or malformed integer gives the default).
RootProHeader ReadRootPro(const ProjectSections &file);

// The tree file of a project file: the same name with the extension ".tre" (found without regard to case).
QString ProjectTreeFileName(const QString &proFile);

} // namespace scada
