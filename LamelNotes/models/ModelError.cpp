#include "models/ModelError.h"

#include "storage/DatabaseErrors.h"

ModelError::ModelError(Kind kind, const QString &message, bool changeKept, const QString &reason)
    : std::runtime_error(message.toStdString()), m_kind(kind), m_changeKept(changeKept),
      m_reason(reason.isNull() ? message : reason)
{
}

ModelError ModelError::fromDatabaseError(const std::exception &error, Record record,
                                         Outcome outcome)
{
    const DatabaseFailureKind failure = databaseFailureKind(error);
    // Every window of this program follows a deletion at once, so what is gone was deleted
    // outside it. A lamel refers to its panel only.
    if (failure == DatabaseFailureKind::missingReference ||
        (failure == DatabaseFailureKind::recordNotFound && record == Record::panel))
        return ModelError(Kind::gone, tr("the panel is no longer in the notes file; another "
                                         "program may have deleted it."));
    if (failure == DatabaseFailureKind::recordNotFound)
        return ModelError(Kind::gone, tr("the lamel is no longer in the notes file; another "
                                         "program may have deleted it."));

    QString reason;
    switch (failure) {
    case DatabaseFailureKind::busy:
        reason = tr("the notes file is in use by another program.");
        break;
    case DatabaseFailureKind::diskFull:
        reason = tr("the disk is full.");
        break;
    case DatabaseFailureKind::readOnly:
        reason = tr("the notes file cannot be written (it, or its folder, is read-only).");
        break;
    case DatabaseFailureKind::damaged:
        reason = tr("the notes file is damaged, and part of it cannot be read.");
        break;
    case DatabaseFailureKind::inputOutput:
        reason = tr("the disk could not read or write the notes file.");
        break;
    case DatabaseFailureKind::recordNotFound:
    case DatabaseFailureKind::missingReference:
    case DatabaseFailureKind::other:
        // Something this program does not know by name: its own words help whoever looks
        // into it.
        reason = tr("the notes file reported an error (%1).").arg(QString::fromUtf8(error.what()));
        break;
    }
    const Kind kind = failure == DatabaseFailureKind::busy ? Kind::busy : Kind::failed;

    if (outcome == Outcome::changeKept)
        return ModelError(kind,
                          tr("%1 The change is kept and will be saved as soon as the file "
                             "allows it.")
                              .arg(reason),
                          true, reason);
    if (kind == Kind::busy)
        return ModelError(kind, tr("%1 Try again in a moment.").arg(reason), false, reason);
    return ModelError(kind, reason);
}
