// Opens the shared notes database the way the application does, so that tests can watch a
// whole start from outside: its exit status, its diagnostic output and the files it leaves.
#include "OpenedFile.h"
#include "storage/AppDatabase.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Only ever run on a data directory that a test made.
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME")) {
        std::fputs("XDG_DATA_HOME must name a test directory\n", stderr);
        return 2;
    }
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName("Lamels");
    AppDatabase &database = AppDatabase::shared();
    std::fputs(qPrintable(openedFile(database.dbWriter) + '\n'), stdout);
    return &AppDatabase::shared() == &database ? 0 : 3;
}
