#pragma once

#include <QCoreApplication>
#include <QString>

#include <exception>
#include <stdexcept>

// Why a model could not read or store the notes, in words for the user. The models turn every
// database error into one, so that nothing above them needs to know the database.
class ModelError : public std::runtime_error
{
    Q_DECLARE_TR_FUNCTIONS(ModelError)

public:
    enum class Kind {
        gone,   // the panel or lamel is no longer in the notes file
        busy,   // another program holds the notes file; a later try may succeed
        failed, // anything else
    };
    // What became of the change that could not be stored.
    enum class Outcome {
        changeKept, // it stays in the lists and is tried again until it is stored
        nothingDone,
    };
    enum class Record { panel, lamel };

    // reason: the message's part that says why, when the message says more.
    ModelError(Kind kind, const QString &message, bool changeKept = false,
               const QString &reason = QString());

    // The database error of an operation on a panel or lamel, told as what it means to the user.
    static ModelError fromDatabaseError(const std::exception &error, Record record,
                                        Outcome outcome);

    Kind kind() const { return m_kind; }
    // Starts in lower case, to follow "The text could not be saved: " and the like.
    QString message() const { return QString::fromUtf8(what()); }
    bool changeKept() const { return m_changeKept; }
    // Why, without what became of the change: "the disk is full.".
    QString reason() const { return m_reason; }

private:
    Kind m_kind;
    bool m_changeKept;
    QString m_reason;
};
