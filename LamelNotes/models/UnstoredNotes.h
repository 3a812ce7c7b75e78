#pragma once

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QtGlobal>

// The user's changes that the notes file refused and this program still holds, as the shared
// lists that keep them describe them: how much there is and why, to ask the user before
// quitting, and the typed text itself, for a copy when the program must end without storing
// it.
class UnstoredNotes
{
    Q_DECLARE_TR_FUNCTIONS(UnstoredNotes)

public:
    // A lamel whose change is kept: its text as the list holds it, under its panel's title and
    // its place in that panel's row, counted from 1. A kept deletion has no place.
    struct LamelChange
    {
        qint64 panelId = 0;
        QString panelTitle;
        qsizetype position = 0;
        QString text;
        bool deleted = false;
    };
    // A panel whose new title, or deletion, is kept.
    struct PanelChange
    {
        QString title;
        bool deleted = false;
    };

    QList<LamelChange> lamels;
    QList<PanelChange> panels;
    // Why the file refused them, as the latest refusal said: "the disk is full.".
    QString reason;

    bool isEmpty() const { return lamels.isEmpty() && panels.isEmpty(); }
    // "2 lamels in 1 panel have changes that could not be saved: the disk is full."
    QString summary() const;
    // For a person to read and copy back from: what happened, then the text of every lamel
    // under its panel's title and place, and every panel's new title.
    QString plainText(const QString &notesFile, const QDateTime &moment) const;
};
