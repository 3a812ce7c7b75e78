#include "models/UnstoredNotes.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

QString counted(qsizetype count, const QString &one, const QString &many)
{
    return count == 1 ? one : many.arg(count);
}

} // namespace

QString UnstoredNotes::summary() const
{
    QStringList parts;
    if (!lamels.isEmpty()) {
        QSet<qint64> panelIds;
        for (const LamelChange &change : lamels)
            panelIds.insert(change.panelId);
        parts.append(tr("%1 in %2")
                         .arg(counted(lamels.size(), tr("1 lamel"), tr("%1 lamels")),
                              counted(panelIds.size(), tr("1 panel"), tr("%1 panels"))));
    }
    if (!panels.isEmpty())
        parts.append(counted(panels.size(), tr("1 panel"), tr("%1 panels")));
    const bool one = parts.size() == 1 && lamels.size() + panels.size() == 1;
    const QString subject = parts.join(tr(" and "));
    return (one ? tr("%1 has changes that could not be saved: %2")
                : tr("%1 have changes that could not be saved: %2"))
        .arg(subject, reason);
}

QString UnstoredNotes::plainText(const QString &notesFile, const QDateTime &moment) const
{
    QString text =
        tr("Lamels could not save this text into its notes file %1 before it ended, "
           "on %2: %3\nCopy back what you need; Lamels does not read this file.\n")
            .arg(notesFile, moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), reason);

    QList<LamelChange> typed = lamels;
    typed.removeIf([](const LamelChange &change) { return change.deleted; });
    std::sort(typed.begin(), typed.end(), [](const LamelChange &a, const LamelChange &b) {
        return std::pair(a.panelId, a.position) < std::pair(b.panelId, b.position);
    });
    for (const LamelChange &change : std::as_const(typed)) {
        text += tr("\n== Lamel %1 of the panel \"%2\" ==\n")
                    .arg(QString::number(change.position), change.panelTitle);
        text += change.text;
        if (!change.text.endsWith(QLatin1Char('\n')))
            text += QLatin1Char('\n');
    }
    for (const PanelChange &change : panels) {
        if (!change.deleted)
            text += tr("\n== New title of a panel ==\n%1\n").arg(change.title);
    }
    return text;
}
