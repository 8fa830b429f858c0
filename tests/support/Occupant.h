#pragma once

#include <QMetaType>
#include <QString>

// What a test puts where the program is about to write a file of its own.
enum class Occupant {
    NamedPipe,     // opening it to read would block
    DeviceNode,    // a character device made in the test's own folder (as /dev/zero is)
    DeviceLink,    // a link to such a node
    Folder,        //
    DanglingLink,  // a link to a name that does not exist
    LinkToFolder,  //
};

Q_DECLARE_METATYPE(Occupant)

// Puts the occupant at path, making what it needs beside it. False with the reason in *why
// where this process may not make it (a device node needs root); the caller skips then.
bool PlaceOccupant(Occupant occupant, const QString& path, QString* why);

// One row per occupant in the running test's data table, in a column "occupant".
void AddOccupantRows();

// What stands at a path, without following it: its kind, its device numbers, a link's target;
// "nothing" where nothing is.
QString DescribeEntry(const QString& path);
