#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// A plain-text copy of notes that could not be stored, left beside the notes file when the
// program has to end without them: unsaved-<local date and time>.txt, readable and writable by
// its owner only, as the notes are. The program never reads it back; the user copies from it.
class UnsavedTextCopy
{
public:
    // Beside that notes file.
    explicit UnsavedTextCopy(const QString &notesFile);

    // Writes text as the copy, in place of what an earlier call wrote; the first call names
    // the file after moment. The file is whole or not there, never half written. Throws a
    // DatabaseError that names the file and the reason.
    void write(const QString &text, const QDateTime &moment = QDateTime::currentDateTime());
    // Removes what write left: its text has been stored after all.
    void remove();
    // Where write left the copy; empty before it has.
    QString path() const { return m_path; }

    // The copies beside that notes file, in the order of their moments.
    static QStringList existingCopies(const QString &notesFile);

private:
    QString m_directory;
    QString m_path;
};
